#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/content/Content.h"
#include "engine/content/SceneManager.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/platform/Preferences.h"
#include "game/ui/InterfaceTestSupport.h"
#include "levelplay/GameOverNovo.h"
#include "levelplay/UnifiedGameController.h"
#include "online/OnlineFixture.h"
#include "persistence/save/KorvexSave.h"
#include "persistence/save/SaveGameManager.h"
#include "race/Game.h"
#include "race/LevelHandOver.h"
#include "race/MapProgress.h"
#include "race/PlayerControl.h"
#include "race/RaceSimulation.h"
#include "race/Stickman.h"
#include "ui/transition/Transition.h"

namespace korvex::test {

/// Shipped levels played as the game plays them, with the save, the popups and the facade on a
/// real service on a loopback port. The player's runner is driven as the simulation drives it.
class LevelPlayTest : public OnlineTest {
protected:
    void SetUp() override {
        engine::Content::SetRoot(KORVEX_CONTENT_DIR);
        ASSERT_TRUE(InitEngineModules());
        auto* manager = Spawn("Save Game Manager").AddComponent<VelmorLib::Saving::SaveGameManager>();
        manager->LoadGame<KorvexSave>();
        LevelHandOver::Challenge() = false;
        LevelHandOver::SpectatorMode() = false;
        LevelHandOver::PreventChallengeReset() = false;
    }
    void TearDown() override {
        driver_.reset();
        engine().SetActiveScene(std::make_unique<engine::Scene>("Empty"));
        engine().StepFrames(1);
        engine::Time::SetScale(1);
        // The counters a race keeps in the process-wide store: no test reads another's.
        for (auto key : {"StartedLevels", "LevelsFinished", "ChallengesPlayed"})
            engine::Preferences::Get().DeleteKey(key);
        ClearSoundPreferences();
    }

    KorvexSave& save() { return *VelmorLib::Saving::SaveGameManager::Instance()->GetSaveGame<KorvexSave>(); }
    UnifiedGameController* controller() { return UnifiedGameController::ST().Get(); }
    GameOverNovo* results() {
        UnifiedGameController* level = controller();
        return level ? dynamic_cast<GameOverNovo*>(level->gameOver.Get()) : nullptr;
    }
    /// The results are on screen and their trophies counted: the buttons show.
    bool ResultsDone() {
        GameOverNovo* popup = results();
        return popup && popup->isOpen && popup->buttonGroup && popup->buttonGroup->activeInHierarchy();
    }

    /// Loads `scene` the way a screen's scene change does and waits until it runs.
    void Open(const std::string& scene) {
        VelmorLib::Transitions::Transition::Goto(scene);
        ASSERT_TRUE(AwaitScene(scene))
            << "level " << scene << " did not load; running \"" << engine().activeScene().path() << "\"";
    }
    /// Frames until a race other than `old` is live; its scene builds on a worker thread meanwhile.
    bool AwaitNewRace(const Game* old) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!Game::ST() || Game::ST().Get() == old) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Frame();
        }
        return true;
    }
    /// The running scene is `scene` (scenes keep their address without ".json").
    bool Running(const std::string& scene) { return engine().activeScene().path() + ".json" == scene; }
    /// Frames until `scene` is the running one; it builds on a worker thread meanwhile.
    bool AwaitScene(const std::string& scene) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!(Game::ST() && Running(scene))) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Frame();
        }
        return true;
    }

    /// Frames until `done`, the player's runner driven as the simulation drives it, and no frame
    /// stepped while a request is on its way, so frame counts do not depend on the service.
    bool Play(const std::function<bool()>& done, int maxFrames = 20000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        for (int frames = 0; frames < maxFrames;) {
            if (done()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (facade().Client().AwaitingNetwork()) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            TakeTheWheel();
            if (driver_) driver_->BeforeFrame(Game::gameTime());
            Frame();
            ++frames;
        }
        return done();
    }

    /// As Play, with a real millisecond after each frame, for what builds on worker threads (the
    /// next scene), which no count of frames bounds; false after 60 s.
    bool PlayUntil(const std::function<bool()>& done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (!Play([] { return false; }, 1)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

private:
    // A new race: the driver replaces the keyboard, and the course map is built before the
    // countdown, as the simulation waits for it.
    void TakeTheWheel() {
        Game* game = Game::ST().Get();
        if (!game || game == driven_.Get()) return;
        driven_ = game->RefTo<Game>();
        driver_.reset();
        Stickman* runner = game->mainPlayer.Get();
        if (!runner) return;
        for (PlayerControl* control : engine::FindObjectsOfType<PlayerControl>(true))
            control->SetEnabled(false);
        driver_ = std::make_unique<SimDriver>(*runner, std::nullopt);
        engine::Time::SetScale(0);
        const auto began = std::chrono::steady_clock::now();
        do {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (MapProgress::ST() && MapProgress::ST()->IsGenerating() &&
                 std::chrono::steady_clock::now() - began < std::chrono::seconds(30));
        engine::Time::SetScale(1);
    }

    engine::SceneManager scenes_{engine()};
    engine::Ref<Game> driven_;
    std::unique_ptr<SimDriver> driver_;
};

}  // namespace korvex::test
