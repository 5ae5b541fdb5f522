#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "backend/http/Server.h"
#include "engine/content/SceneManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/UiAssets.h"
#include "engine/ui/UiInput.h"
#include "game/support/ShippedContentFixture.h"
#include "online/PlayfabManager.h"
#include "online/RewardedVideos.h"
#include "persistence/save/KorvexSave.h"
#include "persistence/save/SaveGameManager.h"
#include "persistence/settings/GameSettings.h"
#include "support/TempFolder.h"
#include "ui/popup/PopupManager.h"

namespace korvex::test {

/// The advertising service as the screens meet it, closed by the test: what a player does with
/// the video is the test's to say.
class ScriptedVideos : public VelmorLib::Ads::RewardedVideos {
public:
    bool loaded = true;
    std::vector<std::string> placements;
    bool IsRewardedLoaded() const override { return loaded; }
    void ShowRewarded(std::string_view placement, std::function<void(bool)> closed) override {
        placements.emplace_back(placement);
        closed_ = std::move(closed);
    }
    /// Ends the video on show; false when none is.
    bool Close(bool rewarded) {
        if (!closed_) return false;
        auto closed = std::move(closed_);
        closed_ = nullptr;
        closed(rewarded);
        return true;
    }

private:
    std::function<void(bool)> closed_;
};

/// The shipped shop scenes played through the touch path on a 1280x720 window, with the save
/// and preferences in a fresh data folder and the facade on the embedded service there, as the
/// start-up loader leaves them.
class ShopSceneFixture : public ShippedContentFixture {
protected:
    void SetUp() override {
        ShippedContentFixture::SetUp();
        // Loaded before any save is touched, as at start-up: they tell the save what a bundle holds.
        ASSERT_TRUE(LoadGameSettings().ok());
        // A folder of its own per test, all under one that lives as long as the process: the
        // process-wide preferences stay on the folder they were first loaded from.
        static TempFolder root;
        static int tests = 0;
        data_ = root / ("test-" + std::to_string(++tests));
        std::filesystem::create_directories(data_);
        engine::SetDataFolderOverride(data_);
        engine::Preferences::Get().DeleteAll();
        engine::Input::Reset();
        engine::UiInput::Reset();
        engine::Canvas::SetScreenSizeWithoutRenderer({1280, 720});
        engine().AddSystem(&input_);
        scenes_ = std::make_unique<engine::SceneManager>(engine());
        StartManagers();
    }
    void TearDown() override {
        engine().SetActiveScene(std::make_unique<engine::Scene>("Empty"));
        engine().StepFrames(1);
        engine().RemoveSystem(&input_);
        scenes_.reset();
        engine::UiInput::Reset();
        engine::UiAssets::Clear();
        engine::Input::Reset();
        ShippedContentFixture::TearDown();
    }

    /// The process-wide managers the loader makes: a save manager that loads save.dat, the facade.
    void StartManagers() {
        auto& managers = engine::GameObject::CreateIn("Managers");
        saves_ = managers.AddComponent<VelmorLib::Saving::SaveGameManager>();
        facade_ =
            engine::GameObject::CreateIn("PlayfabManager").AddComponent<VelmorLib::Playfab::PlayfabManager>();
    }
    /// A program restart as far as the save goes: the manager is gone and a new one reads the file.
    void RestartSave() {
        engine::Destroy(&saves_->gameObject());
        engine().StepFrames(1);
        saves_ = engine::GameObject::CreateIn("Managers").AddComponent<VelmorLib::Saving::SaveGameManager>();
    }
    KorvexSave& Save() { return *saves_->GetSaveGame<KorvexSave>(); }
    /// What the loader gives a new game: the initial items and `trophies`, written to disk.
    void NewGame(int trophies) {
        Save().AddItemToInventory("initial_items", 1);
        Save().currency = trophies;
        ASSERT_TRUE(saves_->SaveGame());
    }

    void Open(const std::string& scene) {
        auto loaded = scenes_->LoadScene(scene);
        ASSERT_TRUE(loaded) << loaded.error();
        engine().StepFrames(2);
    }

    /// Steps frames until `done`, sleeping while the facade waits on the network. False after 30 s.
    bool StepUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (facade_->Client().AwaitingNetwork())
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            else
                engine().StepFrames(1);
        }
        return true;
    }
    void Run(engine::Routine routine) {
        engine::RoutineHandle running = facade_->StartRoutine(std::move(routine));
        ASSERT_TRUE(StepUntil([&] { return !running.IsRunning(); })) << "routine did not end";
    }

    /// The object at `path` in the active scene, or null.
    engine::GameObject* Find(const std::string& path) { return engine().activeScene().Find(path); }

    /// A finger on the middle of `object`'s box for a frame, then lifted: a tap as the window gives it.
    void Tap(engine::GameObject& object) {
        auto* node = object.GetComponent<engine::RectNode>();
        ASSERT_NE(node, nullptr) << object.name();
        const engine::Vec2 at = node->GetScreenRect().centre();
        engine::Input::BeginTouch(1, at);
        engine().StepFrames(1);
        engine::Input::EndTouch(1, at);
        engine().StepFrames(2);
    }
    void Tap(const std::string& path) {
        engine::GameObject* object = Find(path);
        ASSERT_NE(object, nullptr) << path;
        Tap(*object);
    }
    /// Taps "Yes" of the open question once it has come up.
    void AnswerYes() {
        engine::GameObject* yes = nullptr;
        ASSERT_TRUE(StepUntil([&] {
            for (auto* popup : engine::FindObjectsOfType<VelmorLib::Popup::YesNoPopup>(false))
                if (popup->isOpen)
                    if ((yes = popup->gameObject().Find("Panel/Yes"))) return true;
            return false;
        }));
        engine().StepFrames(30);  // the opening animation
        Tap(*yes);
        // Until the closing popup is released it still takes the touches over the scene.
        ASSERT_TRUE(
            StepUntil([] { return engine::FindObjectsOfType<VelmorLib::Popup::YesNoPopup>(true).empty(); }));
    }

    std::filesystem::path data_;
    engine::InputSystem input_{engine::InputSystemDef{}};
    std::unique_ptr<engine::SceneManager> scenes_;
    VelmorLib::Saving::SaveGameManager* saves_ = nullptr;
    VelmorLib::Playfab::PlayfabManager* facade_ = nullptr;
};

}  // namespace korvex::test
