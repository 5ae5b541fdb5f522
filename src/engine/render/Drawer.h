#pragma once

namespace engine {

class DrawList;
struct View;

/// Anything that submits draw commands each frame (shapes, stick figures, particle systems,
/// canvases). Register it with RenderSystem::AddDrawer, typically from OnEnable, and remove it
/// from OnDisable.
class Drawer {
public:
    virtual ~Drawer() = default;
    /// Called once per rendered frame; `view` is this frame's world view (for culling).
    virtual void Draw(DrawList& list, const View& view) = 0;
};

}  // namespace engine
