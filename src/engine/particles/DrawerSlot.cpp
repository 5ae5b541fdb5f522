#include "engine/particles/DrawerSlot.h"

#include "engine/render/RenderSystem.h"

namespace engine {

void DrawerSlot::Attach() {
    if (system_) return;
    system_ = RenderSystem::Current();
    if (system_) system_->AddDrawer(&drawer_);
}

void DrawerSlot::Detach() {
    // A render system that is no longer current may already be gone; removing from one that merely
    // reuses its address is harmless (an unknown drawer is ignored).
    if (system_ && RenderSystem::Current() == system_) system_->RemoveDrawer(&drawer_);
    system_ = nullptr;
}

}  // namespace engine
