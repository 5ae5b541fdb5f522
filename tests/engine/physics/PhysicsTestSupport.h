#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsSettings.h"

namespace korvex::test {

/// An object of the active scene at `at`, under `parent` when one is given.
inline engine::GameObject& Spawn(const std::string& name, engine::Vec2 at,
                                 engine::GameObject* parent = nullptr) {
    engine::GameObject& o = engine::GameObject::CreateIn(name, parent);
    o.transform().SetLocalPosition(at);
    return o;
}

/// Calls `step` in every physics step, the way game code pushes bodies.
class PhysicsDriver : public engine::Component {
public:
    std::function<void()> step;

protected:
    void OnPhysicsStep() override {
        if (step) step();
    }
};

/// A bare engine, the process-wide physics settings at their defaults before and after.
class PhysicsFixture : public ::testing::Test {
protected:
    void SetUp() override { engine::PhysicsSettings::ResetToDefaults(); }
    void TearDown() override { engine::PhysicsSettings::ResetToDefaults(); }

    engine::Engine engine;
};

}  // namespace korvex::test
