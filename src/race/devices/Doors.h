#pragma once

#include <string>

#include "engine/anim/Animator.h"
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/sprites/SpriteRenderer.h"

namespace korvex {

/// An exit door: the player's runner entering it while open finishes the race. Without
/// needsKey it is open from the start; with it, it opens when the course key is taken.
class Door : public engine::Component {
public:
    /// Label of the open look on the sprite selector of mySR's object.
    std::string sprDoorOpen;
    bool needsKey = true;
    ENGINE_FIELDS(Door, sprDoorOpen, needsKey)
    ENGINE_METHODS(Door, Open)

    engine::Ref<engine::SpriteRenderer> mySR;
    bool isOpen = false;

    void Open();

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnTriggerEnter(engine::Collider& other) override;
};

/// The exit of a key course: opens when the key is taken and lets the player's runner out.
class KeyDoor : public engine::Component {
public:
    ENGINE_METHODS(KeyDoor, Open)

    bool isOpen = false;
    engine::Ref<engine::Animator> animator;

    void Open();

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnTriggerEnter(engine::Collider& other) override;
};

/// The exit that takes the robot key: opens when the dispenser shoots it (or at once without
/// needsKey) and lets the player's runner out only while it carries a robot key.
class RobotDoor : public engine::Component {
public:
    /// Not read.
    engine::Vec2 lockPosition{};
    bool needsKey = true;
    ENGINE_FIELDS(RobotDoor, lockPosition, needsKey)
    ENGINE_METHODS(RobotDoor, Open)

    bool isOpen = false;
    engine::Ref<engine::Animator> animator;

    void Open();

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace korvex
