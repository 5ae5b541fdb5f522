#include "engine/sprites/DrawerLink.h"

#include "engine/render/RenderSystem.h"

namespace engine {

void DrawerLink::Connect() {
    RenderSystem* current = RenderSystem::Current();
    if (current == system_) return;
    // The previous system is gone or shadowed: touching it could reach freed memory.
    if (current) current->AddDrawer(&drawer_);
    system_ = current;
}

void DrawerLink::Disconnect() {
    if (system_ && system_ == RenderSystem::Current()) system_->RemoveDrawer(&drawer_);
    system_ = nullptr;
}

}  // namespace engine
