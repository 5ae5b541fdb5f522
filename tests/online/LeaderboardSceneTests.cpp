// The daily board screen as the game loads it, filled from the real service on loopback.
#include <algorithm>
#include <fstream>
#include <memory>

#include "GameRegistration.h"
#include "engine/content/SceneManager.h"
#include "engine/platform/DataFolder.h"
#include "levelplay/LeaderboardEntryUI.h"
#include "levelplay/LeaderboardManager.h"
#include "online/AnalyticsManager.h"
#include "online/OnlineFixture.h"
#include "persistence/save/KorvexSave.h"
#include "persistence/save/SaveGameManager.h"
#include "persistence/save/SaveSystem.h"
#include "persistence/settings/KorvexSettings.h"
#include "persistence/settings/NormalLevelSO.h"
#include "race/Game.h"
#include "race/LevelHandOver.h"

namespace korvex::test {
namespace {

using backend::test::SubmitChallenge;

class LeaderboardSceneTest : public OnlineTest {
protected:
    // The hand-over values are static and outlive a test, so a replay or challenge left by an
    // earlier one is cleared before a scene can read it.
    LeaderboardSceneTest() {
        EXPECT_TRUE(InitEngineModules().ok());
        LevelHandOver::SpectatorMode() = false;
        LevelHandOver::Challenge() = false;
        LevelHandOver::SpectatedPlayerID().clear();
    }
    ~LeaderboardSceneTest() override { LevelHandOver::SpectatorMode() = LevelHandOver::Challenge() = false; }

    /// Loads the screen by its name and steps it until its start-up has ended.
    LeaderboardManager& OpenBoard() {
        auto load = scenes_.LoadSceneAsync("Leaderboard");
        scenes_.WaitForLoads();
        EXPECT_TRUE(StepUntil([&] { return load->isDone; }));
        EXPECT_TRUE(load->error.empty()) << load->error;
        auto* screen = engine::FindObjectOfType<LeaderboardManager>();
        // ASSERT needs a function that returns void, so this helper has to use EXPECT, which does
        // not end the test.
        EXPECT_NE(screen, nullptr);
        EXPECT_TRUE(StepUntil([&] { return screen && screen->ready; })) << "the board never came up";
        return *screen;
    }

    // A row whose object is gone yields null and is skipped, so the list can be shorter than
    // shownRows and its indices need not match.
    static std::vector<std::string> Names(const LeaderboardManager& screen) {
        std::vector<std::string> names;
        for (const auto& row : screen.shownRows())
            if (const LeaderboardEntryUI* ui = row.Get()) names.push_back(ui->playerName);
        return names;
    }

