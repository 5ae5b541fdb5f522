/*
 * Drives a saw that falls, sticks to the first surface within reach and then follows it. Each
 * frame OnFrame pulls the saw along `down`, moves it, and probes ahead and below; a close hit
 * snaps it to the surface and turns both `velocity` and `down` to match the normal. `touchedFloor`
 * separates the first fall from losing the surface later, which destroys the saw.
 */
#include "race/weapons/Saw.h"

#include <optional>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Log.h"
#include "race/weapons/WeaponHit.h"

namespace korvex {

namespace {

using engine::Vec2;
namespace m = engine::math;

constexpr int kDestroyBurst = 12;

}  // namespace

void Saw::OnStart() {
    down = {0, -1};
    // Just the strength is kept; the direction comes from `down`, which turns with the surface.
    gravity = engine::PhysicsWorld::Current().gravity().Length();
    if (flipped)
        if (auto* anim = gameObject().GetComponentInChildren<engine::Animator>())
            anim->SetFloat("Direction", -1);
    if (!spriteRenderer)
        if (auto* look = gameObject().GetComponentInChildren<engine::ShapeRenderer>(true))
            spriteRenderer = look->RefTo<engine::ShapeRenderer>();
    if (scenarioMask == 0) scenarioMask = engine::LayerMask::Of({"Scenario"});
}

void Saw::OnFrame() {
    if (destroyed_) return;
    float dt = engine::Time::Delta();
    lifetime -= dt;
    if (lifetime < 0) {
        DestroySaw();
        return;
    }
    initialDelay -= dt;
    ShowArmed(spriteRenderer.Get(), initialDelay);

    velocity += down * (gravity * dt);
    transform().SetPosition(transform().position2D() + velocity * dt);

    // The probes start one unit off the surface, so a saw resting on it measures 1, within
    // kSurfaceReach.
    Vec2 origin = transform().position2D() - down;
    Vec2 forward = m::Rotate(down, flipped ? -90.0f : 90.0f);
    // Running on a surface, the short probes find it; only a saw that lost it looks far.
    std::optional<engine::RayHit> hit = NearestHit(origin, forward, down, kSurfaceReach);
    if (!hit) hit = NearestHit(origin, forward, down, kWeaponProbeLength);
    if (!hit) return;
    point = hit->point;

    // At a wall on the right the normal is (-1, 0): a saw that isn't flipped gets velocity (0, 12)
    // and climbs, with `down` now pointing into the wall. Resetting the velocity also keeps
    // gravity from building up.
    if (hit->distance <= kSurfaceReach) {
        transform().SetPosition(hit->point);
        velocity = m::Rotate(hit->normal, flipped ? 90.0f : -90.0f) * sawSpeed;
        down = -hit->normal;
        touchedFloor = true;
        return;
    }
    // Out of reach, the saw drifts at half speed, 6 by default, and falls along world down.
    velocity.x = 0.5f * sawSpeed * (flipped ? -1.0f : 1.0f);
    down = {0, -1};
    if (touchedFloor) DestroySaw();
}

std::optional<engine::RayHit> Saw::NearestHit(Vec2 origin, Vec2 forward, Vec2 below, float length) const {
    auto& world = engine::PhysicsWorld::Current();
    std::optional<engine::RayHit> hit = world.RayCastFirst(origin, forward, length, scenarioMask);
    if (auto under = world.RayCastFirst(origin, below, length, scenarioMask);
        under && (!hit || under->distance < hit->distance))
        hit = under;
    return hit;
}

void Saw::OnTriggerEnter(engine::Collider& other) {
    if (destroyed_ || initialDelay >= 0 || !touchedFloor) return;
    PlayerEntity* runner = RunnerOf(other);
    if (runner && runner != owner.Get()) WeaponHit(*runner, owner.Get(), "Serra");
}

void Saw::DestroySaw() {
    if (destroyed_) return;
    destroyed_ = true;
    engine::Log::Info("Saw Destroy");
    // The burst is detached before the saw is destroyed so that it can play out.
    if (engine::ParticleSystem* ps = destroyParticle.Get()) {
        ps->Emit(kDestroyBurst);
        ps->DetachAndDestroyWhenDone();
    }
    engine::Destroy(&gameObject());
}

}  // namespace korvex
