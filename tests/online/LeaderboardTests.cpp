/*
 * Runs the facade's leaderboard and player-data calls against a real service, without a screen.
 * Boards can be read once a login and ReadVersion have run, since yesterday's board is found from
 * the daily version. Routines go through Batch, which returns the error of a failed one together
 * with functions that make a new routine for a retry. Board slices are cached in the facade and
 * read through getters that give null when there is no slice. Time is the fixture's now_, starting
 * at kFacadeNow, so waiting periods are tested by moving it.
 */
#include "online/OnlineFixture.h"

namespace korvex::test {
namespace {

using VelmorLib::Playfab::FromTicks;
using VelmorLib::Playfab::kTickZero;

// Seeding players and asking for boards use this one name, so both meet on the same board.
constexpr const char* kBoard = PlayfabManager::kChallengeStatistic;

class FacadeLeaderboardTest : public OnlineTest {
protected:
    // A failed ASSERT leaves only this function; the calling test goes on.
    void ReadVersion() {
        FailureRegistry read = Batch(Routines(facade().RetrieveLeaderboardChallenge()));
        ASSERT_FALSE(read.requestError);
        ASSERT_TRUE(facade().dailyChallengeVersionKnown);
    }
    // A null slice counts as not holding the player, so false alone does not tell a missing slice
    // from one without that player.
    static bool Holds(const std::vector<VelmorLib::Playfab::LeaderboardEntry>* entries,
                      const std::string& id) {
        return entries && std::any_of(entries->begin(), entries->end(),
                                      [&](const auto& e) { return e.playFabId == id; });
    }
};

TEST_F(FacadeLeaderboardTest, BeforeTheDailyVersionIsKnownBoardsAreRefusedNotReadAsVersionZero) {
    Login("board-early");
    // Started by hand and not through Batch, so that it can be looked at before any frame passes:
    // it must have ended already, with no request on its way.
    engine::RoutineHandle read =
        facade().StartRoutine(PlayfabManager::AsRoutine(facade().GetLeaderboard(kBoard, -1)));
    EXPECT_EQ(facade().Client().Outstanding(), 0) << "nothing was sent";
    EXPECT_FALSE(read.IsRunning());
    FailureRegistry refused = Batch(Routines(facade().CacheYesterdayLeaderboard()));
    ASSERT_TRUE(refused.requestError);
    EXPECT_EQ(refused.requestError->code, "VersionUnknown");
    // Null and not an empty list, so a refused read cannot pass for a board nobody ran on.
    EXPECT_EQ(facade().GetYesterdayLeaderboardEntriesFirst(), nullptr);

    // Once known, the registered retry reads the board.
    ReadVersion();
    // The registry keeps functions, not routines, because a routine that has run cannot be run
    // again. Each call makes a new one, here after the version has become known.
    std::vector<engine::Routine> retries;
    for (auto& retry : refused.retryMethodList) retries.push_back(retry());
    EXPECT_FALSE(Batch(std::move(retries)).requestError);
}

TEST_F(FacadeLeaderboardTest, TheDayRollsOverAndYesterdaysBoardStaysReadable) {
    backend::test::Player me = Login("board-rollover");
    ReadVersion();
    // Copied now, because the second ReadVersion overwrites the facade's value.
    const int today = facade().dailyChallengeVersion;
    // The clock stands at 2030-03-10 12:00 and the board closes at the next midnight UTC, twelve
    // hours later.
    EXPECT_EQ(facade().dailyChallengeEndTime,
              VelmorLib::Playfab::DateTime(std::chrono::milliseconds(backend::UtcMs(2030, 3, 11))));
    EXPECT_LT(facade().GetLeaderboardTimeRemaining(), std::chrono::microseconds(0))
        << "negative while it runs";
    // This goes straight to the service, so the facade sees the run only after the cache call
    // below.
    auto submitted = backend::test::SubmitChallenge(service(), me, 42.5);
    ASSERT_EQ(submitted.status, 200) << submitted;
    Run(facade().CacheTodayLeaderboard());
    EXPECT_TRUE(Holds(facade().GetTodayLeaderboardEntriesAround(), me.id));
    EXPECT_EQ(facade().GetLastLeaderboardCacheUpdateTime(), kFacadeNow);

    ASSERT_EQ(service().AdvanceDay().status, 200);
    // The day advanced at the service alone; until this read the facade would still take the old
    // version for today's.
    ReadVersion();
    EXPECT_EQ(facade().dailyChallengeVersion, today + 1);
    FailureRegistry cached = Batch([this] {
        std::vector<engine::Routine> both;
        both.push_back(facade().CacheTodayLeaderboard());
        both.push_back(facade().CacheYesterdayLeaderboard());
        return both;
    }());
    EXPECT_FALSE(cached.requestError);
    EXPECT_FALSE(Holds(facade().GetTodayLeaderboardEntriesFirst(), me.id));
    // A slice around the player needs the player on the board, so here it is null, while the slice
    // from the top is simply read without them.
    EXPECT_EQ(facade().GetTodayLeaderboardEntriesAround(), nullptr) << "no valid time today";
    EXPECT_TRUE(Holds(facade().GetYesterdayLeaderboardEntriesFirst(), me.id));
    EXPECT_TRUE(Holds(facade().GetYesterdayLeaderboardEntriesAround(), me.id));
}

TEST_F(FacadeLeaderboardTest, SlicesAroundThePlayerStayFullAtTheEdgesOfTheBoard) {
    // Ten players at 50 to 59 s, one at 20 s and one at 90 s make twelve, at positions 0 to 11.
    nlohmann::json players = nlohmann::json::array();
    for (int i = 0; i < 10; ++i)
        players.push_back({{"customId", "board-seed-" + std::to_string(i)},
                           {"statistics", {{kBoard, KorvexSettings::SecondsToStat(50.0f + i)}}}});
    players.push_back(
        {{"customId", "board-fastest"}, {"statistics", {{kBoard, KorvexSettings::SecondsToStat(20)}}}});
    players.push_back(
        {{"customId", "board-slowest"}, {"statistics", {{kBoard, KorvexSettings::SecondsToStat(90)}}}});
    ASSERT_EQ(service().Admin("POST", "/v1/admin/players", {{"players", players}}).status, 200);

    struct Case {
        const char* customId;
        int firstPosition;
    };
    // A slice of five centred on the player would run off the board at both ends. It is shifted
    // instead: the fastest gets positions 0 to 4, the slowest 7 to 11.
    for (Case c : {Case{"board-fastest", 0}, Case{"board-slowest", 7}}) {
        SCOPED_TRACE(c.customId);
        // Logging in with a seeded id takes over that player together with the seeded time.
        backend::test::Player me = Login(c.customId);
        ReadVersion();
        auto slice = Take(facade().GetLeaderboardAroundPlayer(me.id, kBoard, -1, 5));
        ASSERT_TRUE(slice);
        ASSERT_EQ(slice->leaderboard.size(), 5u);
        EXPECT_EQ(slice->leaderboard.front().position, c.firstPosition);
        EXPECT_TRUE(Holds(&slice->leaderboard, me.id));
    }
}

TEST_F(FacadeLeaderboardTest, AForgedChallengeTimeIsRefusedAndStaysOffTheBoard) {
    backend::test::Player me = Login("board-forger");
    ReadVersion();
    // A well-formed recording of a 10 s run, claimed as a 20 s finish.
    const int32_t claimed = KorvexSettings::SecondsToStat(20);
    std::string recording = backend::EncodeRecording(backend::test::StraightRun(10, 0));
    // Storing the data succeeds even though the time is false. Recording and claim are compared
    // only when the statistic is submitted, which is where the refusal has to come.
    ASSERT_EQ(service()
                  .Post("/v1/me/data",
                        {{"data", backend::test::ChallengeData(claimed, facade().dailyChallengeVersion,
                                                               service().TodaysLevel(me), recording)},
                         {"permission", "public"}},
                        me.ticket)
                  .status,
              200);
    FailureRegistry refused = Batch(Routines(facade().UpdateLeaderboardStatistics(kBoard, claimed)));
    ASSERT_TRUE(refused.requestError);
    EXPECT_EQ(refused.requestError->status, 422);
    EXPECT_FALSE(refused.requestError->message.empty());
    // Without this refresh the next check could pass on a slice that was never read.
    Run(facade().CacheTodayLeaderboard());
    EXPECT_FALSE(Holds(facade().GetTodayLeaderboardEntriesFirst(), me.id));
}

TEST_F(FacadeLeaderboardTest, TheChallengeVersionIsTriedThreeTimesThenRegisteredOnce) {
    Login("board-retries");
    service().Stop();
    FailureRegistry failed = Batch(Routines(facade().RetrieveLeaderboardChallenge()));
    service().Start();
    // However often the routine tries by itself, it registers a single retry; one entry for each
    // attempt would repeat the same read later.
    EXPECT_EQ(failed.retryMethodList.size(), 1u);
    EXPECT_FALSE(facade().dailyChallengeVersionKnown);
    // The retry runs on the login made before the service was stopped.
    EXPECT_FALSE(Batch(Routines(failed.retryMethodList[0]())).requestError);
    EXPECT_TRUE(facade().dailyChallengeVersionKnown);
}

TEST_F(FacadeLeaderboardTest, DailyChallengeDataFromTitleData) {
    Login("board-minigame");
    const korvex::KorvexSettings* settings = KorvexSettings::GetDefaultSettings();
    // The steps below tell today's level from yesterday's, which takes two different ones.
    ASSERT_TRUE(settings && settings->levels.size() >= 2);
    std::string first = settings->levels[0]->levelId;
    std::string second = settings->levels[1]->levelId;

    // Writes the title data and reads it back into the facade. The steps build on each other, so
    // the order of the calls matters: what one leaves in place is checked after the next.
    auto setMinigame = [&](const std::string& value) {
        ASSERT_EQ(service().Admin("PUT", "/v1/admin/title-data", {{"data", {{"minigame", value}}}}).status,
                  200);
        Run(facade().GetDailyChallengeData());
    };
    setMinigame(nlohmann::json{{"name", first}, {"yesterday", second}}.dump());
    EXPECT_EQ(facade().dailyChallengeId, first);
    EXPECT_EQ(facade().dailyChallenge, settings->GetLevel(first));
    EXPECT_EQ(facade().yesterdayDailyChallenge, settings->GetLevel(second));

    // Without "yesterday", yesterday's level stays; an id the content lacks leaves today's.
    setMinigame(nlohmann::json{{"name", second}}.dump());
    EXPECT_EQ(facade().dailyChallenge, settings->GetLevel(second));
    // Still the value from the first call, since this one named no yesterday.
    EXPECT_EQ(facade().yesterdayDailyChallenge, settings->GetLevel(second));
    setMinigame(nlohmann::json{{"name", "no_such_level"}}.dump());
    // The id is taken over even when no level is found for it, so id and level can disagree: the
    // id is no_such_level while the level is still the second one.
    EXPECT_EQ(facade().dailyChallengeId, "no_such_level");
    EXPECT_EQ(facade().dailyChallenge, settings->GetLevel(second));
    // Text that is not JSON changes nothing, not even the id.
    setMinigame("not an object");
    EXPECT_EQ(facade().dailyChallengeId, "no_such_level");
}

TEST_F(FacadeLeaderboardTest, DisplayNamesAreCheckedByTheService) {
    Login("board-names");
    FailureRegistry refused = Batch(Routines(facade().ChangeDisplayName("<b>Ana</b>")));
    ASSERT_TRUE(refused.requestError);
    EXPECT_EQ(refused.requestError->code, "DisplayNameInvalid");
    // A refusal leaves both the local name and the time of the last change as they were, so it
    // does not start the waiting time.
    EXPECT_EQ(facade().loggedPlayerDisplayName, "");
    EXPECT_EQ(facade().lastNicknameChanged, kTickZero);

    // Outer spaces are dropped and the inner one stays; the facade keeps the trimmed name and not
    // the text it sent.
    EXPECT_FALSE(Batch(Routines(facade().ChangeDisplayName("  Ana Maria  "))).requestError);
    EXPECT_EQ(facade().loggedPlayerDisplayName, "Ana Maria");
    EXPECT_EQ(facade().lastNicknameChanged, kFacadeNow);
    now_ += std::chrono::hours(2);
    EXPECT_EQ(facade().TimeSinceLastNicknameChanged(), std::chrono::hours(2));
    // Emptied first, so the name checked below can only have come from the account read.
    facade().loggedPlayerDisplayName.clear();
    Run(facade().GetAccountInfo(facade().loggedPlayerId));
    EXPECT_EQ(facade().loggedPlayerDisplayName, "Ana Maria");
}

TEST_F(FacadeLeaderboardTest, YesterdaysPrizeAndTheFreeTrophy) {
    backend::test::Player me = Login("board-prizes");
    struct Case {
        int version;
        int acquired;
        bool taken;
    };
    // The prize belongs to board version - 1. At 42 that is 41, already taken; at 43 it is 42,
    // still open. At version 0 there is no earlier board, and -1 equals the mark for nothing
    // taken, so it counts as taken; at 1, board 0 is open.
    for (Case c : {Case{42, 41, true}, Case{43, 41, false}, Case{0, -1, true}, Case{1, -1, false}}) {
        facade().dailyChallengeVersion = c.version;
        facade().lastLeaderboardPrizeAcquired = c.acquired;
        EXPECT_EQ(facade().IsYesterdayPrizeAcquired(), c.taken) << c.version << " / " << c.acquired;
    }
    facade().dailyChallengeVersion = 42;
    Run(facade().RegisterYesterdayLeaderboardPrizeAcquired());
    EXPECT_EQ(facade().lastLeaderboardPrizeAcquired, 41);
    EXPECT_TRUE(facade().IsYesterdayPrizeAcquired());
    auto data = service().Get("/v1/me/data", me.ticket).body["data"];
    // The service keeps the version as text, readable by the player alone.
    EXPECT_EQ(data["last_leaderboard_prize_acquired"]["value"], "41");
    EXPECT_EQ(data["last_leaderboard_prize_acquired"]["permission"], "private");

    EXPECT_TRUE(facade().IsFreeTrophyAvailable()) << "never taken (tick 0)";
    Run(facade().RegisterFreeTrophyAcquired());
    EXPECT_FALSE(facade().IsFreeTrophyAvailable());
    // One microsecond short of the 30 minutes, to show that the limit itself is the first moment
    // that counts.
    now_ += std::chrono::minutes(30) - std::chrono::microseconds(1);
    EXPECT_FALSE(facade().IsFreeTrophyAvailable());
    now_ += std::chrono::microseconds(1);
    EXPECT_TRUE(facade().IsFreeTrophyAvailable()) << "exactly 30 minutes";
    auto ticks = service().Get("/v1/me/data", me.ticket).body["data"]["free_trophy_timestamp"]["value"];
    // The stored ticks give the moment the trophy was taken, not now_, which has moved on by 30
    // minutes.
    EXPECT_EQ(FromTicks(std::stoll(ticks.get<std::string>())), kFacadeNow);
}

}  // namespace
}  // namespace korvex::test
