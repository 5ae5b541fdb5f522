/*
 * Turns one engine frame into a finished picture and keeps the list of drawers that fill it.
 * Render must run before EndFrame: it gathers commands in drawList_, flushes them through view_
 * into the renderer and sets rendered_, which EndFrame clears as it presents. A due screenshot is
 * taken between the two, after the flush and before the present. Drawer pointers are borrowed, so
 * a drawer has to be removed before it is destroyed.
 */
#include "engine/render/RenderSystem.h"

#include <algorithm>

#include "engine/platform/Log.h"

namespace engine {

namespace {
// Per thread, like the engine it serves.
thread_local RenderSystem* g_current = nullptr;
}  // namespace

RenderSystem::RenderSystem(std::unique_ptr<Renderer> renderer, RenderSystemDef def)
    : renderer_(std::move(renderer)), def_(def) {
    // The earlier system is remembered so that destroying this one while it is current hands
    // Current() back to it.
    previous_ = g_current;
    g_current = this;
    const PixelSize size = renderer_->size();
    view_.viewport = {0, 0, static_cast<float>(size.width), static_cast<float>(size.height)};
}

RenderSystem::~RenderSystem() {
    if (g_current == this) g_current = previous_;
}

RenderSystem* RenderSystem::Current() {
    return g_current;
}

void RenderSystem::AddDrawer(Drawer* drawer) {
    if (!drawer || std::find(drawers_.begin(), drawers_.end(), drawer) != drawers_.end()) return;
    drawers_.push_back(drawer);
}

void RenderSystem::RemoveDrawer(Drawer* drawer) {
    auto it = std::find(drawers_.begin(), drawers_.end(), drawer);
    if (it == drawers_.end()) return;
    // While drawing the loop is indexing drawers_; the hole is closed after it.
    if (drawing_)
        *it = nullptr;
    else
        drawers_.erase(it);
}

void RenderSystem::RequestScreenshot(std::filesystem::path path, int framesFromNow) {
    pending_ = PendingShot{std::move(path), std::max(0, framesFromNow)};
}

void RenderSystem::Render() {
    const PixelSize size = renderer_->size();
    view_.viewport = {0, 0, static_cast<float>(size.width), static_cast<float>(size.height)};
    renderer_->BeginFrame(def_.clearColor);

    drawing_ = true;
    // The size is read again on each pass, so a drawer added from another's Draw is drawn in this
    // same frame.
    for (size_t i = 0; i < drawers_.size(); ++i)
        if (Drawer* drawer = drawers_[i]) drawer->Draw(drawList_, view_);
    drawing_ = false;
    drawers_.erase(std::remove(drawers_.begin(), drawers_.end(), nullptr), drawers_.end());

    drawList_.Flush(*renderer_, view_);
    ++framesRendered_;
    rendered_ = true;

    // The test sees the count before the decrement: a request for 2 reads 2, 1, then 0, so the
    // third Render from now saves.
    if (pending_ && pending_->framesLeft-- == 0) {
        const std::filesystem::path path = std::move(pending_->path);
        pending_.reset();
        lastScreenshot_ = renderer_->SavePng(path);
        if (lastScreenshot_->ok())
            Log::Info("screenshot saved to " + path.string());
        else
            Log::Error("screenshot failed: " + lastScreenshot_->error());
    }
}

void RenderSystem::EndFrame() {
    // Present only what Render drew: a frame without one would show an uncleared buffer.
    if (!rendered_) return;
    rendered_ = false;
    renderer_->Present();
}

}  // namespace engine
