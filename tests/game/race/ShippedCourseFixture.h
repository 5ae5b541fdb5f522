#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "engine/content/SceneManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "game/support/ShippedContentFixture.h"
#include "race/Game.h"
#include "race/MapProgress.h"
#include "race/PlayerControl.h"
#include "race/RaceChannels.h"
#include "race/Stickman.h"

namespace korvex::test {

/// A shipped course played on the game's own content and layers; the 3D sounds it plays are
/// gathered by name. What the recorder clears at every sample (the runner's boost pad pickups)
/// is read from the runner's sounds instead. The scene goes, and reports from OnDestroy, while
/// the engine still stands.
class ShippedCourseFixture : public ShippedContentFixture {
protected:
    void SetUp() override {
        ShippedContentFixture::SetUp();
        Keep(RaceChannels::Get().play3DSfx.Subscribe(
            [this](const std::string& name, const engine::Transform&, float volume) {
                sounds.insert(name);
                if (volume > 0) playerSounds.insert(name);
            }));
    }
    void TearDown() override {
        engine().SetActiveScene(std::make_unique<engine::Scene>("Empty"));
        engine().StepFrames(1);
        ShippedContentFixture::TearDown();
    }

    /// Loads `scene` the way the game does and finds its race controller and player's runner.
    void LoadCourse(const std::string& scene) {
        engine::SceneManager scenes(engine());
        auto loaded = scenes.LoadScene(scene);
        ASSERT_TRUE(loaded) << loaded.error();
        game = Game::ST().Get();
        ASSERT_NE(game, nullptr);
        runner = game->mainPlayer.Get();
        ASSERT_NE(runner, nullptr);
    }
    /// The test's script becomes the runner's only input.
    static void DisablePlayerControl() {
        for (PlayerControl* control : engine::FindObjectsOfType<PlayerControl>(true))
            control->SetEnabled(false);
    }
    /// The course map builds on worker threads; the race waits for it at time scale 0.
    void WaitForCourseMap() {
        engine::Time::SetScale(0);
        const auto began = std::chrono::steady_clock::now();
        do {
            engine().StepFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (MapProgress::ST() && MapProgress::ST()->IsGenerating() &&
                 std::chrono::steady_clock::now() - began < std::chrono::seconds(30));
        engine::Time::SetScale(1);
    }
    /// LoadCourse, then the script takes over and the map is waited for: ready to race.
    void LoadCourseForScript(const std::string& scene) {
        ASSERT_NO_FATAL_FAILURE(LoadCourse(scene));
        DisablePlayerControl();
        WaitForCourseMap();
    }

    std::set<std::string> sounds;
    /// The player's runner plays its sounds at full volume and every other runner silently, so
    /// these are what the player's runner met, once per time it met it.
    std::multiset<std::string> playerSounds;
    Game* game = nullptr;
    Stickman* runner = nullptr;
};

}  // namespace korvex::test
