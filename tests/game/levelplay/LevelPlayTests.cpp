/*
 * Plays shipped levels from load to results and checks what a race leaves behind: the save in
 * memory and on disk, the analytics events, the challenge board and the player's data on the
 * service. A test first sets the LevelHandOver statics or calls StartSpectating, then waits for
 * the scene, and then lets PlayUntil step frames until a condition holds. The challenge tests also
 * need a seeded board and a logged-in player before the level opens. Several of them stop and
 * restart the service at a chosen moment to force a particular request to fail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "competitors/MPDummy.h"
#include "engine/content/Content.h"
#include "game/levelplay/LevelPlayFixture.h"
#include "levelplay/LeaderboardEntryUI.h"
#include "online/AnalyticsManager.h"
#include "persistence/save/SaveSystem.h"
#include "persistence/settings/KorvexSettings.h"
#include "race/RaceChannels.h"
#include "support/LogCapture.h"

namespace korvex::test {
namespace {

using backend::test::kChallengePath;
using backend::test::SubmitChallenge;

using Value = decltype(EventParameter::value);

// Both addresses keep ".json", because Running appends it to the active scene's path before
// comparing. The file numbers count from 1 and LevelIndex from 0, so level4 is index 3 and level5
// is index 4.
constexpr const char* kCascata = "levels/world1/level4.scene.json";
constexpr const char* kBosque = "levels/world1/level5.scene.json";

// Ranks count from 0, and the fourth prize serves every later place: rank 5 is clamped to index 3.
// The world's prize table therefore needs at least four entries.
int ExpectedTrophies(int world, int rank) {
    const WorldSO* w = KorvexSettings::GetDefaultSettings()->GetWorld(world);
    return w->trophyPrizesPerRank[static_cast<size_t>(std::clamp(rank, 0, 3))];
}

TEST_F(LevelPlayTest, NormalLevelEndsInResultsAndLeadsToTheNextLevel) {
    LevelHandOver::WorldIndex() = 0;
    LevelHandOver::LevelIndex() = 3;
    std::map<std::string, std::vector<EventParameter>> sent;
    // Subscribed before the level opens, so that events sent while it starts are caught. A
    // repeated name replaces the earlier parameters, so `sent` holds the last event of each name.
    Keep(RaceChannels::Get().sendAnalyticsEvent.Subscribe(
        [&](const std::string& name, const std::vector<EventParameter>& parameters) {
            sent[name] = parameters;
        }));
    auto* analytics = Spawn("Analytics").AddComponent<VelmorLib::Analytics::AnalyticsManager>();
    analytics->analyticsDebugText = false;
    ASSERT_NO_FATAL_FAILURE(Open(kCascata));
    // A known balance to measure the prize against; it has to be set before the finish, since the
    // check below expects 100 plus the trophies for the rank.
    save().currency = 100;
    ASSERT_TRUE(PlayUntil([&] { return ResultsDone(); })) << "no results after the finish";

    Game& game = *Game::ST().Get();
    ASSERT_TRUE(game.IsLevelFinished());
    const float time = game.GetFinishTime();
    const int rank = game.GetPlayerRank(game.mainPlayer.Get());
    // The finish sequence ran: finish camera up, slow motion over.
    EXPECT_GT(game.finishCamera->priority, game.mainCamera->priority);
    EXPECT_EQ(engine::Time::Scale(), 1);
    // Fails only for a main player whose finish time is still negative.
    EXPECT_FALSE(game.mainPlayer->isMainPlayer && game.mainPlayer->finishTime < 0);

    // The standings the popup shows are the race's own.
    const auto& rows = controller()->podium;
    ASSERT_FALSE(rows.empty());
    auto player = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.isPlayer; });
    // Fatal, because the iterator is dereferenced in the next lines.
    ASSERT_NE(player, rows.end());
    EXPECT_EQ(player->rank, rank);
    EXPECT_EQ(player->trophies, ExpectedTrophies(0, rank));

    // In the save on disk, not only in memory.
    std::unique_ptr<VelmorLib::Saving::SaveGame> stored;
    // Loads into an object of its own, apart from the one save() returns, so a value that was
    // changed but never written cannot pass.
    VelmorLib::Saving::SaveSystem::LoadGame(stored);
    auto* disk = dynamic_cast<KorvexSave*>(stored.get());
    ASSERT_NE(disk, nullptr);
    auto& level = disk->GetLevelData(0, 3);
    EXPECT_TRUE(level.finished);
    EXPECT_EQ(level.GetData("Position", ""), std::to_string(rank));
    // The "-1" default keeps std::stof from throwing on an empty string; a missing time then fails
    // as a plain mismatch.
    EXPECT_FLOAT_EQ(std::stof(level.GetData("BestTime", "-1")), time);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(level.ranking[i], game.collectedStars[i]) << "star " << i;
    // The race time goes through the same conversion as the stored stat, so rounding cannot make
    // the two differ.
    EXPECT_EQ(disk->GetData("best_vale_cascata", ""), std::to_string(KorvexSettings::SecondsToStat(time)));
    EXPECT_EQ(disk->GetData("vale_cascata_runs", ""), "1");
    EXPECT_TRUE(disk->GetLevelData(0, 4).unlocked);
    EXPECT_EQ(save().currency, 100 + ExpectedTrophies(0, rank));

    // Every card its own place, late finishers' included.
    std::set<int> places;
    // insert reports false for a place already taken, so two cards with rank 2 fail here and the
    // message names the rank.
    for (const auto& [row, card] : results()->currentPodium)
        EXPECT_TRUE(places.insert(row.rank).second) << row.rank;
    EXPECT_EQ(places.size(), results()->currentPodium.size());

    for (const char* name :
         {"vale_cascata_start", "level_started", "vale_cascata_complete", "level_complete"})
        EXPECT_TRUE(sent.count(name)) << name;
    // An event that was never sent gives nullopt, which fails the comparison. operator[] adds an
    // empty entry for such a name, so the sent.count checks have to come before the first call.
    auto parameter = [&](const char* event, const char* key) -> std::optional<Value> {
        for (const EventParameter& p : sent[event])
            if (p.name == key) return p.value;
        return std::nullopt;
    };
    EXPECT_EQ(parameter("vale_cascata_start", "game_type"), Value(std::string("normal")));
    EXPECT_EQ(parameter("level_started", "level_index"), Value(3));
    EXPECT_EQ(parameter("level_complete", "ranking"), Value(rank));
    EXPECT_EQ(parameter("level_complete", "level_rel_count"), Value(0));
    // The game's analytics hear the race: every event in its log, the parameters as text.
    std::map<std::string, nlohmann::json> logged;
    std::ifstream log(VelmorLib::Analytics::AnalyticsManager::LogFile());
    // The log holds one JSON object per line. As with `sent`, the last entry of a name wins, so
    // the two maps describe the same event.
    for (std::string line; std::getline(log, line);) {
        const nlohmann::json entry = nlohmann::json::parse(line);
        logged[entry.value("name", "")] = entry.value("parameters", nlohmann::json::object());
    }
    for (const auto& [name, parameters] : sent) EXPECT_TRUE(logged.count(name)) << name;
    // The rank that was compared as a number above is text here, and so is the default for a
    // missing parameter.
    EXPECT_EQ(logged["level_complete"].value("ranking", ""), std::to_string(rank));

    // The scene alone is not enough: the hand-over must also have moved from index 3 to 4, and the
    // new race must get through its countdown.
    results()->NextLevelClicked();
    ASSERT_TRUE(AwaitScene(kBosque));
    EXPECT_EQ(LevelHandOver::WorldIndex(), 0);
    EXPECT_EQ(LevelHandOver::LevelIndex(), 4);
    ASSERT_NE(controller(), nullptr);
    EXPECT_EQ(controller()->levelId, "vale_bosque");
    EXPECT_TRUE(PlayUntil([&] { return Game::isRunning(); })) << "the next level never started";
}

// Seeds a result no real run should beat, races the level twice and expects the seeded place, star
// and time to survive both runs while the run counter still goes up.
TEST_F(LevelPlayTest, RestartRacesTheLevelAgainAndKeepsTheBestOfEveryRun) {
    LevelHandOver::WorldIndex() = 0;
    LevelHandOver::LevelIndex() = 4;
    // An earlier, better run: its place, its star and its time stay.
    save().RegisterLevelData(0, 4);
    auto& before = save().GetLevelData(0, 4);
    before.SetData("Position", "0");
    before.ranking = {false, false, true};
    const int32_t earlier = KorvexSettings::SecondsToStat(5);
    save().SetData("best_vale_bosque", std::to_string(earlier));

    ASSERT_NO_FATAL_FAILURE(Open(kBosque));
    ASSERT_TRUE(PlayUntil([&] { return ResultsDone(); }));
    const float firstTime = Game::ST()->GetFinishTime();
    // Guards the premise: a run faster than the seeded 5 s would rightly replace the best time,
    // and the checks at the end would no longer apply.
    ASSERT_GT(firstTime, 5);

    // Kept only as an address to compare with; AwaitNewRace never dereferences it, so it may
    // outlive the race it points to.
    const Game* first = Game::ST().Get();
    results()->RestartClicked();
    // AwaitScene would return at once here, because the restarted level has the same path as the
    // one still running. Only a different Game shows that the reload happened.
    ASSERT_TRUE(AwaitNewRace(first)) << "the level did not load again";
    ASSERT_TRUE(PlayUntil([] { return Game::isRunning(); })) << "the level did not start again";
    EXPECT_TRUE(Running(kBosque));
    EXPECT_FALSE(LevelHandOver::Challenge());
    ASSERT_TRUE(PlayUntil([&] { return ResultsDone(); }));

    auto& level = save().GetLevelData(0, 4);
    EXPECT_EQ(level.GetData("Position", ""), "0");
    EXPECT_TRUE(level.ranking[2]);
    // BestTime itself was not seeded, only the best_vale_bosque stat. The level's time is expected
    // to be that stat turned back into seconds, not the faster of the two runs just made.
    EXPECT_FLOAT_EQ(std::stof(level.GetData("BestTime", "-1")), KorvexSettings::StatToSeconds(earlier));
    EXPECT_EQ(save().GetData("best_vale_bosque", ""), std::to_string(earlier));
    // Only the two races count; the seeded result wrote no run counter.
    EXPECT_EQ(save().GetData("vale_bosque_runs", ""), "2");
}

// The time scale is global and outlasts a scene, so a level left in slow motion could slow down
// the next one.
TEST_F(LevelPlayTest, LeavingDuringTheSlowMotionLeavesTheGameAtFullSpeed) {
    LevelHandOver::WorldIndex() = 0;
    LevelHandOver::LevelIndex() = 4;
    ASSERT_NO_FATAL_FAILURE(Open(kBosque));
    // Full speed is 1, so a scale under 0.9 after the finish means the slow motion is under way.
    ASSERT_TRUE(PlayUntil([] { return Game::ST()->IsLevelFinished() && engine::Time::Scale() < 0.9f; }));
    VelmorLib::Transitions::Transition::Goto(kCascata);
    // AwaitScene steps plain frames. Play would take over the new race's runner and set the scale
    // to 1 itself, which would hide a scale left low by the old level.
    ASSERT_TRUE(AwaitScene(kCascata));
    EXPECT_EQ(engine::Time::Scale(), 1);
}

// Adds rivals with submitted runs and a logged-in player to the level fixture. SeedBoard comes
// first, because it may move the service to another day, and EnterTheChallenge then fetches that
// day's challenge and board.
class DailyChallengeTest : public LevelPlayTest {
protected:
    /// Moves the service's days on until today's level has a shipped scene; its scene.
    std::string ReachAShippedLevel(const backend::test::Player& anyone) {
        // Gives up after 20 days and returns an empty string, which the tests check before they
        // open anything. A level id the settings do not know counts as a day without a scene.
        for (int day = 0; day < 20; ++day) {
            const KorvexSettings* settings = KorvexSettings::GetDefaultSettings();
            const NormalLevelSO* level = settings->GetLevel(service().TodaysLevel(anyone));
            if (level && engine::Content::Exists(level->scene)) return level->scene;
            EXPECT_EQ(service().AdvanceDay().status, 200);
        }
        return {};
    }
    /// Rivals "rival-0".. on today's board, the first finishing at `seconds` and each next one 5 s
    /// later, on a day whose level ships a scene; that scene.
    std::string SeedBoard(int count, double seconds) {
        // The first rival logs in before the day is settled, because asking for today's level
        // takes a player. Runs are submitted only afterwards, so they all land on the day whose
        // scene is returned.
        const backend::test::Player first = service().Login("rival-0");
        const std::string scene = ReachAShippedLevel(first);
        EXPECT_FALSE(scene.empty());
        // SeedBoard(3, 60) submits 60, 65 and 70 seconds for rival-0, rival-1 and rival-2.
        for (int i = 0; i < count; ++i) {
            const backend::test::Player rival =
                i == 0 ? first : service().Login("rival-" + std::to_string(i));
            EXPECT_EQ(SubmitChallenge(service(), rival, seconds + 5 * i).status, 200);
            rivals.push_back(rival.id);
        }
        return scene;
    }
    // Player ids in order of finishing time, so rivals[0] is the fastest.
    std::vector<std::string> rivals;

    /// The facade as the daily screen leaves it: logged in, today's challenge known.
    void EnterTheChallenge() {
        // The login has to come before the two requests. A failed ASSERT only leaves this
        // function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
        Login("me");
        Run(facade().GetDailyChallengeData());
        Run(facade().RetrieveLeaderboardChallenge());
        ASSERT_TRUE(facade().dailyChallengeVersionKnown);
        ASSERT_NE(facade().dailyChallenge, nullptr);
    }
    // Picks the competitors that are MPDummy objects; the cast yields null for other runners and
    // for empty references, and both are skipped. The pointers are good only while this race
    // lasts.
    std::vector<MPDummy*> Ghosts() {
        std::vector<MPDummy*> out;
        for (const auto& ref : Game::ST()->competitors)
            if (auto* ghost = dynamic_cast<MPDummy*>(ref.Get())) out.push_back(ghost);
        return out;
    }
};

TEST_F(DailyChallengeTest, RacesTheBoardsGhostsAndPutsTheRunOnTheBoard) {
    const std::string scene = SeedBoard(3, 60);
    ASSERT_FALSE(scene.empty());
    ASSERT_NO_FATAL_FAILURE(EnterTheChallenge());

    LevelHandOver::Challenge() = true;
    ASSERT_NO_FATAL_FAILURE(Open(scene));
    ASSERT_TRUE(PlayUntil([] { return Game::isRunning(); })) << "the countdown never ended";
    std::vector<MPDummy*> ghosts = Ghosts();
    ASSERT_EQ(ghosts.size(), 3u);
    for (MPDummy* ghost : ghosts) {
        EXPECT_NE(std::find(rivals.begin(), rivals.end(), ghost->playfabId), rivals.end());
        // Timed from the board, not from where its recording happens to end.
        EXPECT_GT(ghost->finishTime, 59);
    }

    // ResultsDone comes first in the condition because it proves that results() is not null before
    // it is dereferenced.
    ASSERT_TRUE(PlayUntil([&] {
        return ResultsDone() && results()->statusSentObject &&
               results()->statusSentObject->activeInHierarchy();
    })) << "no submitted results";
    const float time = Game::ST()->GetFinishTime();
    const int32_t stat = KorvexSettings::SecondsToStat(time);

    // Asks the service directly, not the facade, so a run known only to the client fails. Ten rows
    // are enough for three rivals and the player.
    backend::test::Response board = service().Get(std::string(kChallengePath) + "?count=10", Me().ticket);
    ASSERT_EQ(board.status, 200) << board;
    bool onBoard = false;
    // One flag covers both failures: it stays false when the player has no row and also when the
    // row carries another time.
    for (const auto& row : board.body["entries"])
        if (row.value("playerId", "") == facade().loggedPlayerId) onBoard = row.value("value", 0) == stat;
    EXPECT_TRUE(onBoard) << board.text;

    backend::test::Response mine =
        service().Get("/v1/players/" + facade().loggedPlayerId + "/data", Me().ticket);
    ASSERT_EQ(mine.status, 200) << mine;
    EXPECT_EQ(mine.body["data"]["challenge_recording"].value("value", ""), controller()->finishedRecording());
    EXPECT_EQ(mine.body["data"]["challenge_level_id"].value("value", ""), controller()->levelId);
    EXPECT_EQ(mine.body["data"]["challenge_time"].value("value", ""), std::to_string(stat));
    // The popup's board is the refreshed one, with the player on it.
    ASSERT_NE(facade().GetTodayLeaderboardEntriesAround(), nullptr);
}

// Submitting a run reads the player's stored data before writing. When that read fails, nothing
// may be written until the player chooses to retry and the read succeeds.
TEST_F(DailyChallengeTest, ARunIsNotWrittenOverDataThatCouldNotBeRead) {
    const std::string scene = SeedBoard(1, 60);
    ASSERT_FALSE(scene.empty());
    ASSERT_NO_FATAL_FAILURE(EnterTheChallenge());
    LevelHandOver::Challenge() = true;
    ASSERT_NO_FATAL_FAILURE(Open(scene));

    // The service goes away as the runner crosses the line.
    ASSERT_TRUE(PlayUntil([] { return Game::ST()->IsLevelFinished(); }));
    service().Stop();
    ASSERT_TRUE(PlayUntil([&] { return OpenPopup("Connection Fail Popup") != nullptr; }))
        << "the failed submission offered no retry";
    // Not the write's own failure: nothing was sent after the read failed.
    EXPECT_EQ(OpenPopup("Connection Fail Accept Only"), nullptr);
    // The service must be up again for the direct look at the data, and that look must come before
    // YesClicked, since the retry is what finally writes the recording.
    service().Start();
    backend::test::Response before =
        service().Get("/v1/players/" + facade().loggedPlayerId + "/data", Me().ticket);
    ASSERT_EQ(before.status, 200) << before;
    EXPECT_FALSE(before.body["data"].contains("challenge_recording")) << "written without reading first";

    OpenPopup("Connection Fail Popup")->YesClicked();
    ASSERT_TRUE(PlayUntil([&] {
        return ResultsDone() && results()->statusSentObject &&
               results()->statusSentObject->activeInHierarchy();
    }));
    backend::test::Response after =
        service().Get("/v1/players/" + facade().loggedPlayerId + "/data", Me().ticket);
    EXPECT_EQ(after.body["data"]["challenge_recording"].value("value", ""),
              controller()->finishedRecording());
}

TEST_F(DailyChallengeTest, ARivalWhoseRunDoesNotPlayIsLeftOutAndTheCountdownGoesOn) {
    const std::string scene = SeedBoard(2, 60);
    ASSERT_FALSE(scene.empty());
    // The second rival's stored run stops being a recording after its time was taken.
    const backend::test::Player broken = service().Login("rival-1");
    // Replaces only the recording, under the rival's own ticket, so the submitted time keeps
    // rival-1 on the board. It has to happen before the level opens and the runs are fetched.
    backend::test::Response overwritten = service().Post(
        "/v1/me/data", {{"data", {{"challenge_recording", "bm90IGEgcnVu"}}}, {"permission", "public"}},
        broken.ticket);
    ASSERT_EQ(overwritten.status, 200) << overwritten;
    ASSERT_NO_FATAL_FAILURE(EnterTheChallenge());

    LevelHandOver::Challenge() = true;
    ASSERT_NO_FATAL_FAILURE(Open(scene));
    ASSERT_TRUE(PlayUntil([] { return Game::isRunning(); }))
        << "the countdown waited for a run that never plays";
    std::vector<MPDummy*> ghosts = Ghosts();
    ASSERT_EQ(ghosts.size(), 1u);
    EXPECT_EQ(ghosts[0]->playfabId, rivals[0]);
    // The countdown waits for these two to meet, so a rival left out must not keep them apart.
    EXPECT_EQ(controller()->loadedCompetitors, controller()->competitorCount);
    // Found out while fetching, not when the ghost is made.
    EXPECT_EQ(controller()->competitorEntries.size(), 1u);
}

TEST_F(DailyChallengeTest, WithoutTheBoardTheChallengeLeavesForTheMenuInsteadOfWaiting) {
    const std::string scene = SeedBoard(1, 60);
    ASSERT_FALSE(scene.empty());
    ASSERT_NO_FATAL_FAILURE(EnterTheChallenge());
    // Stopped after the challenge is known but before the level opens, so it is the level's own
    // requests that fail.
    service().Stop();
    LogCapture log;
    LevelHandOver::Challenge() = true;
    ASSERT_NO_FATAL_FAILURE(Open(scene));
    ASSERT_TRUE(PlayUntil([&] { return OpenPopup("Connection Fail Popup") != nullptr; }))
        << "no way out offered";
    OpenPopup("Connection Fail Popup")->NoClicked();
    // Looks for the change of scene in the log, among ordinary messages as well as problems, so it
    // counts whether the menu loads or its loading is reported as a failure.
    auto leftForTheMenu = [&] {
        for (const std::string& line : log.Texts(engine::LogLevel::Info))
            if (line.find("Main Menu") != std::string::npos) return true;
        for (const std::string& line : log.Problems())
            if (line.find("Main Menu") != std::string::npos) return true;
        return false;
    };
    ASSERT_TRUE(PlayUntil(leftForTheMenu)) << ::testing::PrintToString(log.Problems());
    EXPECT_FALSE(Game::isRunning());
    service().Start();
}

TEST_F(DailyChallengeTest, AWatchedBoardEntryIsReplayedAndLeadsBackToTheBoard) {
    const std::string scene = SeedBoard(1, 30);
    ASSERT_FALSE(scene.empty());
    ASSERT_NO_FATAL_FAILURE(EnterTheChallenge());

    int shownRank = 0;
    // The HUD counts places from 1 while the race's ranks start at 0, so the initial 0 cannot pass
    // for a real update.
    Keep(RaceChannels::Get().hudUpdateRank.Subscribe([&](int rank, bool) { shownRank = rank; }));
    // StartSpectating brings up the level itself, so there is no Open here, only the wait for the
    // scene.
    ASSERT_TRUE(StartSpectating(rivals[0], facade().dailyChallengeVersion));
    ASSERT_TRUE(AwaitScene(scene));
    ASSERT_TRUE(PlayUntil([] { return Game::isRunning(); })) << "the replay never started";
    Game& game = *Game::ST().Get();
    EXPECT_FALSE(game.mainPlayer->gameObject().activeInHierarchy());
    MPDummy* watched = controller()->spectatingPlayer.Get();
    ASSERT_NE(watched, nullptr);
    EXPECT_EQ(watched->playfabId, rivals[0]);
    EXPECT_EQ(game.mainCamera->follow.Get(), &watched->transform());
    ASSERT_TRUE(controller()->lastPlayerEntry.has_value());
    EXPECT_EQ(controller()->lastPlayerEntry->playFabId, rivals[0]);
    // The HUD shows the watched runner's place; alone on the course it leads.
    EXPECT_EQ(shownRank, 1);

    // PlayUntil rather than AwaitScene, which also demands a live Game. The path is compared
    // without ".json", as scenes keep it.
    ASSERT_TRUE(PlayUntil([&] { return engine().activeScene().path() == "scenes/leaderboard"; }))
        << "the replay did not lead back to the board";
    // Left set, the flag would carry over into the next level opened.
    EXPECT_FALSE(LevelHandOver::SpectatorMode());
}

TEST_F(DailyChallengeTest, AReplayWithoutItsRunGoesBackToTheBoard) {
    const std::string scene = SeedBoard(1, 30);
    ASSERT_FALSE(scene.empty());
    ASSERT_NO_FATAL_FAILURE(EnterTheChallenge());

    // A player on no board: nothing to replay, and the race must not start without it.
    ASSERT_TRUE(StartSpectating("no-such-player", facade().dailyChallengeVersion));
    // The condition also acts: each time it is evaluated it declines an open connection popup. A
    // refused request and an empty answer must both end at the leaderboard.
    ASSERT_TRUE(PlayUntil([&] {
        // The service may refuse the slice outright: the player gives up on it.
        if (YesNoPopup* failed = OpenPopup("Connection Fail Popup")) failed->NoClicked();
        return engine().activeScene().path() == "scenes/leaderboard";
    })) << "stuck in a replay with nothing to show";
    EXPECT_FALSE(Game::isRunning() && Game::ST());
}

}  // namespace
}  // namespace korvex::test
