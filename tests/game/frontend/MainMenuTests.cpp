// The main menu reached from the first scene with the tutorials done, played by touches: the
// ways out, the free trophy prize, the daily challenge online, with the service down and with no
// network.
#include <gtest/gtest.h>

#include "engine/content/SceneManager.h"
#include "engine/ui/Button.h"
#include "frontend/MainMenuManager.h"
#include "game/frontend/FrontendFixture.h"
#include "online/MobileAdManager.h"
#include "online/MultiplyPrizePopup.h"
#include "persistence/save/SaveSystem.h"
#include "support/LogCapture.h"

namespace korvex::test {
namespace {

using VelmorLib::Playfab::PlayfabManager;
using VelmorLib::Saving::SaveSystem;

// Plays the main menu through the game's own start-up and then by taps on scene paths, reading the
// results from the live save, the save file, the popups, the log and the service facade. Tests
// that need the service to answer pass an empty url, and the others pass StoppedService(). The
// half-hour wait follows now_, which a test moves by hand, while animations and replies need
// stepped frames. menu_ belongs to the loaded scene, so it must be looked up again after a scene
// change before it is used.
class MainMenuTest : public FrontendTest {
protected:
    /// The game started for a player past the tutorials, against `url`.
    void OpenMenu(const std::string& url, const std::string& nickname = "Ana") {
        // The facade with its url and the finished tutorials have to be in place before StartGame,
        // which runs against both.
        facade_ = &MakeFacade(url);
        FinishTutorials();
        StartGame();
        // Named before the menu opens, which asks a player without a name for one.
        ASSERT_TRUE(StepUntil([] { return LiveSave() != nullptr; }));
        LiveSave()->SetData("DisplayName", nickname);
        ASSERT_TRUE(ReachScene(InitialLoader::kMainMenuScene));
        menu_ = engine::FindObjectOfType<MainMenuManager>();
        ASSERT_NE(menu_, nullptr);
    }
    // A path that is not in the scene reads as inactive, the same as a hidden object, so a check
    // for false says more beside a check that the same path was active at another moment.
    bool Active(const std::string& path) {
        engine::GameObject* object = scene().Find(path);
        return object && object->activeInHierarchy();
    }
    std::string TooltipText() { return menu_->tooltipText.Get()->text; }

    PlayfabManager* facade_ = nullptr;
    MainMenuManager* menu_ = nullptr;
    // Filled by the openUrl hook, so a test can see which address the game asked for without
    // opening it.
    std::vector<std::string> openedUrls_;
};

// Screens other branches build: a missing one is a logged error and the menu stays usable.
TEST_F(MainMenuTest, EachButtonLeavesForItsScreenOrSaysItIsMissing) {
    OpenMenu(StoppedService());
    const std::pair<const char*, const char*> buttons[] = {
        {"Interface/Buttons/Play", MainMenuManager::kLevelSelectScene},
        {"Interface/Buttons/Skins", MainMenuManager::kSkinSelectionScene},
        {"Interface/Buttons/Powerups", MainMenuManager::kPowerupShopScene},
        {"Interface/Buttons/Trophy Trail", MainMenuManager::kProgressTrailScene},
    };
    for (const auto& [button, target] : buttons) {
        SCOPED_TRACE(target);
        // A new capture for each button, so the single error expected below belongs to this tap
        // alone.
        LogCapture log;
        Tap(button);
        // The expected outcome follows from whether the scene can be resolved, so the test holds
        // both before and after a screen is added.
        if (engine::SceneManager::ResolveScene(target)) {
            ASSERT_TRUE(ReachScene(target));
            VelmorLib::Transitions::Transition::Goto(InitialLoader::kMainMenuScene);
            ASSERT_TRUE(ReachScene(InitialLoader::kMainMenuScene));
            // The earlier menu went with its scene, and menu_ would point to a destroyed object.
            menu_ = engine::FindObjectOfType<MainMenuManager>();
        } else {
            engine().StepFrames(30);
            EXPECT_TRUE(InScene(InitialLoader::kMainMenuScene));
            // The menu must not keep a target it never left for: the next turn of the loop taps
            // another button in this same menu.
            EXPECT_TRUE(menu_->sceneLeftFor().empty());
            const auto errors = log.Texts(engine::LogLevel::Error);
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find(target), std::string::npos) << errors[0];
        }
    }
}

TEST_F(MainMenuTest, TheFreeTrophyPrizeIsPaidAndStampedOnDiskAtOnceThenWaitsHalfAnHour) {
    OpenMenu(StoppedService());
    ASSERT_TRUE(Active("Interface/Free Trophies")) << "a fresh save has never collected it";
    const int before = LiveSave()->currency;
    Tap("Interface/Free Trophies");
    auto* popup = dynamic_cast<MultiplyPrizePopup*>(WaitForPopup(std::string(MultiplyPrizePopup::kAddress)));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->labelText.Get()->text, "Prêmio: 50 <sprite=3>");
    EXPECT_EQ(popup->totalText.Get()->text, "Com o vídeo: 200 <sprite=3>");
    // No video here: the player takes the base prize.
    TapIn(popup, "Panel/Deny");
    // No frame is stepped between seeing the payment and reading the file below, so the save has
    // to be written together with the payment and not some frames later.
    ASSERT_TRUE(StepUntil([&] { return LiveSave()->currency == before + 50; }));

