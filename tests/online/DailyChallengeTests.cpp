/*
 * Follows a player through the daily challenge, from the version and level of the day to rival
 * data, cached boards and the player's own submitted time. The first test runs the facade with an
 * empty backend address, where bots fill the boards; the second keeps the fixture's service, where
 * none appear. Expected bots come from the rival runs in the game content, so the checks hold for
 * whatever level the day selects. EnterDailyChallenge must run first, because later requests
 * depend on the login, the challenge data and the known version.
 */
#include <algorithm>
#include <set>

#include "backend/rules/ChallengeRun.h"
#include "competitors/RecordingCodec.h"
#include "online/OnlineFixture.h"
#include "persistence/settings/KorvexSettings.h"
#include "support/GameContent.h"

namespace korvex::test {
namespace {

using VelmorLib::Playfab::LeaderboardEntry;

constexpr const char* kBoard = PlayfabManager::kChallengeStatistic;

// The keys the level controller reads of each competitor it races.
const std::vector<std::string> kCompetitorKeys = {"head_skin_equipped",    "body_skin_equipped",
                                                  "trail_equipped",        "challenge_level_id",
                                                  "challenge_version",     "challenge_recording",
                                                  "challenge_time",        "Y_challenge_version",
                                                  "Y_challenge_recording", "is_bot"};

// The lookup throws for a level that has no entry in the rival runs. Bots that share a name count
// once.
std::set<std::string> BotNames(const std::string& level) {
    std::set<std::string> names;
    for (const backend::RivalRun& run : backend::test::GameContent().rivalRuns.at(level))
        names.insert(run.playerName);
    return names;
}

// A null list and an empty one both give an empty set, so a test that must tell an unread board
// from an empty one checks the pointer itself.
std::set<std::string> Names(const std::vector<LeaderboardEntry>* entries) {
    std::set<std::string> names;
    if (entries)
        for (const LeaderboardEntry& entry : *entries) names.insert(entry.displayName);
    return names;
}

class FacadeDailyChallengeTest : public OnlineTest {
protected:
    // What the main menu does before the leaderboard: the challenge data and the version.
    void EnterDailyChallenge(const std::string& customId) {
        Login(customId);
        // Both reads go out in one batch, so a failure of either ends up in the same registry.
        FailureRegistry read = Batch([this] {
            std::vector<engine::Routine> both;
            both.push_back(facade().GetDailyChallengeData());
            both.push_back(facade().RetrieveLeaderboardChallenge());
            return both;
        }());
        ASSERT_FALSE(read.requestError) << read.requestError->message;
        ASSERT_TRUE(facade().dailyChallengeVersionKnown);
    }
};

TEST_F(FacadeDailyChallengeTest, ANewPlayerOnTheGamesOwnServiceFindsTheBotsAroundThemWithRunsToRace) {
    // The day fixes the level; on this one both today's and yesterday's have bots.
    backend::ManualClock day(backend::test::kStart);
    // The clock and the empty address are set before the login inside EnterDailyChallenge, which
    // is the first request to need a service.
    facade().embeddedServiceClock = &day;
    facade().backendUrl.clear();
    EnterDailyChallenge("daily-alone");
    ASSERT_NE(facade().dailyChallenge, nullptr) << facade().dailyChallengeId;
    EXPECT_EQ(facade().dailyChallenge->levelId, facade().dailyChallengeId);
    ASSERT_NE(facade().yesterdayDailyChallenge, nullptr);
    const std::string level = facade().dailyChallengeId;
    const int version = facade().dailyChallengeVersion;

    // The level controller's request: four entries around the player, who has no time yet.
    auto slice = Take(facade().GetLeaderboardAroundPlayer(facade().loggedPlayerId, kBoard, -1, 4));
    ASSERT_TRUE(slice);
    EXPECT_EQ(slice->version, version);
    std::vector<LeaderboardEntry> rivals;
    // The player is part of the slice even without a time, with a value of 0, and has to be taken
    // out before the names are compared with the bots.
    for (const LeaderboardEntry& entry : slice->leaderboard) {
        if (entry.playFabId == facade().loggedPlayerId)
            EXPECT_EQ(entry.statValue, 0) << "no valid time yet";
        else
            rivals.push_back(entry);
    }
    ASSERT_FALSE(rivals.empty());
    std::set<std::string> names;
    for (const LeaderboardEntry& entry : rivals) names.insert(entry.displayName);
    const std::set<std::string> bots = BotNames(level);
    ASSERT_FALSE(bots.empty()) << level << " has no bots: pick a day whose level has";
    // std::includes needs sorted ranges, which std::set provides. Only a subset is asked for,
    // since the slice may be too short for every bot.
    EXPECT_TRUE(std::includes(bots.begin(), bots.end(), names.begin(), names.end()));
    // Four entries less the player leave room for three rivals: two bots give two, five bots give
    // three.
    EXPECT_EQ(rivals.size(), std::min<size_t>(bots.size(), 3));

    // Each competitor's data holds this version's run of this level, which decodes as a ghost
    // recording that ends where its time says.
    for (const LeaderboardEntry& rival : rivals) {
        SCOPED_TRACE(rival.displayName);
        auto data = Take(facade().GetUserData(rival.playFabId, kCompetitorKeys));
        ASSERT_TRUE(data);
        // A missing key reads as empty text, so the comparison that uses it fails with a message.
        auto value = [&](const char* key) {
            auto it = data->data.find(key);
            return it == data->data.end() ? std::string() : it->second.value;
        };
        EXPECT_EQ(value("challenge_version"), std::to_string(version));
        EXPECT_EQ(value("challenge_level_id"), level);
        EXPECT_EQ(value("challenge_time"), std::to_string(rival.statValue));
        EXPECT_EQ(value("is_bot"), "true");
        EXPECT_FALSE(value("head_skin_equipped").empty());
        auto samples = recording::LoadText(value("challenge_recording"));
        ASSERT_TRUE(samples.ok()) << samples.error();
        const float time = KorvexSettings::StatToSeconds(rival.statValue);
        EXPECT_GT(time, 0);
        // The last sample may lie up to 0.051 seconds before the finish. For a time of 40.00, a
        // last sample at 39.95 passes and one at 39.90 does not.
        EXPECT_GE(samples.value().back().time + 0.051f, time);
    }

    // The leaderboard screen's caches: the bots on top today and yesterday, the player not ranked.
    FailureRegistry cached = Batch([this] {
        std::vector<engine::Routine> both;
        both.push_back(facade().CacheTodayLeaderboard());
        both.push_back(facade().CacheYesterdayLeaderboard());
        return both;
    }());
    ASSERT_FALSE(cached.requestError) << cached.requestError->message;
    // The whole set is compared this time, so the cached top of the board has to hold every bot of
    // the level.
    EXPECT_EQ(Names(facade().GetTodayLeaderboardEntriesFirst()), bots);
    // Without a valid time the player has no place on the board, and the slice around them stays
    // null, not empty.
    EXPECT_EQ(facade().GetTodayLeaderboardEntriesAround(), nullptr);
    // Yesterday's level can differ from today's, so its bots are looked up by its own id.
    EXPECT_EQ(Names(facade().GetYesterdayLeaderboardEntriesFirst()),
              BotNames(facade().yesterdayDailyChallenge->levelId));

    // The player's own run, written and submitted as the level controller does, joins them: the
    // slice around the player then holds the player, last, and the bots ahead.
    float slowest = 0;
    // Five seconds more than the slowest bot puts the player last whatever the content holds: a
    // slowest run of 60 seconds gives the player 65.
    for (const backend::RivalRun& run : backend::test::GameContent().rivalRuns.at(level))
        slowest = std::max(slowest, static_cast<float>(run.seconds));
    const float mine = slowest + 5;
    const int32_t stat = KorvexSettings::SecondsToStat(mine);
    auto course =
        backend::CourseRun(*backend::test::GameContent().FindLevel(level), mine, backend::ChallengeRules{});
    ASSERT_FALSE(course.empty());
    // The run is written before the time is submitted, because the service refuses a challenge
    // time that has no matching run. Version, level and time have to agree with that submission.
    Run(facade().UpdateUserData({{"challenge_recording", backend::EncodeRecording(course)},
                                 {"challenge_version", std::to_string(version)},
                                 {"challenge_level_id", level},
                                 {"challenge_time", std::to_string(stat)}},
                                UserDataPermission::Public));
    FailureRegistry submitted = Batch(Routines(facade().UpdateLeaderboardStatistics(kBoard, stat)));
    ASSERT_FALSE(submitted.requestError) << submitted.requestError->message;
    // The board cached earlier predates the submission, so it is read again before the slice
    // around the player is checked.
    Run(facade().CacheTodayLeaderboard());
    const std::vector<LeaderboardEntry>* around = facade().GetTodayLeaderboardEntriesAround();
    ASSERT_NE(around, nullptr);
    ASSERT_FALSE(around->empty());
    EXPECT_EQ(around->back().playFabId, facade().loggedPlayerId);
    EXPECT_EQ(around->back().statValue, stat);
    // Positions count from zero, so behind three bots the player is at position 3.
    EXPECT_EQ(around->back().position, static_cast<int32_t>(bots.size()));
    std::set<std::string> ahead = Names(around);
    // With the player's name taken out, the rest of the slice must be exactly the bots.
    ahead.erase(around->back().displayName);
    EXPECT_EQ(ahead, bots);
}

// Today's board is empty here but still not null, which shows that it was read. The slice around
// the player holds the player alone.
TEST_F(FacadeDailyChallengeTest, ASharedServiceShowsNoBots) {
    EnterDailyChallenge("daily-shared");
    auto slice = Take(facade().GetLeaderboardAroundPlayer(facade().loggedPlayerId, kBoard, -1, 4));
    ASSERT_TRUE(slice);
    ASSERT_EQ(slice->leaderboard.size(), 1u);
    EXPECT_EQ(slice->leaderboard[0].playFabId, facade().loggedPlayerId);
    Run(facade().CacheTodayLeaderboard());
    ASSERT_NE(facade().GetTodayLeaderboardEntriesFirst(), nullptr);
    EXPECT_TRUE(facade().GetTodayLeaderboardEntriesFirst()->empty());
}

}  // namespace
}  // namespace korvex::test
