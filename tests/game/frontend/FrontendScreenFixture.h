#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/content/Content.h"
#include "engine/input/Input.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/RectNode.h"
#include "game/support/DrawnSceneFixture.h"
#include "persistence/save/KorvexSave.h"
#include "persistence/save/SaveGameManager.h"
#include "persistence/settings/GameSettings.h"
#include "race/Game.h"
#include "race/LevelHandOver.h"
#include "ui/transition/TransitionManager.h"

namespace korvex::test {

/// A screen of the shipped game drawn headless, with a save made by the test in the live save
/// manager (as the start-up loader leaves it) and the player's taps going through the input
/// system.
class FrontendScreenFixture : public DrawnSceneFixture {
protected:
    void SetUp() override {
        DrawnSceneFixture::SetUp();
        if (HasFatalFailure()) return;
        engine::Content::SetRoot(KORVEX_CONTENT_DIR);
        auto settings = LoadGameSettings();
        ASSERT_TRUE(settings.ok()) << settings.error();
        auto& holder = Spawn("Save Game Manager");
        manager_ = holder.AddComponent<VelmorLib::Saving::SaveGameManager>();
        auto fresh = std::make_unique<KorvexSave>();
        fresh->Initialize();
        manager_->saveGame = std::move(fresh);
        // Left over from the last screen, so a screen that forgets one is caught.
        LevelHandOver::Challenge() = true;
        LevelHandOver::SpectatorMode() = true;
        LevelHandOver::WorldIndex() = -7;
        LevelHandOver::LevelIndex() = -7;
        ForgetPreferences();
    }
    void TearDown() override {
        if (auto* transitions = VelmorLib::Transitions::TransitionManager::Instance().Get())
            transitions->WaitForLoads();
        ForgetPreferences();
        DrawnSceneFixture::TearDown();
    }

    KorvexSave& Save() { return static_cast<KorvexSave&>(*manager_->saveGame); }

    /// The middle of an object's box in window pixels.
    static engine::Vec2 CentreOf(const engine::GameObject& object) {
        const engine::RectNode* box = object.GetComponent<engine::RectNode>();
        EXPECT_NE(box, nullptr) << object.name();
        return box ? box->GetScreenRect().centre() : engine::Vec2{};
    }
    void Tap(engine::Vec2 at) {
        engine::Input::BeginTouch(1, at);
        engine().StepFrames(1);
        engine::Input::EndTouch(1, at);
        engine().StepFrames(1);
    }
    void Tap(const engine::GameObject& object) { Tap(CentreOf(object)); }
    /// A component of the object at `path` of the live scene (null, and a failure, without).
    template <typename T>
    T* Get(const std::string& path) {
        engine::GameObject* object = scene().Find(path);
        EXPECT_NE(object, nullptr) << path;
        T* component = object ? object->GetComponent<T>() : nullptr;
        EXPECT_NE(component, nullptr) << path;
        return component;
    }

    /// Frames, letting scene loads finish, until `done` holds (at most `frames`); whether it does.
    template <typename Done>
    bool StepUntil(Done done, int frames = 600) {
        for (int i = 0; i < frames && !done(); ++i) {
            if (auto* transitions = VelmorLib::Transitions::TransitionManager::Instance().Get())
                transitions->WaitForLoads();
            engine().StepFrames(1);
        }
        return done();
    }
    /// Until a race controller is live: a level scene came.
    bool WaitForRace() {
        return StepUntil([] { return Game::ST().Get() != nullptr; });
    }
    bool WaitForScene(const std::string& name) {
        return StepUntil([&] { return scene().name() == name; });
    }

    static constexpr const char* kPreferences[] = {"LastNormalLevelPlayed", "NewlyUnlockedLevel",
                                                   "RiggedLevel"};

    /// The roulette's keys of the process-wide store, removed and written back where the store
    /// lives: that may be a folder an earlier test made and removed, and it must not fail at exit.
    static void ForgetPreferences() {
        engine::Preferences& prefs = engine::Preferences::Get();
        for (const char* key : kPreferences) prefs.DeleteKey(key);
        if (!prefs.IsDirty() || prefs.Path().empty()) return;
        const std::filesystem::path folder = prefs.Path().parent_path();
        const bool made = std::filesystem::create_directories(folder);
        prefs.Save();
        std::error_code ignored;
        if (made) std::filesystem::remove_all(folder, ignored);
    }

    VelmorLib::Saving::SaveGameManager* manager_ = nullptr;
};

}  // namespace korvex::test
