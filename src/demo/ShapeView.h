#pragma once

#include "engine/render/Drawer.h"

namespace demo {

/// Draws every physics shape: the demo scene has no art, so its colliders are its look.
class ShapeView : public engine::Drawer {
public:
    void Draw(engine::DrawList& list, const engine::View& view) override;
};

}  // namespace demo
