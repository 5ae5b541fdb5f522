#include "demo/PoseParade.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsWorld.h"

namespace demo {

namespace {
// The probe starts this far above the feet, so ground rising ahead (a slope) is still below it.
constexpr float kProbeLift = 0.5f;
constexpr float kProbeDepth = 30;
// A runner on the ground stays on it while the ground drops away by less than this in a frame,
// so running down a slope does not turn into a string of little hops.
constexpr float kStickDistance = 0.25f;
}  // namespace

void PoseParade::OnStart() {
    animator_ = GetComponent<engine::Animator>();
    floor_ = transform().position().y;
    facing_ = transform().localScale().x < 0 ? -1.0f : 1.0f;
    if (!steps.empty()) Begin(0);
}

void PoseParade::Begin(int index) {
    step_ = index;
    elapsed_ = 0;
    const ParadeStep& step = steps[static_cast<size_t>(index)];
    if (step.face == ParadeFacing::Right) facing_ = 1;
    if (step.face == ParadeFacing::Left) facing_ = -1;
    const engine::Vec3 scale = transform().localScale();
    transform().SetLocalScale(engine::Vec2{facing_ * std::abs(scale.x), scale.y});
    velocity_.y = step.jump;
    if (step.jump > 0) grounded_ = false;
    if (animator_) {
        animator_->SetFloat("Speed", step.speed);
        animator_->CrossFade(step.state, blend);
    }
    if (step.burst && burstEffect) {
        // Stopped first: Play does nothing while the last burst's cycle is still running.
        burstEffect->Stop();
        burstEffect->Play();
    }
}

float PoseParade::GroundBelow(engine::Vec2 feet) const {
    engine::PhysicsWorld* world = engine::PhysicsWorld::CurrentOrNull();
    if (!world) return floor_;
    const auto hit = world->RayCastFirst(feet + engine::Vec2{0, kProbeLift}, {0, -1}, kProbeDepth,
                                         engine::LayerMask::Layer(engine::Layers::kScenario));
    return hit ? hit->point.y : floor_;
}

void PoseParade::OnFrame() {
    if (step_ < 0) return;
    const float dt = engine::Time::Delta();
    if (dt <= 0) return;
    const ParadeStep& step = steps[static_cast<size_t>(step_)];
    elapsed_ += dt;

    velocity_.x = facing_ * step.run;
    velocity_.y -= gravity * step.gravity * dt;
    engine::Vec2 feet = transform().position2D() + velocity_ * dt;
    const float ground = GroundBelow(feet);
    const bool sticks = grounded_ && step.jump <= 0 && step.gravity >= 1 && feet.y - ground < kStickDistance;
    if (feet.y <= ground || sticks) {
        feet.y = ground;
        velocity_.y = 0;
        grounded_ = true;
    } else {
        grounded_ = false;
    }
    transform().SetPosition(feet);
    if (animator_) animator_->SetBool("Grounded", grounded_);

    if (elapsed_ >= step.seconds || (step.land && grounded_))
        Begin((step_ + 1) % static_cast<int>(steps.size()));
}

}  // namespace demo
