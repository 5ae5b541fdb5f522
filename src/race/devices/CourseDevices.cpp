/*
 * Trigger areas that pass a runner's entry or exit on to the runner, an animator or a camera, plus
 * a rolling ball and the course border. The jump areas act on whatever runner RunnerOf finds in
 * the collider, while the igloo and camera areas first ask IsPlayer. The ball reads its mover's
 * direction each frame, and the outer border copies its box into per-engine storage that outlives
 * the component.
 */
#include "race/devices/CourseDevices.h"

#include <algorithm>

#include "engine/core/Context.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/EdgeCollider.h"
#include "race/RaceChannels.h"
#include "race/Stickman.h"
#include "race/devices/Mover.h"
#include "race/devices/RunnerContact.h"

namespace korvex {

struct MapBorders::Statics {
    Bounds3 bounds{};
};

auto MapBorders::bounds() -> Bounds3& {
    return engine::EngineState<Statics>().bounds;
}

namespace {

// The player's own object keeps the name it had in the studio's scenes; ours names it by role.
bool IsPlayer(engine::Collider& other) {
    return other.gameObject().name() == "Stickman Gameplay" || PlayerRunnerOf(other) != nullptr;
}

// Does nothing when the collider yields no runner or the channel has no handler.
void PreventJumping(engine::Collider& other, bool prevent) {
    Stickman* runner = RunnerOf(other);
    const auto& set = RaceChannels::Get().setPreventJumping;
    if (runner && set) set(*runner, prevent);
}

}  // namespace

void JumpTrigger::OnTriggerEnter(engine::Collider& other) {
    if (Stickman* runner = RunnerOf(other)) runner->FinishJump();
}

void NoJumpArea::OnTriggerEnter(engine::Collider& other) {
    PreventJumping(other, true);
}

void NoJumpArea::OnTriggerExit(engine::Collider& other) {
    PreventJumping(other, false);
}

void Igloo::OnTriggerEnter(engine::Collider& other) {
    if (engine::Animator* anim = iglooAnim.Get(); anim && IsPlayer(other)) anim->SetTrigger("Enter");
}

void Igloo::OnTriggerExit(engine::Collider& other) {
    if (engine::Animator* anim = iglooAnim.Get(); anim && IsPlayer(other)) anim->SetTrigger("Exit");
}

void ChangeCamera::OnTriggerEnter(engine::Collider& other) {
    if (engine::VirtualCamera* cam = Vcam.Get(); cam && IsPlayer(other)) cam->priority = kInsidePriority;
}

void ChangeCamera::OnTriggerExit(engine::Collider& other) {
    if (engine::VirtualCamera* cam = Vcam.Get(); cam && IsPlayer(other)) cam->priority = 0;
}

void BolaPreguica::OnCreate() {
    if (Mover* found = GetComponent<Mover>()) mover = found->RefTo<Mover>();
}

void BolaPreguica::OnFrame() {
    const float dt = engine::Time::Delta();
    const Mover* m = mover.Get();
    // With no mover the ball keeps turning at plus rotationVelocity.
    const float target = m && !m->forward ? -rotationVelocity : rotationVelocity;
    // Past 1 the ease overshoots the target and, on long frames, swings ever wider.
    const float ease = std::min(accelerationFactor * 60 * dt, 1.0f);
    // At 60 frames a second with the default factor of 0.2, each frame closes a fifth of the gap:
    // after a turn at 180, the speed goes to 180 + (-180 - 180) * 0.2 = 108.
    rotationSpeed += (target - rotationSpeed) * ease;
    if (engine::Transform* sprite = childSprite.Get())
        sprite->SetLocalRotation(sprite->localRotation() + rotationSpeed * dt);
}

void MapBorders::OnCreate() {
    // An inner border publishes nothing and keeps its edge collider, so it cannot overwrite the
    // outer box.
    if (inner) return;
    bounds() = boundaries;
    if (auto* edge = GetComponent<engine::EdgeCollider>()) engine::Destroy(edge);
}

void MapBorders::OnStart() {
    engine::Destroy(this);
}

}  // namespace korvex