    // On disk before the count-up has ended: quitting now neither loses nor repeats the prize.
    auto onDisk = SaveSystem::ReadFile(SaveSystem::SavePath());
    ASSERT_TRUE(onDisk) << onDisk.error();
    EXPECT_EQ(onDisk.value()->currency, before + 50);
    // The stamp is the test's clock in ticks, written as decimal text. The default "0" would come
    // back if no stamp had been saved.
    EXPECT_EQ(dynamic_cast<KorvexSave&>(*onDisk.value()).GetData("free_trophy_timestamp", "0"),
              std::to_string(VelmorLib::Playfab::ToTicks(now_)));
    EXPECT_LT(menu_->shownCoins(), before + 50) << "the balance counts up";
    // 50 trophies count up over 50/60 s.
    int frames = 0;
    // The limit of 200 frames ends the loop if the count never arrives; the check after it then
    // fails instead of the test hanging.
    while (menu_->shownCoins() != before + 50 && frames < 200) {
        engine().StepFrames(1);
        ++frames;
    }
    // At 60 frames a second, 50/60 s is 50 frames, one trophy each. The slack of 3 allows for
    // where in the count the loop began.
    EXPECT_NEAR(frames, 50, 3);
    // One more frame lets the label catch up with the final number.
    engine().StepFrames(1);
    EXPECT_EQ(menu_->coinText.Get()->text, "Troféus: " + std::to_string(before + 50));

    engine().StepFrames(2);
    EXPECT_FALSE(Active("Interface/Free Trophies"));
    // Here the clock moves and the frames hardly do: after 29 minutes the prize is still hidden,
    // and 29 + 1 = 30 shows it exactly at the limit. The single frame after each move lets the
    // menu look at the clock again.
    now_ += std::chrono::minutes(29);
    engine().StepFrames(1);
    EXPECT_FALSE(Active("Interface/Free Trophies"));
    now_ += std::chrono::minutes(1);
    engine().StepFrames(1);
    EXPECT_TRUE(Active("Interface/Free Trophies"));
}

TEST_F(MainMenuTest, TheDailyChallengeLogsInOnFirstUseAndSendsTheAppearance) {
    LogCapture log;
    OpenMenu("");
    ASSERT_TRUE(facade_->loggedPlayerId.empty()) << "the menu logs in only when asked";
    EXPECT_TRUE(menu_->challengeButton.Get()->interactable);
    EXPECT_TRUE(Active("Interface/Buttons/Daily Challenge/Time"));
    EXPECT_FALSE(Active("Interface/Buttons/Daily Challenge/Offline"));
    // Changed after the menu opened, so the value found on the service must come from the save as
    // it stands at the tap.
    LiveSave()->SetData("head_skin_equipped", "llama_head");
    Tap("Interface/Buttons/Daily Challenge");
    ASSERT_TRUE(
        StepUntil([&] { return !facade_->loggedPlayerId.empty() && facade_->dailyChallengeVersionKnown; }));
    ASSERT_TRUE(StepUntil([&] { return facade_->GetTodayLeaderboardEntriesFirst() != nullptr; }));
    EXPECT_EQ(facade_->loggedPlayerDisplayName, "Ana");

    using Read = std::optional<VelmorLib::Playfab::GetUserDataResult>;
    // Shared between the test and the routine: a failed ASSERT can leave the test while the
    // routine is still to write its result.
    auto mine = std::make_shared<Read>();
    // The lambda captures nothing and takes all it needs as parameters. A coroutine keeps its
    // parameters in its own frame, while captures would be gone with the temporary lambda once
    // this statement ends, before the reply comes.
    engine::RoutineHandle read = facade_->StartRoutine(
        [](PlayfabManager* f, std::shared_ptr<Read> into, std::vector<std::string> keys) -> engine::Routine {
            *into = co_await f->GetUserData(f->loggedPlayerId, std::move(keys));
        }(facade_, mine, {"head_skin_equipped"}));
    ASSERT_TRUE(StepUntil([&] { return !read.IsRunning(); }));
    // The pointer is set from the start; it is the optional inside that stays empty if the read
    // gave no result.
    ASSERT_TRUE(mine->has_value());
    ASSERT_EQ((*mine)->data.count("head_skin_equipped"), 1u);
    EXPECT_EQ((*mine)->data.at("head_skin_equipped").value, "llama_head");
    EXPECT_EQ((*mine)->data.at("head_skin_equipped").permission,
              VelmorLib::Playfab::UserDataPermission::Public)
        << "other players' clients read it";

    if (engine::SceneManager::ResolveScene(MainMenuManager::kLeaderboardScene)) {
        EXPECT_TRUE(ReachScene(MainMenuManager::kLeaderboardScene));
    } else {
        ASSERT_TRUE(StepUntil([&] { return !log.Texts(engine::LogLevel::Error).empty(); }));
        // The capture began before the menu opened and may hold earlier errors, so the latest one
        // is examined.
        EXPECT_NE(log.Texts(engine::LogLevel::Error).back().find(MainMenuManager::kLeaderboardScene),
                  std::string::npos);
        EXPECT_TRUE(InScene(InitialLoader::kMainMenuScene));
    }
}

