#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GameRegistration.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/Body.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsSettings.h"
#include "race/FinishLine.h"
#include "race/Game.h"
#include "race/LevelHandOver.h"
#include "race/MapCheckpoint.h"
#include "race/RaceChannels.h"
#include "race/Stickman.h"
#include "support/EngineFixture.h"

namespace korvex::test {

/// Keeps a runner at a set velocity through the real physics, whatever its own steps want.
class Mover : public engine::Component {
public:
    engine::Vec2 velocity{10, 0};

protected:
    void OnPhysicsStep() override {
        if (auto* body = GetComponent<engine::Body>()) body->SetVelocity(velocity);
    }
};

/// What the race told the parts around it, through the links.
struct LinkLog {
    std::vector<std::pair<int, int>> laps;
    std::vector<std::pair<int, int>> diamonds;
    std::vector<int> ranks;
    std::vector<std::string> sounds;
    std::vector<std::string> sounds3D;
    std::vector<std::string> events;
    std::vector<std::vector<EventParameter>> eventParameters;
    std::vector<bool> hudVisible;
    std::vector<engine::Subscription> kept;

    void Attach(RaceChannels& links) {
        kept.push_back(
            links.hudUpdateLapCount.Subscribe([this](int lap, int total) { laps.emplace_back(lap, total); }));
        kept.push_back(links.hudUpdateDiamondCount.Subscribe(
            [this](int count, int total) { diamonds.emplace_back(count, total); }));
        kept.push_back(links.hudUpdateRank.Subscribe([this](int rank, bool) { ranks.push_back(rank); }));
        kept.push_back(
            links.hudSetVisible.Subscribe([this](bool visible) { hudVisible.push_back(visible); }));
        kept.push_back(
            links.playSfx.Subscribe([this](const std::string& name, float) { sounds.push_back(name); }));
        kept.push_back(links.play3DSfx.Subscribe(
            [this](const std::string& name, const engine::Transform&, float) { sounds3D.push_back(name); }));
        kept.push_back(links.sendAnalyticsEvent.Subscribe(
            [this](const std::string& name, const std::vector<EventParameter>& parameters) {
                events.push_back(name);
                eventParameters.push_back(parameters);
            }));
    }
};

/// A race scene built in code: a race controller with its start line, checkpoints, a finish
/// line with its gate, and runners on real physics bodies. The game's start-up runs first, so
/// layers and tags are the game's (runners pass through each other as in a course) and every
/// component type is known to content.
class RaceFixture : public EngineFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(InitEngineModules().ok());
        links.Attach(RaceChannels::Get());
        pending_ = std::make_unique<engine::Scene>("Race", "tests/race.scene.json");
    }
    void TearDown() override {
        EngineFixture::TearDown();
        engine::PhysicsSettings::ResetToDefaults();
    }

    /// A root of the scene being built (not live until Go).
    engine::GameObject& Root(std::string name, engine::Vec2 at = {}) {
        auto object = engine::GameObject::Create(std::move(name));
        object->transform().SetLocalPosition(at);
        return pending_->AddRoot(std::move(object));
    }
    engine::GameObject& Child(engine::GameObject& parent, std::string name, engine::Vec2 at = {}) {
        auto object = engine::GameObject::Create(std::move(name));
        engine::GameObject& made = *object;
        object->SetParent(&parent, false);
        made.transform().SetLocalPosition(at);
        return made;
    }

    /// A root of the scene being built, by name.
    engine::GameObject* PendingRoot(std::string_view name) { return pending_->Find(name); }

    /// The race controller, its start line at (0, 1) with slots 1.5 apart.
    Game& MakeGame(int totalLaps) {
        engine::GameObject& object = Root("Game");
        engine::GameObject& start = Child(object, "Start Position", {0, 1});
        start.transform().SetLocalScale(engine::Vec2{1.5f, 1});
        Game* game = object.AddComponent<Game>();
        game->totalLaps = totalLaps;
        return *game;
    }

    static void Trigger(engine::GameObject& object, engine::Vec2 size) {
        object.SetLayer(engine::Layers::kTrigger);
        auto* box = object.AddComponent<engine::BoxCollider>();
        box->size = size;
        box->isTrigger = true;
    }

    /// Checkpoints at the given x, in course order, under one parent.
    void MakeCheckpoints(const std::vector<float>& xs) {
        engine::GameObject& parent = Root("Checkpoints");
        for (size_t i = 0; i < xs.size(); ++i) {
            engine::GameObject& cp = Child(parent, "Checkpoint " + std::to_string(i), {xs[i], 1});
            Trigger(cp, {0.5f, 4});
            cp.AddComponent<MapCheckpoint>();
        }
    }

    /// The finish line at x, its gate just before it (a trigger while open).
    FinishLine& MakeFinish(float x, bool gateOpen) {
        engine::GameObject& object = Root("Finish Line", {x, 1});
        Trigger(object, {0.5f, 4});
        auto* finish = object.AddComponent<FinishLine>();
        finish->box = object.GetComponent<engine::BoxCollider>()->RefTo<engine::BoxCollider>();
        engine::GameObject& gate = Child(object, "Gate", {-1, 0});
        gate.SetLayer(engine::Layers::kScenario);
        auto* door = gate.AddComponent<engine::BoxCollider>();
        door->size = {0.3f, 4};
        door->isTrigger = gateOpen;
        finish->doorCollider = door->RefTo<engine::Collider>();
        return *finish;
    }

    /// A runner on slot `slot` (x = -1.5 slot), floating at y = 1 and kept moving by a Mover.
    Stickman& MakeRunner(std::string name, int slot, bool player, float speed = 10) {
        engine::GameObject& object = Root(std::move(name));
        object.SetLayer(engine::Layers::kRunner);
        auto* body = object.AddComponent<engine::Body>();
        body->gravityScale = 0;
        body->fixedRotation = true;
        auto* capsule = object.AddComponent<engine::CapsuleCollider>();
        capsule->size = {0.6f, 1.8f};
        auto* runner = object.AddComponent<Stickman>();
        runner->position = slot;
        runner->isMainPlayer = player;
        runner->playerName = object.name();
        object.AddComponent<Mover>()->velocity = {speed, 0};
        return *runner;
    }

    /// Makes the built scene the live one.
    void Go() { engine().SetActiveScene(std::move(pending_)); }

    /// Steps frames until `done` holds; false when `maxFrames` pass first.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 600) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            engine().StepFrames(1);
        }
        return done();
    }

    static float X(const engine::Component& c) { return c.transform().position2D().x; }
    static void Teleport(engine::Component& c, float x) { c.transform().SetPosition(engine::Vec2{x, 1}); }

    LinkLog links;

private:
    std::unique_ptr<engine::Scene> pending_;
};

}  // namespace korvex::test
