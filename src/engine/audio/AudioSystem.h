#pragma once

#include "engine/core/Engine.h"

namespace engine {

/// Gives Audio the real time of each frame, so music keeps playing while the game's time
/// scale is 0 (pause menus) and the recorder's clock follows the engine's.
class AudioSystem : public System {
public:
    void BeginFrame() override;
};

}  // namespace engine
