#pragma once

#include <functional>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "race/devices/HitAction.h"

namespace korvex {

/// A key that flies after the runner that took it, circling it once every 2.4 s.
class RobotKey : public engine::Component {
public:
    engine::Ref<engine::Transform> toFollow;
    /// Radius of the circling.
    float followDistance = 1;
    /// Not read.
    float followSpeed = 10;
    ENGINE_FIELDS(RobotKey, toFollow, followDistance, followSpeed)

    /// 0..1: the spring takes hold over the first second.
    float followFactor = 0;
    engine::Vec2 velocity{};

    /// Farthest the key trails its circling point.
    static constexpr float kMaxLag = 2;

protected:
    void OnFrame() override;
};

/// Shoots a robot key at the player's runner when it comes by; the robot door opens for it.
class KeyDispenser : public engine::Component {
public:
    static engine::Ref<KeyDispenser>& Instance();

    /// Where the robot key leaves.
    engine::Ref<engine::GameObject> keyOrigin;
    engine::ObjectTemplateRef robotKeyTemplate;
    std::vector<ActionCall> actionKeyTaken;
    ENGINE_FIELDS(KeyDispenser, keyOrigin, robotKeyTemplate, actionKeyTaken)

    std::vector<std::function<void()>> onKeyTaken;
    engine::Ref<engine::Animator> animator;
    bool keyTaken = false;

    /// Shoots a robot key that follows `player`; ghosts call it with `real` false, which opens nothing.
    engine::Ref<RobotKey> TakeKey(engine::Transform& player, bool real);
    /// Makes the robot key; empty when the template cannot be made (logged).
    engine::Ref<RobotKey> ShootKey(engine::Transform& targetFollow);
    bool KeyTaken() const { return keyTaken; }

protected:
    void OnCreate() override;
    void OnDestroy() override;
    void OnStart() override;
    void OnTriggerEnter(engine::Collider& other) override;

private:
    // Kept per engine (engine::EngineState): two races never share it.
    struct Statics;
};

}  // namespace korvex
