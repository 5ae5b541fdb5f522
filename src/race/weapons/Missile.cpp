/*
 * Flies a homing missile: OnFrame picks a target, speeds up, turns towards it by a limited angle,
 * is pushed away from floors and ceilings, then moves. velocity carries over between frames, so a
 * push changes the heading the next turn starts from. OnTriggerEnter ends the flight against a
 * runner or scenery through Explode, and exploded_ keeps later callbacks from acting on a missile
 * already due for destruction.
 */
#include "race/weapons/Missile.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsWorld.h"
#include "race/Game.h"
#include "race/RaceChannels.h"
#include "race/Stickman.h"
#include "race/weapons/WeaponHit.h"

namespace korvex {

namespace {

using engine::Vec2;
namespace m = engine::math;

/// The missile aims this far above a runner's feet.
constexpr float kAimHeight = 2;
/// Below this a competitor counts as this far: the score divides by the distance.
constexpr float kNearest = 0.01f;

}  // namespace

// Returns how far the wall rays need to reach, by walking back over the trailing keys that hold 0.
// With linear keys (0, 5), (3, 0), (10, 0) the walk stops at the key at time 3, so the reach is 3
// if longest allows it. A last key that is not 0 gives longest; a curve with no keys gives 0.
float Missile::RepulsionReach(const engine::FloatCurve& curve, float longest) {
    const auto& keys = curve.keys();
    if (keys.empty()) return 0;
    // Past the first of the trailing keys that all hold 0 (flat, in a smooth curve) the curve is
    // 0 for good: floors and ceilings further off change nothing.
    size_t first = keys.size();
    while (first > 0) {
        const engine::Keyframe& k = keys[first - 1];
        bool flat = curve.mode() == engine::CurveMode::Linear || (k.inTangent == 0 && k.outTangent == 0);
        if (k.value != 0 || !flat) break;
        --first;
    }
    if (first == keys.size()) return longest;
    if (first == 0) return 0;
    return std::clamp(keys[first].time, 0.0f, longest);
}

PlayerEntity* Missile::ChooseTarget(std::span<const engine::Ref<PlayerEntity>> competitors, Vec2 from,
                                    Vec2 distanceFrom, Vec2 heading, const PlayerEntity* exclude) {
    PlayerEntity* best = nullptr;
    float bestScore = -std::numeric_limits<float>::infinity();
    for (const auto& ref : competitors) {
        PlayerEntity* c = ref.Get();
        if (!c || c == exclude) continue;
        Vec2 at = c->transform().position2D();
        float distance = std::max(Vec2::Distance(distanceFrom, at), kNearest);
        // With a unit heading this is the cosine of the angle to the competitor divided by the
        // distance: one straight ahead at 10 scores 0.1, one 60 degrees off at 4 scores 0.5 / 4 =
        // 0.125 and wins. Those behind score below 0, so they lose to anyone ahead.
        float score = Vec2::Dot(heading, (at - from).Normalized()) / distance;
        if (!best || score > bestScore) {
            best = c;
            bestScore = score;
        }
    }
    return best;
}

void Missile::OnStart() {
    if (!spriteRenderer)
        if (auto* look = gameObject().GetComponentInChildren<engine::ShapeRenderer>(true))
            spriteRenderer = look->RefTo<engine::ShapeRenderer>();
    refresh = refreshTargetRate;
    repulsionReach_ = RepulsionReach(wallRepulsionCurve, kWeaponProbeLength);
    if (scenarioMask == 0) scenarioMask = engine::LayerMask::Of({"Scenario"});
}

void Missile::OnFrame() {
    if (exploded_) return;
    float dt = engine::Time::Delta();
    Vec2 pos = transform().position2D();

    refresh -= dt;
    if (refresh < 0) {
        refresh = refreshTargetRate;
        if (Game* game = Game::ST().Get()) {
            Vec2 heading = velocity.Normalized();
            PlayerEntity* current = target.Get();
            PlayerEntity* better = ChooseTarget(game->competitors, pos, pos, heading, owner.Get());
            // The current target stays unless another scores higher.
            if (better && better != current) {
                auto score = [&](PlayerEntity* c) {
                    Vec2 at = c->transform().position2D();
                    return Vec2::Dot(heading, (at - pos).Normalized()) /
                           std::max(Vec2::Distance(pos, at), kNearest);
                };
                if (!current || current == owner.Get() || score(better) > score(current))
                    target = better->RefTo<PlayerEntity>();
            }
        }
    }

    float speed = std::min(velocity.Length() + acceleration * dt, maxSpeed);
    // A missile at rest has no direction to normalize, so it sets off along +x.
    Vec2 dir = velocity.LengthSquared() > 0 ? velocity.Normalized() : Vec2(1, 0);
    velocity = dir * speed;

    initialDelay -= dt;
    ShowArmed(spriteRenderer.Get(), initialDelay);

    if (PlayerEntity* aim = target.Get()) {
        Vec2 toAim = aim->transform().position2D() + Vec2(0, kAimHeight) - pos;
        float distance = toAim.Length();
        if (distance > 0) {
            // The turn limit grows as the target gets nearer: at distance 50 it is 100 degrees per
            // second, or 2 in a frame of 0.02 s, unless kMaxTurnRate is lower. The test above
            // keeps the division from meeting a zero distance.
            float maxTurn = std::min(5000 / distance, kMaxTurnRate) * dt;
            float angle = m::MoveTowardsAngle(m::Angle(velocity), m::Angle(toAim), maxTurn);
            velocity = m::Direction(angle) * speed;
        }
    }

    auto& world = engine::PhysicsWorld::Current();
    if (auto up = world.RayCastFirst(pos, {0, 1}, repulsionReach_, scenarioMask); up && up->distance > 0)
        velocity.y -= wallRepulsionCurve.Evaluate(up->distance);
    if (auto down = world.RayCastFirst(pos, {0, -1}, repulsionReach_, scenarioMask);
        down && down->distance > 0)
        velocity.y += wallRepulsionCurve.Evaluate(down->distance);

    transform().SetPosition(pos + velocity * dt);
    if (velocity.LengthSquared() > 0) transform().SetRotation(m::Angle(velocity));
}

void Missile::OnTriggerEnter(engine::Collider& other) {
    if (exploded_) return;
    PlayerEntity* runner = RunnerOf(other);
    // An unarmed missile touching another Stickman does nothing and stays in this branch. Scenery
    // sets it off whatever initialDelay is.
    if (runner && dynamic_cast<Stickman*>(runner) && runner != owner.Get()) {
        if (initialDelay < 0) Explode(runner);
    } else if (other.gameObject().layer() == engine::Layers::kScenario) {
        Explode(nullptr);
    }
}

void Missile::Explode(PlayerEntity* runner) {
    if (exploded_) return;
    exploded_ = true;
    SpawnExplosion(explosionTemplate, transform().position2D());
    // The hit goes to the runner touched and to nobody nearby; against scenery runner is null and
    // no one is hit.
    if (runner) WeaponHit(*runner, owner.Get(), "Míssel");
    RaceChannels::Get().Play3DSFX("boss1_Bomb explosion", transform());
    engine::Destroy(&gameObject());
}

}  // namespace korvex
