#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/RectNode.h"
#include "frontend/InitialLoader.h"
#include "game/support/DrawnSceneFixture.h"
#include "online/BackendRecords.h"
#include "online/PlayfabManager.h"
#include "persistence/save/KorvexSave.h"
#include "persistence/save/SaveGameManager.h"
#include "persistence/settings/GameSettings.h"
#include "persistence/settings/KorvexSettings.h"
#include "ui/popup/PopupManager.h"
#include "ui/transition/Transition.h"
#include "ui/transition/TransitionManager.h"

namespace korvex::test {

/// 2030-03-10 12:00 UTC.
inline const VelmorLib::Playfab::DateTime kMenuNow = VelmorLib::Playfab::DateTime(
    std::chrono::sys_days(std::chrono::year(2030) / 3 / 10) + std::chrono::hours(12));

/// The game from its first scene, drawn headless, played by touches at the places the screens
/// draw their buttons. The facade is made before the first scene so a test chooses its service:
/// an empty address runs the embedded one in the test's data folder.
class FrontendTest : public DrawnSceneFixture {
protected:
    void SetUp() override {
        DrawnSceneFixture::SetUp();
        if (HasFatalFailure()) return;
        static const bool settingsLoaded = LoadGameSettings().ok();
        ASSERT_TRUE(settingsLoaded);
        // The store is process-wide and bound to the first test's folder; each test starts empty
        // and its folder is there to be written.
        engine::Preferences& prefs = engine::Preferences::Get();
        prefs.DeleteAll();
        if (!prefs.Path().empty())
            madePrefsFolder_ = std::filesystem::create_directories(prefs.Path().parent_path());
    }
    void TearDown() override {
        engine::Preferences& prefs = engine::Preferences::Get();
        DrawnSceneFixture::TearDown();
        prefs.DeleteAll();
        prefs.Save();
        std::error_code ignored;
        if (madePrefsFolder_) std::filesystem::remove_all(prefs.Path().parent_path(), ignored);
    }

    /// The facade the game will use, talking to `url`.
    VelmorLib::Playfab::PlayfabManager& MakeFacade(const std::string& url) {
        auto* facade = Spawn("PlayfabManager").AddComponent<VelmorLib::Playfab::PlayfabManager>();
        facade->backendUrl = url;
        facade->deviceUniqueIdentifier = "device-frontend";
        facade->imageDownloadAttempts = 1;
        facade->utcNow = [this] { return now_; };
        return *facade;
    }
    /// An address where nothing listens: the service is down.
    static std::string StoppedService() { return "http://127.0.0.1:9"; }

    /// Frames of real play (1/60 s each) until `done` holds; false after 60 s of waiting.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 20000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int frame = 0; frame < maxFrames; ++frame) {
            if (done()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            engine().StepFrames(1);
            // Answers come from the service's threads; give them a moment between frames.
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return done();
    }

    void StartGame() { LoadInBackground("Startup"); }
    bool InScene(const std::string& nameOrPath) {
        return VelmorLib::Transitions::TransitionManager::Matches(scene(), nameOrPath);
    }
    /// Steps until `nameOrPath` is live and its cover is gone.
    bool ReachScene(const std::string& nameOrPath) {
        return StepUntil(
            [&] { return InScene(nameOrPath) && !VelmorLib::Transitions::Transition::ST().Get(); });
    }
    static void FinishTutorials() {
        engine::Preferences::Get().SetInt("PlayedTutorial", 1);
        engine::Preferences::Get().SetInt("PlayedTutorial2", 1);
    }

    static KorvexSave* LiveSave() {
        auto* saves = VelmorLib::Saving::SaveGameManager::Instance();
        return saves ? dynamic_cast<KorvexSave*>(saves->saveGame.get()) : nullptr;
    }

    /// The open popup whose object is `name`, once its opening has ended; null when none.
    static VelmorLib::Popup::PopupWindow* Shown(const std::string& name) {
        auto* popups = VelmorLib::Popup::PopupManager::Instance().Get();
        if (!popups) return nullptr;
        for (const auto& loaded : popups->loadedPopups()) {
            VelmorLib::Popup::PopupWindow* popup = loaded.Get();
            if (popup && popup->isOpen && popup->gameObject().name() == name) return popup;
        }
        return nullptr;
    }
    /// Steps until the popup is open and its buttons take touches.
    VelmorLib::Popup::PopupWindow* WaitForPopup(const std::string& name) {
        if (!StepUntil([&] { return Shown(name) != nullptr; })) return nullptr;
        engine().StepFrames(40);
        return Shown(name);
    }

    /// A finger down and up again on the middle of `box`, a frame each.
    void Tap(const engine::GameObject* box) {
        ASSERT_NE(box, nullptr);
        const auto* node = box->GetComponent<engine::RectNode>();
        ASSERT_NE(node, nullptr) << box->name();
        const engine::Vec2 centre = node->GetScreenRect().centre();
        engine::Input::BeginTouch(1, centre);
        engine().StepFrames(1);
        engine::Input::EndTouch(1, centre);
        engine().StepFrames(1);
    }
    void Tap(const std::string& scenePath) { Tap(scene().Find(scenePath)); }
    void TapIn(VelmorLib::Popup::PopupWindow* popup, const std::string& path) {
        ASSERT_NE(popup, nullptr);
        Tap(popup->gameObject().Find(path));
    }

    VelmorLib::Playfab::DateTime now_ = kMenuNow;

private:
    bool madePrefsFolder_ = false;
};

}  // namespace korvex::test
