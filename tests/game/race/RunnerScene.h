#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/content/Content.h"
#include "engine/content/ObjectTemplate.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PolygonCollider.h"
#include "game/support/ShippedContentFixture.h"
#include "race/RaceChannels.h"
#include "race/Stickman.h"
#include "race/UpdateManager.h"

namespace korvex::test {

/// One frame is one physics step here, so a scripted run is the same whichever frame it starts
/// on: two runners given the same script some frames apart move the same, shifted.
inline engine::EngineDef OneStepPerFrame() {
    engine::EngineDef def;
    def.fixedFrameDelta = engine::Time::kFixedStep;
    return def;
}

/// Small purpose-built courses for the runner, stepped through the real physics by the real
/// UpdateManager. Runners come from the shipped template. Build everything before the first frame:
/// the manager gathers its runners then.
class RunnerScene : public ShippedContentFixture {
protected:
    explicit RunnerScene(engine::EngineDef def = OneStepPerFrame()) : ShippedContentFixture(def) {}

    void SetUp() override {
        ShippedContentFixture::SetUp();
        Keep(RaceChannels::Get().play3DSfx.Subscribe(
            [this](const std::string& name, const engine::Transform&, float volume) {
                sounds.push_back(name);
                volumes.push_back(volume);
            }));
        Spawn("Update Manager").AddComponent<UpdateManager>();
    }
    /// A solid box of the course, centred at `center`.
    engine::GameObject& Box(const std::string& name, engine::Vec2 center, engine::Vec2 size,
                            const std::string& tag = "Untagged", float rotation = 0) {
        engine::GameObject& o = Spawn(name);
        o.SetLayer(engine::Layers::kScenario);
        o.SetTag(tag);
        o.transform().SetPosition(center);
        o.transform().SetRotation(rotation);
        o.AddComponent<engine::BoxCollider>()->SetSize(size);
        return o;
    }
    /// Flat ground whose top is y = 0, from x0 to x1.
    engine::GameObject& Ground(float x0, float x1, const std::string& tag = "Untagged") {
        return Box("Ground", {(x0 + x1) / 2, -1}, {x1 - x0, 2}, tag);
    }
    /// A trigger area of `tag` on the trigger layer.
    engine::GameObject& Area(const std::string& tag, engine::Vec2 center, engine::Vec2 size,
                             float rotation = 0, engine::Vec2 scale = {1, 1}) {
        engine::GameObject& o = Spawn(tag + " Area");
        o.SetLayer(engine::Layers::kTrigger);
        o.SetTag(tag);
        o.transform().SetPosition(center);
        o.transform().SetRotation(rotation);
        o.transform().SetLocalScale(scale);
        auto* box = o.AddComponent<engine::BoxCollider>();
        box->SetSize(size);
        box->SetTrigger(true);
        return o;
    }

    /// A runner from the shipped template standing at `feet`.
    Stickman& Runner(engine::Vec2 feet, bool mainPlayer = true) {
        auto tmpl = engine::Content::LoadTemplate("templates/Stickman");
        EXPECT_TRUE(tmpl) << (tmpl ? "" : tmpl.error());
        auto made = engine::Instantiate(*tmpl.value(), feet, 0);
        EXPECT_TRUE(made) << (made ? "" : made.error());
        Stickman* runner = made.value()->GetComponent<Stickman>();
        runner->isMainPlayer = mainPlayer;
        return *runner;
    }

    void Frames(int n) { engine().StepFrames(n); }
    /// Steps until `done` holds, at most `limit` frames; returns the frames stepped.
    template <typename F>
    int FramesUntil(F done, int limit = 500) {
        int n = 0;
        while (!done() && n < limit) {
            Frames(1);
            ++n;
        }
        return n;
    }
    /// A jump press as the player's control gives it: the button is down for one frame.
    void Press(Stickman& runner) {
        runner.JumpInput(true);
        Frames(1);
        runner.JumpInput(false);
    }

    static engine::Vec2 Feet(const Stickman& r) { return r.transform().position2D(); }
    static engine::Vec2 Velocity(const Stickman& r) { return r.myRB->velocity(); }
    int Count(const std::string& sound) const {
        return static_cast<int>(std::count(sounds.begin(), sounds.end(), sound));
    }

    std::vector<std::string> sounds;
    std::vector<float> volumes;
};

}  // namespace korvex::test