    // Built on the engine of the base fixture; as a member of the derived class it is destroyed
    // before that base.
    engine::SceneManager scenes_{engine()};
};

TEST_F(LeaderboardSceneTest, TheBoardFillsFromTheServiceAndWatchingARowLoadsItsReplay) {
    struct Rival {
        const char* id;
        const char* name;
        double seconds;
    };
    // Slowest first, so the order shown is the service's, not the order of submission.
    const Rival rivals[] = {{"rival-c", "Caio", 61.5}, {"rival-a", "Duda", 48.25}, {"rival-b", "Bia", 52.0}};
    for (const Rival& rival : rivals) {
        // This signs the rival in at the service alone; the facade stays free for the player who
        // logs in below.
        backend::test::Player player = service().Login(rival.id);
        ASSERT_EQ(service().Put("/v1/me/display-name", {{"displayName", rival.name}}, player.ticket).status,
                  200);
        ASSERT_EQ(SubmitChallenge(service(), player, rival.seconds).status, 200);
    }
    backend::test::Player me = Login("board-screen-me");
    // 55.0 falls between Bia's 52.0 and Caio's 61.5, which makes the player third of four.
    ASSERT_EQ(SubmitChallenge(service(), me, 55.0).status, 200);

    LeaderboardManager& screen = OpenBoard();
    EXPECT_TRUE(screen.AllLeaderboardsFetched());
    ASSERT_NE(screen.dailyLevel, nullptr);
    EXPECT_EQ(screen.dailyLevel->levelId, facade().dailyChallengeId);
    ASSERT_TRUE(screen.playButton);
    EXPECT_TRUE(screen.playButton->interactable);

    // Today's tab from the top: every run once, fastest first, each with its time.
    EXPECT_FALSE(screen.showingYesterday);
    EXPECT_FALSE(screen.showingAroundMe);
    const std::vector<std::string> top = Names(screen);
    // Index 2 is the player, who has set no display name; that row is checked by isPlayer instead.
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(top[0], "Duda");
    EXPECT_EQ(top[1], "Bia");
    EXPECT_EQ(top[3], "Caio");
    const LeaderboardEntryUI* leader = screen.shownRows()[0].Get();
    EXPECT_EQ(leader->rankText->text, "1st");
    // Minutes, seconds and hundredths: 48.25 s is 0 minutes, 48 seconds and 25 hundredths.
    EXPECT_EQ(leader->timeText->text, "00:48:25");
    EXPECT_EQ(leader->leaderboardVersion, facade().dailyChallengeVersion);
    EXPECT_TRUE(screen.shownRows()[2].Get()->isPlayer);
    EXPECT_EQ(screen.meEntryUI->rankText->text, "3rd");
    EXPECT_EQ(screen.meEntryUI->timeText->text, "00:55:00");
    // The button's visibility is brought up to date by a frame, so one has to pass before it is
    // read.
    Frame();
    EXPECT_TRUE(screen.findMeButton->gameObject().activeSelf());

    // Around the player: the leader's card is pinned instead of the player's.
    screen.SnapToMe();
    EXPECT_TRUE(screen.showingAroundMe);
    EXPECT_TRUE(screen.firstEntryUI->gameObject().activeSelf());
    EXPECT_FALSE(screen.meEntryUI->gameObject().activeSelf());
    EXPECT_EQ(screen.firstEntryUI->playerName, "Duda");
    // With the player's own surroundings on show the button has nothing left to do, and the next
    // frame hides it.
    Frame();
    EXPECT_FALSE(screen.findMeButton->gameObject().activeSelf());

    // Watching Bia's run hands the replay over and leaves for today's level.
    LeaderboardEntryUI* bia = nullptr;
    // The search comes after the snap, so it runs over the rows now shown and not over those of
    // the top view.
    for (const auto& row : screen.shownRows())
        if (row.Get() && row.Get()->playerName == "Bia") bia = row.Get();
    ASSERT_NE(bia, nullptr);
    ASSERT_TRUE(bia->replayButton->activeSelf());
    // Copied out of the row, which belongs to the scene that PlaySpectator leaves.
    const std::string biaId = bia->playfabId;
    bia->PlaySpectator();
    EXPECT_TRUE(LevelHandOver::SpectatorMode());
    EXPECT_TRUE(LevelHandOver::Challenge());
    EXPECT_EQ(LevelHandOver::SpectatedPlayerID(), biaId);
    // The replay is tied to the board it was recorded for, so the version travels along with the
    // player id.
    EXPECT_EQ(LevelHandOver::SpectatedLeaderboardVersion(), facade().dailyChallengeVersion);
    // A load may begin only on a later frame, so waiting for loads is repeated inside the
    // condition and not done once before it.
    ASSERT_TRUE(StepUntil([&] {
        scenes_.WaitForLoads();
        return Game::ST().Get() != nullptr;
    })) << "still on "
        << scenes_.ActiveSceneName();
    // Finding no board any more shows that the level replaced the scene and was not added beside
    // it.
    EXPECT_EQ(engine::FindObjectOfType<LeaderboardManager>(), nullptr);
}

TEST_F(LeaderboardSceneTest, YesterdaysRowsBelongToYesterdaysBoardAndAnUnrankedPlayerFallsBackToTheTop) {
    backend::test::Player rival = service().Login("yesterday-rival");
    ASSERT_EQ(SubmitChallenge(service(), rival, 50.0).status, 200);
    // The run above was submitted before this, so it now lies on yesterday's board and today's is
    // empty. The facade logs in afterwards and meets the new day from the start.
    ASSERT_EQ(service().AdvanceDay().status, 200);
    Login("board-screen-new");

    LeaderboardManager& screen = OpenBoard();
    EXPECT_TRUE(Names(screen).empty()) << "nobody ran today yet";
    EXPECT_EQ(screen.meEntryUI->rankText->text, "Unranked");
    EXPECT_EQ(screen.meEntryUI->timeText->text, "-");
    screen.SnapToMe();
    // Centring needs a row of the player's own; without one the view stays at the top.
    EXPECT_FALSE(screen.showingAroundMe) << "no row of the player's to centre";

    screen.ShowYesterdayLeaderboard();
    EXPECT_EQ(screen.leaderboardDateLabel->text, "Ontem");
    ASSERT_EQ(screen.shownRows().size(), 1u);
    const LeaderboardEntryUI* row = screen.shownRows()[0].Get();
    // Yesterday's board is today's version minus one. Rows keep the version they came from, which
    // a replay request depends on.
    EXPECT_EQ(row->leaderboardVersion, facade().dailyChallengeVersion - 1);
    Frame();
    // A replay needs its level, so the button may show only when yesterday's level is known. The
    // check holds in both cases.
    EXPECT_EQ(row->replayButton->activeSelf(), facade().yesterdayDailyChallenge != nullptr);
}

TEST_F(LeaderboardSceneTest, YesterdaysPrizeIsSavedOnceCollectedAndRegisteredOnce) {
    backend::test::Player me = Login("board-prize");
    // The run has to come before the day advances, or the player would have no place on the board
    // the prize is for.
    ASSERT_EQ(SubmitChallenge(service(), me, 50.0).status, 200);
    ASSERT_EQ(service().AdvanceDay().status, 200);

    LeaderboardManager& screen = OpenBoard();
    ASSERT_TRUE(StepUntil([&] { return OpenPopup("Daily Prize Popup") != nullptr; }));
    auto* saves = VelmorLib::Saving::SaveGameManager::Instance();
    ASSERT_NE(saves, nullptr);
    // Read before the click, so that the prize shows as a difference whatever the save started
    // with.
    const int32_t before = saves->saveGame->currency;
    OpenPopup("Daily Prize Popup")->YesClicked();
    // Collecting also tells the service, which takes some frames; the checks below wait until the
    // facade counts the prize as acquired.
    ASSERT_TRUE(StepUntil([&] { return facade().IsYesterdayPrizeAcquired(); }));
    const int32_t prize = KorvexSettings::GetDefaultSettings()->dailyPrizeChallenge;
    EXPECT_EQ(saves->saveGame->currency, before + prize);
    auto stored = VelmorLib::Saving::SaveSystem::ReadFile(engine::DataFolder() / "save.dat");
    ASSERT_TRUE(stored) << stored.error();
    EXPECT_EQ(stored.value()->currency, before + prize) << "the prize is on disk, not only in memory";
    // What is stored is the version of the board that paid, yesterday's, and not the version of
    // the day it was collected.
    EXPECT_EQ(facade().lastLeaderboardPrizeAcquired, facade().dailyChallengeVersion - 1);

    // Coming back the same day offers nothing more.
    Run(screen.OpenYesterdayPrize());
    // A second payment would make this before + 2 * prize.
    EXPECT_EQ(saves->saveGame->currency, before + prize);
}

TEST_F(LeaderboardSceneTest, AFailedRefreshThatIsCancelledSetsNoReadiness) {
    Login("board-offline");
    // The version and today's level are read while the service still runs. The failure that
    // follows is then a lost connection and not a board refused because its version is unknown.
    Batch([this] {
        std::vector<engine::Routine> data;
        data.push_back(facade().RetrieveLeaderboardChallenge());
        data.push_back(facade().GetDailyChallengeData());
        return data;
    }());
    ASSERT_TRUE(facade().dailyChallengeVersionKnown);
    service().Stop();

    // OpenBoard is not used here, because it waits for ready, while this test has to step in when
    // the failure popup appears.
    auto load = scenes_.LoadSceneAsync("Leaderboard");
    scenes_.WaitForLoads();
    ASSERT_TRUE(StepUntil([&] { return load->isDone; }));
    auto* screen = engine::FindObjectOfType<LeaderboardManager>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(StepUntil([&] { return OpenPopup("Connection Fail Popup") != nullptr; }));
    // One flag for each slice, today and yesterday, from the top and around the player. None may
    // be set by a request that failed.
    EXPECT_FALSE(screen->todayFirstFetched || screen->todayAroundFetched || screen->yesterdayFirstFetched ||
                 screen->yesterdayAroundFetched);
    OpenPopup("Connection Fail Popup")->NoClicked();
    // The refresh button comes back once the cancelled refresh has ended, so the flags are read in
    // their final state.
    ASSERT_TRUE(StepUntil([&] { return screen->refreshLeaderboardButton->interactable; }));
    EXPECT_FALSE(screen->AllLeaderboardsFetched()) << "a cancelled refresh is no refresh";
    Frame();
    EXPECT_FALSE(screen->findMeButton->gameObject().activeSelf());
}

TEST_F(LeaderboardSceneTest, PlayCountsDistinctDaysAndNeverStartsAReplay) {
    // The events read from analytics.jsonl at the end need this manager to be present.
    Spawn("Analytics").AddComponent<VelmorLib::Analytics::AnalyticsManager>();
    Login("board-play");
    LeaderboardManager& screen = OpenBoard();
    ASSERT_TRUE(screen.playButton->interactable);
    KorvexSave* save = screen.saveGame;
    ASSERT_NE(save, nullptr);
    // The facade's clock: 2030-03-10 12:00, later that day, the next day.
    const std::vector<std::pair<std::chrono::hours, const char*>> steps = {
        {std::chrono::hours(0), "1"}, {std::chrono::hours(6), "1"}, {std::chrono::hours(24), "2"}};
    // Each time is set from kFacadeNow and not added to the last: 12:00 counts day 1, 18:00 has
    // the same date and leaves the count at 1, and 12:00 on the next date raises it to 2.
    for (const auto& [later, days] : steps) {
        now_ = kFacadeNow + later;
        // Set again in every round, so that Next has a leftover replay to clear.
        LevelHandOver::SpectatorMode() = true;
        // The loop steps no frames, so a scene change begun by Next has not yet replaced the
        // screen when it is called again.
        screen.Next();
        EXPECT_EQ(save->GetData("distinctDaysPlayed", ""), days);
        // The time of the last play is stored as ticks in text form. It moves on the second play
        // too, although the day count does not.
        EXPECT_EQ(save->GetData("lastChallengePlayed", ""),
                  std::to_string(VelmorLib::Playfab::ToTicks(now_)));
        EXPECT_TRUE(LevelHandOver::Challenge());
        EXPECT_FALSE(LevelHandOver::SpectatorMode()) << "a replay watched before must not take over the race";
    }
    // One event a new day: the first play and the next day's.
    std::vector<std::string> counted;
    std::ifstream log(engine::DataFolder() / "analytics.jsonl");
    // The log holds one JSON object a line, and events with other names are passed over.
    for (std::string line; std::getline(log, line);) {
        auto event = nlohmann::json::parse(line, nullptr, false);
        if (event.value("name", "") == "distinct_challenge_access")
            counted.push_back(event["parameters"].value("distinct_days", ""));
    }
    // The play at 18:00 adds no third entry.
    EXPECT_EQ(counted, (std::vector<std::string>{"1", "2"}));
}

TEST_F(LeaderboardSceneTest, ATodaysLevelTheGameCannotLoadDisablesPlay) {
    // An id the settings lack, and one whose scene is not shipped.
    for (const char* level : {"no_such_level", "gelo_lago"}) {
        SCOPED_TRACE(level);
        // The minigame value is itself JSON held as text, hence the inner dump inside the request
        // body.
        ASSERT_EQ(service()
                      .Admin("PUT", "/v1/admin/title-data",
                             {{"data", {{"minigame", nlohmann::json{{"name", level}}.dump()}}}})
                      .status,
                  200);
        // An id the settings lack leaves the previous level in place, so a level already loaded
        // would keep the play button enabled and hide the case.
        facade().dailyChallenge = nullptr;
        Login(std::string("board-level-") + level);
        LeaderboardManager& screen = OpenBoard();
        EXPECT_FALSE(screen.playButton->interactable);
        // Called directly, past the disabled button, so Next has to refuse by itself.
        screen.Next();
        EXPECT_FALSE(LevelHandOver::Challenge()) << "nothing was handed over for a scene that cannot load";
    }
}

}  // namespace
}  // namespace korvex::test
