/*
 * Shoots out a robot key when the player's runner first enters, and moves that key around the
 * runner every frame. OnTriggerEnter calls TakeKey, which shoots the key, plays the animation and,
 * for a real pickup, runs the wired actions and onKeyTaken. Ghosts reach TakeKey directly with
 * real false, so they get a key but leave keyTaken and the subscribers alone.
 */
#include "race/devices/KeyDispenser.h"

#include <algorithm>
#include <cmath>

#include "engine/content/ObjectTemplate.h"
#include "engine/core/Context.h"
#include "engine/core/Time.h"
#include "race/Stickman.h"
#include "race/devices/GhostKeyPickups.h"
#include "race/devices/RunnerContact.h"

namespace korvex {

struct KeyDispenser::Statics {
    engine::Ref<KeyDispenser> Instance;
};

auto KeyDispenser::Instance() -> engine::Ref<KeyDispenser>& {
    return engine::EngineState<Statics>().Instance;
}

void RobotKey::OnFrame() {
    const float dt = engine::Time::Delta();
    followFactor = std::min(followFactor + dt, 1.0f);
    // With nothing to follow, the key keeps flying straight at its last velocity.
    engine::Vec2 position = transform().position2D() + velocity * dt;
    engine::Transform* followed = toFollow.Get();
    if (followed) {
        const float angle = 150.0f * engine::math::kDegToRad * engine::Time::RealTime();
        const engine::Vec2 target =
            followed->position2D() + engine::Vec2(std::cos(angle), std::sin(angle)) * followDistance;
        // The gap to the target serves as the wanted velocity; at 60 frames a second and full
        // followFactor, a fifth of the difference is made up each frame.
        velocity = velocity + ((target - position) - velocity) / 5.0f * 60.0f * dt * followFactor;
        const engine::Vec2 lag = position - target;
        // A key 5 away is pulled in to 5 * (2 / 5) = 2 from its target; the test also keeps a zero
        // length out of the division.
        if (lag.Length() > kMaxLag) position = target + lag * (kMaxLag / lag.Length());
    }
    transform().SetPosition(position);
}

void KeyDispenser::OnCreate() {
    Instance() = RefTo<KeyDispenser>();
    ServeGhostKeyPickups(*this);
}

void KeyDispenser::OnDestroy() {
    if (Instance().Get() == this) Instance() = {};
}

void KeyDispenser::OnStart() {
    if (auto* found = gameObject().GetComponentInChildren<engine::Animator>(true))
        animator = found->RefTo<engine::Animator>();
}

void KeyDispenser::OnTriggerEnter(engine::Collider& other) {
    // Whoever enters, the key is the player's: only the player's runner counts here.
    Stickman* player = PlayerRunnerOf(other);
    if (keyTaken || !player) return;
    // Set before TakeKey, whose callbacks would otherwise run with the dispenser still untaken.
    keyTaken = true;
    player->robotKey = TakeKey(player->transform(), true);
    player->KeyTaken();
    player->hasKey = true;
}

engine::Ref<RobotKey> KeyDispenser::TakeKey(engine::Transform& player, bool real) {
    // An empty result does not stop the rest: a real pickup whose shot failed still runs the
    // actions and callbacks.
    engine::Ref<RobotKey> key = ShootKey(player);
    if (engine::Animator* anim = animator.Get()) anim->Play("RollIn");
    if (real) {
        RunActions(actionKeyTaken, "KeyDispenser");
        InvokeCallbacks(onKeyTaken);
    }
    return key;
}

engine::Ref<RobotKey> KeyDispenser::ShootKey(engine::Transform& targetFollow) {
    const engine::Vec2 origin = keyOrigin ? keyOrigin->transform().position2D() : transform().position2D();
    auto made = engine::Instantiate(robotKeyTemplate, origin, 0);
    if (!made) {
        ContentError(*this, "KeyDispenser", "robot key: " + made.error());
        return {};
    }
    RobotKey* key = made.value()->GetComponent<RobotKey>();
    if (!key) {
        ContentError(*this, "KeyDispenser", "robotKeyTemplate has no RobotKey");
        return {};
    }
    // Out of the dispenser's mouth, against its up direction.
    key->velocity = transform().up() * -20.0f;
    key->toFollow = targetFollow.gameObject().TransformRef();
    return key->RefTo<RobotKey>();
}

}  // namespace korvex
