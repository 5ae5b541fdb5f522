#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "game/support/ShippedContentFixture.h"
#include "race/Game.h"
#include "race/devices/HitAction.h"

namespace korvex::test {

/// Counts how often designer actions call its Hit.
class ActionCounter : public engine::Component {
public:
    ENGINE_METHODS(ActionCounter, Hit)
    void Hit() { ++hits; }
    int hits = 0;
};

/// Devices on a live scene with the race clock set by hand: Game::gameTime() is what each frame's
/// device step reads, so a test puts the clock where it wants and steps one frame.
class DeviceFixture : public ShippedContentFixture {
protected:
    void SetUp() override {
        ShippedContentFixture::SetUp();
        auto& registry = engine::ComponentRegistry::Get();
        if (!registry.Find("ActionCounter")) registry.Register<ActionCounter>("ActionCounter");
    }

    /// A repeating HitAction that calls the returned counter's Hit.
    HitAction& CountingAction(const std::string& name, ActionCounter*& counter) {
        engine::GameObject& object = Spawn(name);
        counter = object.AddComponent<ActionCounter>();
        auto* action = object.AddComponent<HitAction>();
        action->runOnlyOnce = false;
        action->actions.push_back({object.RefTo(), "Hit"});
        return *action;
    }

    /// Puts the race clock at `t` and runs one frame.
    void FrameAt(float t) {
        Game::gameTime() = t;
        engine().StepFrames(1);
    }
};

}  // namespace korvex::test