TEST_F(MainMenuTest, ANicknameTheServiceWouldRefuseIsNotSent) {
    OpenMenu("", "  <b>Ana</b>");
    Tap("Interface/Buttons/Daily Challenge");
    // The entries arriving shows that a refused nickname stops neither the login nor the
    // challenge.
    ASSERT_TRUE(StepUntil([&] { return facade_->GetTodayLeaderboardEntriesFirst() != nullptr; }));
    // Compared without the leading spaces, the form the name would have if it were merely trimmed
    // and then sent.
    EXPECT_NE(facade_->loggedPlayerDisplayName, "<b>Ana</b>");
    EXPECT_EQ(facade_->lastNicknameChanged, VelmorLib::Playfab::kTickZero) << "no change was asked";
}

TEST_F(MainMenuTest, WithTheServiceDownTheChallengeSaysSoAndTheMenuGoesOn) {
    OpenMenu(StoppedService());
    Tap("Interface/Buttons/Daily Challenge");
    ASSERT_TRUE(StepUntil([&] { return Active("Interface/Tooltip"); }));
    EXPECT_NE(TooltipText().find("indisponível"), std::string::npos) << TooltipText();
    EXPECT_TRUE(InScene(InitialLoader::kMainMenuScene));
    // The failed attempt leaves no player id behind, so the menu does not count as logged in.
    EXPECT_TRUE(facade_->loggedPlayerId.empty());

    // The rest of the menu still works offline.
    ASSERT_TRUE(StepUntil([] { return VelmorLib::Popup::PopupManager::Instance()->loadedPopups().empty(); }))
        << "the loading popup goes";
    const int before = LiveSave()->currency;
    Tap("Interface/Free Trophies");
    TapIn(WaitForPopup(std::string(MultiplyPrizePopup::kAddress)), "Panel/Deny");
    // The base prize is paid with nobody logged in.
    EXPECT_TRUE(StepUntil([&] { return LiveSave()->currency == before + 50; }));
}

TEST_F(MainMenuTest, WithoutANetworkTheChallengeIsCoveredAndATapExplainsWhy) {
    OpenMenu("");
    // The service would answer in this test; the loss is simulated at the advert manager alone, so
    // it is the menu that holds the request back.
    VelmorLib::Ads::MobileAdManager::Instance()->simulateInternetLoss = true;
    // The menu needs a frame to notice the loss and swap the time for the cover.
    engine().StepFrames(1);
    EXPECT_FALSE(menu_->challengeButton.Get()->interactable);
    EXPECT_TRUE(Active("Interface/Buttons/Daily Challenge/Offline"));
    EXPECT_FALSE(Active("Interface/Buttons/Daily Challenge/Time"));
    // The tap goes to the cover, because the button itself no longer takes part.
    Tap("Interface/Buttons/Daily Challenge/Offline");
    engine().StepFrames(1);
    ASSERT_TRUE(Active("Interface/Tooltip"));
    EXPECT_NE(TooltipText().find("internet"), std::string::npos);
    EXPECT_TRUE(facade_->loggedPlayerId.empty()) << "nothing was sent";
    // At 60 frames a second, 61 frames is just past the tooltip's second.
    engine().StepFrames(61);
    EXPECT_FALSE(Active("Interface/Tooltip")) << "the tooltip lasts a second";
}

