#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "engine/content/Result.h"
#include "engine/core/Engine.h"
#include "engine/render/DrawList.h"
#include "engine/render/Drawer.h"
#include "engine/render/Renderer.h"
#include "engine/render/View.h"

namespace engine {

/// Settings of the render system.
struct RenderSystemDef {
    /// What the frame is cleared to before anything is drawn.
    Color clearColor{0.53f, 0.74f, 0.89f, 1};
};

/// Draws the frame once per engine frame: in Render() it clears, lets every Drawer submit, and
/// flushes the draw list through the view; EndFrame() presents. Add it with Engine::AddSystem.
/// The most recently constructed one still alive is Current().
class RenderSystem : public System {
public:
    /// @warning `renderer` must not be null.
    explicit RenderSystem(std::unique_ptr<Renderer> renderer, RenderSystemDef def = {});
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;
    ~RenderSystem() override;

    /// Null when nothing renders (headless runs without a renderer).
    static RenderSystem* Current();

    Renderer& renderer() { return *renderer_; }
    /// Commands submitted here before Render() (from OnFrame, OnLateFrame or a Drawer) show this frame.
    DrawList& drawList() { return drawList_; }
    /// The world view. Cameras set its centre and half height; its viewport is kept at the whole
    /// frame, updated at the start of each Render().
    View& view() { return view_; }
    const View& view() const { return view_; }
    void SetClearColor(Color color) { def_.clearColor = color; }
    Color clearColor() const { return def_.clearColor; }

    /// Drawers are called in the order they were added. Adding twice is ignored; removing during
    /// a Draw call is safe.
    void AddDrawer(Drawer* drawer);
    void RemoveDrawer(Drawer* drawer);

    /// Saves the frame as a PNG at `path` once it is drawn, `framesFromNow` rendered frames later
    /// (0: the next frame rendered). A newer request replaces a pending one.
    void RequestScreenshot(std::filesystem::path path, int framesFromNow = 0);
    bool screenshotPending() const { return pending_.has_value(); }
    /// How the last screenshot went; empty until one was attempted. Failures are also logged.
    const std::optional<Result<void>>& lastScreenshot() const { return lastScreenshot_; }
    /// Frames drawn so far.
    std::uint64_t framesRendered() const { return framesRendered_; }

    void Render() override;
    void EndFrame() override;

private:
    struct PendingShot {
        std::filesystem::path path;
        int framesLeft = 0;
    };

    std::unique_ptr<Renderer> renderer_;
    RenderSystemDef def_;
    DrawList drawList_;
    View view_;
    std::vector<Drawer*> drawers_;
    bool drawing_ = false;
    std::optional<PendingShot> pending_;
    std::optional<Result<void>> lastScreenshot_;
    std::uint64_t framesRendered_ = 0;
    bool rendered_ = false;
    RenderSystem* previous_ = nullptr;
};

}  // namespace engine
