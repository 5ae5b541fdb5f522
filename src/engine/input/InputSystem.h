#pragma once

#include <memory>

#include "engine/core/Engine.h"

namespace engine {

class SdlInput;

struct InputSystemDef {
    /// Read SDL's events while SDL video is up (window mode). Headless runs have no video and
    /// are driven by injection alone, whatever this says.
    bool pollSdl = true;
};

/// Steps Input at the start of each frame. Add it before the other systems so they all see
/// this frame's input.
/// @warning It is the one caller of SDL_PollEvent; other engine code that needs raw SDL
/// events must use SDL_AddEventWatch instead of polling, or it steals input.
class InputSystem : public System {
public:
    explicit InputSystem(InputSystemDef def = {});
    ~InputSystem() override;
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    void BeginFrame() override;

private:
    InputSystemDef def_;
    std::unique_ptr<SdlInput> sdl_;
};

}  // namespace engine