// A player past ten minutes is asked once per process; a yes leads to the store and is not asked
// again, a no to the feedback form.
TEST_F(MainMenuTest, TheEnjoymentQuestionComesAfterTenMinutesOncePerProcess) {
    struct Case {
        float timePlayed;
        const char* tap;
        bool asked;
        bool storeOpened;
    };
    // 600 s is exactly ten minutes and does not ask; 601 does. Both answers use 601, so they
    // differ in the tap alone.
    for (const Case& c : {Case{600, nullptr, false, false}, Case{601, "Panel/No", true, false},
                          Case{601, "Panel/Yes", true, true}}) {
        SCOPED_TRACE(std::to_string(c.timePlayed) + (c.tap ? c.tap : ""));
        // Clears the lasting mark; ratingOpenedInSession, reset below, is the one for the process.
        // Both must go, or an earlier case would silence the next.
        engine::Preferences::Get().DeleteKey(MainMenuManager::kRatingOpenedKey);
        FinishTutorials();
        // The game starts in the first case only, while facade_ is still null. Later cases run in
        // the same process, which is why its mark is reset by hand.
        if (!facade_) {
            facade_ = &MakeFacade(StoppedService());
            StartGame();
            ASSERT_TRUE(ReachScene(InitialLoader::kMainMenuScene));
        }
        facade_->ratingOpenedInSession = false;
        LiveSave()->timePlayed = c.timePlayed;
        openedUrls_.clear();
        facade_->openUrl = [this](const std::string& url) { openedUrls_.push_back(url); };
        // The question comes as the menu opens, so the menu is opened again once the time, the
        // marks and the hook are set.
        VelmorLib::Transitions::Transition::Goto(InitialLoader::kMainMenuScene);
        ASSERT_TRUE(ReachScene(InitialLoader::kMainMenuScene));
        VelmorLib::Popup::PopupWindow* question = c.asked ? WaitForPopup("MessageYesNo") : nullptr;
        if (!c.asked) {
            // A popup that must not come cannot be waited for, so a second of frames passes before
            // looking.
            engine().StepFrames(60);
            EXPECT_EQ(Shown("MessageYesNo"), nullptr);
            continue;
        }
        ASSERT_NE(question, nullptr);
        TapIn(question, c.tap);
        if (c.storeOpened) {
            ASSERT_TRUE(StepUntil([&] { return !openedUrls_.empty(); }));
            // rfind with start position 0 can match only at the beginning, so this tests for a
            // prefix.
            EXPECT_EQ(openedUrls_.front().rfind("market://details?id=", 0), 0u);
            EXPECT_EQ(engine::Preferences::Get().GetInt(MainMenuManager::kRatingOpenedKey), 1);
        } else {
            VelmorLib::Popup::PopupWindow* form = WaitForPopup("FastFeedbackPopup");
            ASSERT_NE(form, nullptr);
            // A no leaves the lasting mark at 0, so on the return below it is the mark for the
            // process that holds the question back.
            EXPECT_EQ(engine::Preferences::Get().GetInt(MainMenuManager::kRatingOpenedKey), 0);
            // The player leaves the form without writing.
            form->ClosePopup();
        }
        // Back to the menu in the same process: not asked again.
        VelmorLib::Transitions::Transition::Goto(InitialLoader::kMainMenuScene);
        ASSERT_TRUE(ReachScene(InitialLoader::kMainMenuScene));
        engine().StepFrames(60);
        EXPECT_EQ(Shown("MessageYesNo"), nullptr);
    }
}

TEST_F(MainMenuTest, APlayerWithoutANicknameIsAskedForOneAndTheSettingsOpen) {
    // An empty DisplayName counts as having no nickname.
    OpenMenu(StoppedService(), "");
    VelmorLib::Popup::PopupWindow* nickname = WaitForPopup("Nickname Popup");
    ASSERT_NE(nickname, nullptr);
    nickname->ClosePopup();
    // Waits for the closed popup to leave the manager's list, so that the next tap meets the menu
    // with nothing over it.
    ASSERT_TRUE(StepUntil([] { return VelmorLib::Popup::PopupManager::Instance()->loadedPopups().empty(); }));
    Tap("Interface/Settings");
    EXPECT_NE(WaitForPopup("Settings Popup"), nullptr);
}

}  // namespace
}  // namespace korvex::test
