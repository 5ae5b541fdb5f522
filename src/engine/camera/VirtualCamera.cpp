#include "engine/camera/VirtualCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"

namespace engine {

namespace {
// Per thread, like the engines whose scenes hold the cameras.
std::vector<VirtualCamera*>& Enabled() {
    thread_local std::vector<VirtualCamera*> cameras;
    return cameras;
}

std::uint64_t NextStamp() {
    thread_local std::uint64_t counter = 0;
    return ++counter;
}

void Forget(VirtualCamera* camera) {
    auto& all = Enabled();
    all.erase(std::remove(all.begin(), all.end(), camera), all.end());
}

// Fraction of the remaining gap closed in `dt` so that 99% of it is gone after `damping` seconds.
// Always in 0..1, so a damped axis never passes its target.
float Approach(float damping, float dt) {
    if (damping <= 0) return 1;
    return 1 - std::pow(0.01f, dt / damping);
}

float Damp(float current, float goal, float damping, float dt) {
    if (damping <= 0) return goal;
    return current + (goal - current) * Approach(damping, dt);
}

// Raw frame-to-frame velocity jitters with the number of physics steps in each frame.
constexpr float kLookaheadSmoothing = 0.25f;
}  // namespace

VirtualCamera::~VirtualCamera() {
    // Only listed ones touch the list: prototypes are built and freed on loading threads.
    if (listed_) Forget(this);
}

std::vector<VirtualCamera*> VirtualCamera::Live() {
    std::vector<VirtualCamera*> out;
    for (VirtualCamera* c : Enabled())
        if (!c->IsPendingDestroy()) out.push_back(c);
    return out;
}

CameraState VirtualCamera::State() const {
    return {transform().position2D(), orthographicSize};
}

void VirtualCamera::SnapToTarget() {
    snapNext_ = true;
    updatedFrame_ = ~std::uint64_t{0};
    UpdateState();
}

Vec2 VirtualCamera::TargetPoint() const {
    return follow->position2D() + followOffset;
}

void VirtualCamera::UpdateState() {
    const std::uint64_t frame = Time::FrameCount();
    if (frame == updatedFrame_) return;
    updatedFrame_ = frame;

    if (priority > seenPriority_) liveSince_ = NextStamp();
    seenPriority_ = priority;

    Transform* target = follow.Get();
    if (target != followed_) {
        // A new target is shown where it is; getting there is the brain's blend, not our damping.
        followed_ = target;
        snapNext_ = true;
    }
    if (!target) return;

    const Vec2 point = TargetPoint();
    const float dt = Time::Delta();
    if (snapNext_) {
        snapNext_ = false;
        lastTarget_ = point;
        targetVelocity_ = {};
        transform().SetPosition(point);
        return;
    }
    if (dt <= 0) return;

    const Vec2 velocity = (point - lastTarget_) / dt;
    lastTarget_ = point;
    const float smooth = Approach(kLookaheadSmoothing, dt);
    targetVelocity_ += (velocity - targetVelocity_) * smooth;

    const Vec2 goal = lookahead > 0 ? point + targetVelocity_ * lookahead : point;
    const Vec2 at = transform().position2D();
    transform().SetPosition(Vec2{Damp(at.x, goal.x, damping.x, dt), Damp(at.y, goal.y, damping.y, dt)});
}

void VirtualCamera::OnEnable() {
    if (!listed_) Enabled().push_back(this);
    listed_ = true;
    liveSince_ = NextStamp();
    seenPriority_ = priority;
    snapNext_ = true;
}

void VirtualCamera::OnDisable() {
    Forget(this);
    listed_ = false;
}

void VirtualCamera::OnLateFrame() {
    UpdateState();
}

}  // namespace engine
