#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/content/ObjectTemplate.h"
#include "engine/physics/BoxCollider.h"
#include "game/race/RunnerScene.h"
#include "race/Game.h"

namespace korvex::test {

/// A race controller over flat ground with runners from the shipped template, and devices from
/// the shipped templates: pickups, keys and doors met through the real physics.
class DeviceRace : public RunnerScene {
protected:
    void SetUp() override {
        RunnerScene::SetUp();
        Keep(RaceChannels::Get().hudShowKey.Subscribe([this] { ++keysShown; }));
        Keep(RaceChannels::Get().hudUpdateDiamondCount.Subscribe([this](int count, int total) {
            diamondsShown = count;
            diamondsTotal = total;
        }));
        Ground(-40, 80);
        game = Spawn("Game").AddComponent<Game>();
    }

    /// The player's runner, standing at x 0 once the race runs.
    Stickman& Player() {
        Stickman& r = Runner({0, 0.1f}, true);
        game->mainPlayer = r.RefTo<Stickman>();
        return r;
    }
    /// A bot: a runner of the race that is not the player's.
    Stickman& Bot() { return Runner({0, 0.1f}, false); }

    template <typename T>
    T& Place(const std::string& address, engine::Vec2 at) {
        auto made = engine::Instantiate(engine::ObjectTemplateRef(address), at, 0);
        EXPECT_TRUE(made) << (made ? "" : made.error());
        T* component = made.value()->GetComponent<T>();
        EXPECT_NE(component, nullptr) << address;
        return *component;
    }

    /// Starts the race: every part has had its first frame and the runners are free to move.
    void Start() {
        Frames(1);
        game->StartRun();
    }
    /// Runs `r` toward `x` (either way) until it is past it; false when it never gets there.
    bool RunTo(Stickman& r, float x, int limit = 400) {
        const float dir = x > Feet(r).x ? 1.0f : -1.0f;
        r.MovementInput(dir);
        FramesUntil([&] { return (Feet(r).x - x) * dir > 0 || game->IsLevelFinished(); }, limit);
        return (Feet(r).x - x) * dir > 0 || game->IsLevelFinished();
    }

    Game* game = nullptr;
    int keysShown = 0;
    int diamondsShown = -1;
    int diamondsTotal = -1;
};

}  // namespace korvex::test
