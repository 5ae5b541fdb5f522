/*
 * Checks how boards are ranked, sliced, versioned and restored, through requests to a TestBackend
 * whose clock the tests move by hand. The fixture seeds ten ranked players and one viewer without
 * a value, and the viewer reads the boards. Tests compare the position numbers or whole entries in
 * the answers. Those about versions keep an answer from before a reset or restart and expect the
 * same one afterwards. Tickets expire as the clock moves, so a test that jumps a day or more logs
 * the viewer in again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestBackend.h"

namespace korvex::backend::test {
namespace {

using nlohmann::json;

// GoogleTest builds a new fixture for each test, so values, versions and clock changes do not
// carry over from one test to the next.
class BackendLeaderboard : public ::testing::Test {
protected:
    // Players runner0..runner9 with challenge values 1000, 900, ..., 100: runner<i> ranks i.
    void SetUp() override {
        json players = json::array();
        for (int i = 0; i < 10; ++i)
            players.push_back({{"customId", "runner" + std::to_string(i)},
                               {"displayName", "Runner " + std::to_string(i)},
                               {"statistics", {{kChallenge, 1000 - 100 * i}}}});
        // One operator call creates the accounts together with their values, so no recordings are
        // needed to fill the board.
        Response seeded = backend.Admin("POST", "/v1/admin/players", {{"players", players}});
        ASSERT_EQ(seeded.status, 200) << seeded;
        ASSERT_EQ(seeded.body["created"], 10);
        // These logins find the seeded accounts by customId and supply the ids and tickets that
        // seeding does not hand to the test. The viewer is new and therefore has no value on the
        // board.
        for (int i = 0; i < 10; ++i) runners.push_back(backend.Login("runner" + std::to_string(i)));
        viewer = backend.Login("viewer");
    }
    std::vector<int64_t> Positions(const Response& response) {
        std::vector<int64_t> positions;
        // Takes the positions the service states instead of counting entries, so a slice with the
        // right length but the wrong offset is noticed.
        for (const json& entry : response.body["entries"]) positions.push_back(entry["position"]);
        return positions;
    }
    Response Around(const Player& who, int count, const std::string& version = "") {
        std::string path =
            std::string(kChallengePath) + "/around/" + who.id + "?count=" + std::to_string(count);
        // Without a version the service answers for the current one.
        if (!version.empty()) path += "&version=" + version;
        return backend.Get(path, viewer.ticket);
    }

    TestBackend backend;
    std::vector<Player> runners;
    Player viewer;
};

TEST_F(BackendLeaderboard, TopSlicesAndSlicesAroundAPlayerAtTheEdges) {
    Response top = backend.Get(std::string(kChallengePath) + "?count=3", viewer.ticket);
    ASSERT_EQ(top.status, 200) << top;
    EXPECT_EQ(top.body["version"], 1);
    EXPECT_EQ(top.body["currentVersion"], 1);
    EXPECT_EQ(top.body["nextReset"], FormatTime(UtcMs(2030, 3, 11)));
    EXPECT_EQ(
        top.body["entries"][0],
        json({{"playerId", runners[0].id}, {"displayName", "Runner 0"}, {"position", 0}, {"value", 1000}}));
    // Ten players fill positions 0 to 9, so a slice of five from 8 holds just two. A start of 10
    // lies right behind the last and gives an empty list, not an error.
    EXPECT_EQ(Positions(backend.Get(std::string(kChallengePath) + "?start=8&count=5", viewer.ticket)),
              (std::vector<int64_t>{8, 9}));
    EXPECT_EQ(Positions(backend.Get(std::string(kChallengePath) + "?start=10", viewer.ticket)),
              std::vector<int64_t>{});

    // The slice keeps its length where it can and moves at the edges. Five around rank 5 are 3 to
    // 7; around rank 1 they would start at -1 and move to 0 to 4; around rank 8 they would end at
    // 10 and move back to 5 to 9. With an even count the extra entry comes after the player: four
    // around 5 are 4 to 7.
    const struct {
        int runner;
        int count;
        std::vector<int64_t> positions;
    } cases[] = {
        {0, 5, {0, 1, 2, 3, 4}},
        {1, 5, {0, 1, 2, 3, 4}},
        {5, 5, {3, 4, 5, 6, 7}},
        {5, 4, {4, 5, 6, 7}},
        {8, 5, {5, 6, 7, 8, 9}},
        {9, 5, {5, 6, 7, 8, 9}},
        {9, 1, {9}},
        {4, 100, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const auto& c : cases) {
        Response around = Around(runners[c.runner], c.count);
        ASSERT_EQ(around.status, 200) << around;
        EXPECT_EQ(Positions(around), c.positions) << "runner " << c.runner << ", " << c.count;
    }
    // Without a value the player comes last with 0, after the end of the board.
    Response unranked = Around(viewer, 4);
    // The viewer counts as an eleventh entry at position 10, so the slice of four moves back to 7
    // to 10.
    EXPECT_EQ(Positions(unranked), (std::vector<int64_t>{7, 8, 9, 10}));
    EXPECT_EQ(unranked.body["entries"][3]["playerId"], viewer.id);
    EXPECT_EQ(unranked.body["entries"][3]["value"], 0);
}

TEST_F(BackendLeaderboard, AVersionKeepsEachPlayersBestAndTiesGoToTheEarlier) {
    auto races = [&](const Player& who, int value) {
        return backend.Post("/v1/me/statistics",
                            {{"statistics", {{{"name", "Races Won"}, {"value", value}}}}}, who.ticket);
    };
    Response first = races(runners[3], 7);
    ASSERT_EQ(first.status, 200) << first;
    EXPECT_EQ(first.body["statistics"][0],
              json({{"name", "Races Won"}, {"version", 1}, {"value", 7}, {"improved", true}}));
    // Puts time between the two players who reach 7, so that the tie has an earlier and a later
    // one.
    backend.clock.Advance(kSecondMs);
    // A lower value is answered with 200 and the standing best, not with an error; improved tells
    // the two outcomes apart.
    EXPECT_EQ(races(runners[3], 5).body["statistics"][0]["value"], 7);
    EXPECT_FALSE(races(runners[3], 5).body["statistics"][0]["improved"].get<bool>());
    ASSERT_EQ(races(runners[1], 7).status, 200);
    ASSERT_EQ(races(runners[2], 8).status, 200);
    Response board = backend.Get("/v1/leaderboards/Races%20Won", viewer.ticket);
    ASSERT_EQ(board.body["entries"].size(), 3u);
    EXPECT_EQ(board.body["entries"][0]["playerId"], runners[2].id);
    EXPECT_EQ(board.body["entries"][1]["playerId"], runners[3].id);  // reached 7 first
    EXPECT_EQ(board.body["entries"][2]["playerId"], runners[1].id);
    // This statistic has no scheduled reset, unlike the daily challenge.
    EXPECT_TRUE(board.body["nextReset"].is_null());
    EXPECT_EQ(backend.Get("/v1/leaderboards/Nothing", viewer.ticket).code(), "StatisticNotFound");
}

TEST_F(BackendLeaderboard, TheOperatorAdvancesTheDayAndOlderVersionsStayReadable) {
    // Both answers are kept while version 1 is current, as the reference for the later reads of
    // it.
    Response yesterdayTop = backend.Get(kChallengePath, viewer.ticket);
    Response yesterdayAround = Around(runners[6], 5, "1");
    Response advanced = backend.AdvanceDay();
    ASSERT_EQ(advanced.status, 200) << advanced;
    EXPECT_EQ(advanced.body["statistics"][0]["version"], 2);
    // Advancing by hand opens a new version but leaves the schedule alone: the clock has not
    // moved, so the next reset is still the coming midnight.
    EXPECT_EQ(advanced.body["statistics"][0]["nextReset"], FormatTime(UtcMs(2030, 3, 11)));

    Response today = backend.Get(kChallengePath, viewer.ticket);
    EXPECT_EQ(today.body["version"], 2);
    EXPECT_TRUE(today.body["entries"].empty());
    EXPECT_EQ(backend.TodaysLevel(viewer), "level_c");
    EXPECT_EQ(backend.Get(std::string(kChallengePath) + "?version=1", viewer.ticket).body["entries"],
              yesterdayTop.body["entries"]);
    // A version below the first is answered with an empty board, while one that has not begun is
    // an error.
    EXPECT_EQ(backend.Get(std::string(kChallengePath) + "?version=0", viewer.ticket).body["entries"],
              json::array());
    EXPECT_EQ(backend.Get(std::string(kChallengePath) + "?version=3", viewer.ticket).code(),
              "VersionNotFound");

    // Two days on, version 1 is no longer held in memory and is read from storage: same answers.
    ASSERT_EQ(backend.AdvanceDay().status, 200);
    Response old = backend.Get(std::string(kChallengePath) + "?version=1", viewer.ticket);
    EXPECT_EQ(old.body["currentVersion"], 3);
    EXPECT_EQ(old.body["entries"], yesterdayTop.body["entries"]);
    EXPECT_EQ(Around(runners[6], 5, "1").body["entries"], yesterdayAround.body["entries"]);
    EXPECT_EQ(Positions(Around(runners[0], 3, "1")), (std::vector<int64_t>{0, 1, 2}));
    // The unranked rule holds for old versions too: the viewer follows the ten ranked players at
    // position 10.
    EXPECT_EQ(Positions(Around(viewer, 3, "1")), (std::vector<int64_t>{8, 9, 10}));
    EXPECT_EQ(
        backend.Get(std::string(kChallengePath) + "?version=1&start=9", viewer.ticket).body["entries"].size(),
        1u);
    EXPECT_EQ(backend.TodaysLevel(viewer), "level_a");
}

TEST_F(BackendLeaderboard, TheDailyResetComesAtMidnightUtcOncePerDay) {
    // This is the last millisecond of the day, so the single one added next lands exactly on
    // midnight.
    backend.clock.Set(UtcMs(2030, 3, 10, 23, 59, 59) + 999);
    EXPECT_EQ(backend.CurrentVersion(viewer), 1);
    backend.clock.Advance(1);
    Response today = backend.Get(kChallengePath, viewer.ticket);
    EXPECT_EQ(today.body["version"], 2);
    EXPECT_EQ(today.body["nextReset"], FormatTime(UtcMs(2030, 3, 12)));
    EXPECT_EQ(backend.Get(std::string(kChallengePath) + "?version=1", viewer.ticket).body["entries"].size(),
              10u);
    // Three days without a request still make three versions, so yesterday is always version - 1.
    backend.clock.Advance(3 * kDayMs);
    // The old ticket lasted 24 hours and is gone after three days.
    viewer = backend.Login("viewer");
    // Version 2 began at the first midnight, and three more midnights make it 5.
    EXPECT_EQ(backend.CurrentVersion(viewer), 5);
    // A restart catches up too.
    backend.Stop();
    // The day passes while the service is stopped, so version 6 has to come from the catch-up at
    // start.
    backend.clock.Advance(kDayMs);
    backend.Start();
    viewer = backend.Login("viewer");
    EXPECT_EQ(backend.CurrentVersion(viewer), 6);
}

// JSON numbers past 64 bits with a sign must not wrap into the 32-bit range.
TEST_F(BackendLeaderboard, SeededValuesOutsideThirtyTwoBitsAreRefused) {
    // The values are kept as text to reach the service digit by digit. 18446744071562067968 is
    // 2^64 - 2^31, which would wrap to -2147483648 and look valid; 18446744073709551615 would wrap
    // to -1. The last two cases are the exact ends of the range and must be accepted.
    const struct {
        const char* value;
        int status;
    } cases[] = {
        {"18446744073709551615", 400}, {"18446744071562067968", 400}, {"9223372036854775808", 400},
        {"2147483648", 400},           {"-2147483649", 400},          {"1.5", 400},
        {"2147483647", 200},           {"-2147483648", 200},
    };
    int n = 0;
    for (const auto& c : cases) {
        std::string id = "seeded-" + std::to_string(n++);
        // The body is joined by hand because a number passed through a C++ integer could already
        // have changed before it was sent.
        std::string body = R"({"players":[{"customId":")" + id + R"(","statistics":{")" + kChallenge +
                           R"(":)" + c.value + "}}]}";
        Response seeded = backend.Send("POST", "/v1/admin/players", &body, {{"X-Admin-Key", kAdminKey}});
        EXPECT_EQ(seeded.status, c.status) << c.value << ": " << seeded;
        if (c.status == 400) {
            EXPECT_EQ(seeded.code(), "FieldInvalid") << c.value;
        }
    }
    // Only the two in range reached the board, at its two ends.
    Response board = backend.Get(std::string(kChallengePath) + "?count=100", viewer.ticket);
    // Ten players from the fixture and the two accepted here.
    ASSERT_EQ(board.body["entries"].size(), 12u) << board;
    EXPECT_EQ(board.body["entries"][0]["value"], 2147483647);
    EXPECT_EQ(board.body["entries"][11]["value"], -2147483648LL);
}

TEST_F(BackendLeaderboard, BoardsAreRebuiltFromStorageOnStart) {
    // The whole bodies are compared after the restart, so the version and reset time must come
    // back along with the entries.
    Response before = backend.Get(kChallengePath, viewer.ticket);
    Response aroundBefore = Around(runners[7], 3);
    backend.Restart();
    EXPECT_EQ(backend.Get(kChallengePath, viewer.ticket).body, before.body);
    EXPECT_EQ(Around(runners[7], 3).body, aroundBefore.body);
}

}  // namespace
}  // namespace korvex::backend::test
