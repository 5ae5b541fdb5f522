#include "engine/camera/Camera.h"

#include <algorithm>
#include <vector>

#include "engine/camera/CameraBrain.h"
#include "engine/render/RenderSystem.h"

namespace engine {

namespace {
// In the order they were enabled, so Main() stays put while a second camera comes and goes.
// Per thread: engines on other threads have cameras of their own.
std::vector<Camera*>& EnabledCameras() {
    thread_local std::vector<Camera*> cameras;
    return cameras;
}

void Forget(Camera* camera) {
    auto& all = EnabledCameras();
    all.erase(std::remove(all.begin(), all.end(), camera), all.end());
}
}  // namespace

Camera::~Camera() {
    // A camera freed without its OnDisable (its object dropped outside any scene) must not linger.
    // Only listed ones touch the list: prototypes are built and freed on loading threads.
    if (listed_) Forget(this);
}

Camera* Camera::Main() {
    for (Camera* c : EnabledCameras())
        if (!c->IsPendingDestroy()) return c;
    return nullptr;
}

View Camera::view() const {
    View v;
    if (const RenderSystem* rs = RenderSystem::Current()) v.viewport = rs->view().viewport;
    v.centre = transform().position2D();
    v.halfHeight = orthographicSize;
    return v;
}

Vec2 Camera::ScreenToWorld(Vec2 px) const {
    return view().ScreenToWorld(px);
}

Vec2 Camera::WorldToScreen(Vec2 world) const {
    return view().WorldToScreen(world);
}

void Camera::Apply() const {
    RenderSystem* rs = RenderSystem::Current();
    if (!rs) return;
    rs->view().centre = transform().position2D();
    rs->view().halfHeight = orthographicSize;
    rs->SetClearColor(backgroundColor);
}

void Camera::OnEnable() {
    if (!listed_) EnabledCameras().push_back(this);
    listed_ = true;
}

void Camera::OnDisable() {
    Forget(this);
    listed_ = false;
}

void Camera::OnLateFrame() {
    // The brain may come later in the late-frame order; it runs once a frame whoever asks first.
    if (CameraBrain* brain = GetComponent<CameraBrain>(); brain && brain->isActiveAndEnabled()) brain->Tick();
    if (Main() == this) Apply();
}

}  // namespace engine
