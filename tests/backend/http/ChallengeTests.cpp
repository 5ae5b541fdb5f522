/*
 * Submits challenge runs in two steps: the run's data, with its recording, is written to the
 * player's data first, and the statistic is posted afterwards. The service holds the posted value
 * against that stored data, the current version and level, and the recording itself, and a refusal
 * must leave the board untouched. One player submits and a second one reads, so the tests see what
 * other players would see.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "backend/core/Text.h"
#include "support/TestBackend.h"

namespace korvex::backend::test {
namespace {

using nlohmann::json;

// googletest builds a new fixture for each test, so each starts with a fresh backend, its clock
// and an empty board.
class BackendChallenge : public ::testing::Test {
protected:
    void SetUp() override {
        runner = backend.Login("runner");
        rival = backend.Login("rival");
    }
    // Asks for the one entry around the player. A player with no accepted run still gets an entry,
    // with value 0, although the board itself lists nobody; the refusal tests rely on that 0.
    int64_t BoardValue(const Player& who) {
        Response around =
            backend.Get(std::string(kChallengePath) + "/around/" + who.id + "?count=1", rival.ticket);
        return around.body["entries"][0]["value"].get<int64_t>();
    }

    TestBackend backend;
    Player runner, rival;
};

TEST_F(BackendChallenge, ARunThatHoldsUpReachesTheBoardAndItsGhostIsPublic) {
    Response submitted = SubmitChallenge(backend, runner, 30.0);
    ASSERT_EQ(submitted.status, 200) << submitted;
    EXPECT_EQ(submitted.body["statistics"][0]["value"], SecondsToStat(30.0));
    EXPECT_TRUE(submitted.body["statistics"][0]["improved"].get<bool>());
    EXPECT_EQ(BoardValue(runner), SecondsToStat(30.0));

    Response ghost = backend.Get(
        "/v1/players/" + runner.id + "/data?keys=challenge_recording,challenge_version", rival.ticket);
    ASSERT_EQ(ghost.body["data"].size(), 2u);
    EXPECT_TRUE(DecodeRecording(ghost.body["data"]["challenge_recording"]["value"].get<std::string>()));

    // A slower run later the same day leaves the best where it is.
    Response slower = SubmitChallenge(backend, runner, 41.5);
    // A slower run is accepted, not refused; the improved flag tells that it changed nothing.
    ASSERT_EQ(slower.status, 200) << slower;
    EXPECT_FALSE(slower.body["statistics"][0]["improved"].get<bool>());
    EXPECT_EQ(BoardValue(runner), SecondsToStat(30.0));
}

TEST_F(BackendChallenge, RunsThatDoNotSupportTheirTimeAreRefused) {
    int32_t version = backend.CurrentVersion(runner);
    std::string level = backend.TodaysLevel(runner);
    int32_t thirty = SecondsToStat(30.0);
    std::string genuine = EncodeRecording(StraightRun(30.0));
    // The same 300 units squeezed into 3 s, ten samples to each time code.
    auto squeezed = StraightRun(30.0, 0);
    // Integer division merges neighbours, so codes 10 to 19 all become 1, while the positions stay
    // as they were.
    for (RecordingSample& sample : squeezed) sample.timeCode = static_cast<uint16_t>(sample.timeCode / 10);
    auto shuffled = StraightRun(30.0);
    auto cut = StraightRun(30.0);
    cut.resize(cut.size() / 2);
    std::swap(shuffled[200], shuffled[201]);
    // The truncated case cuts these raw bytes and encodes them again, so its Base64 is valid and
    // the recording inside is what fails.
    std::string bytes = *DecodeBase64(genuine);

    // The rows run in order against one player, and each write replaces the data of the row
    // before. The row without data therefore has to come first; later it would meet an earlier
    // row's data.
    const struct {
        const char* what;
        json data;  // written before the submission; null writes nothing
        // Posted as the statistic, apart from the time inside data. With 20 s posted against 30 s
        // stored, those two already disagree; with 45 s in both, it is the 30 s recording that
        // contradicts them.
        int32_t value;
        std::string code;
        std::string reason = {};
    } cases[] = {
        {"no challenge data at all", nullptr, thirty, "ChallengeDataMissing"},
        {"a faster time than the run's own", ChallengeData(thirty, version, level, genuine),
         SecondsToStat(20.0), "ChallengeTimeMismatch"},
        {"a forged time with a recording squeezed to match",
         ChallengeData(SecondsToStat(3.0), version, level, EncodeRecording(squeezed)), SecondsToStat(3.0),
         "ChallengeRunRefused", "SamplesTooClose"},
        {"a slower time than the run's own", ChallengeData(SecondsToStat(45.0), version, level, genuine),
         SecondsToStat(45.0), "ChallengeRunRefused", "TimeNotAsRecorded"},
        {"a faster time with a matching challenge_time",
         ChallengeData(SecondsToStat(0.001), version, level, genuine), SecondsToStat(0.001),
         "ChallengeRunRefused", "TimeNotAsRecorded"},
        {"a recording that stops before the finish",
         ChallengeData(thirty, version, level, EncodeRecording(cut)), thirty, "ChallengeRunRefused",
         "RunNotFinished"},
        {"time codes out of order", ChallengeData(thirty, version, level, EncodeRecording(shuffled)), thirty,
         "ChallengeRunRefused", "TimeGoesBack"},
        {"a recording that is not Base64", ChallengeData(thirty, version, level, "%%%%"), thirty,
         "RecordingInvalid"},
        {"a truncated recording",
         ChallengeData(thirty, version, level, EncodeBase64(bytes.substr(0, bytes.size() - 5))), thirty,
         "RecordingInvalid"},
        {"yesterday's run", ChallengeData(thirty, version - 1, level, genuine), thirty,
         "ChallengeVersionMismatch"},
        {"another level's run", ChallengeData(thirty, version, "level_z", genuine), thirty,
         "ChallengeLevelMismatch"},
        {"the value that means no time", ChallengeData(0, version, level, genuine), 0,
         "ChallengeTimeInvalid"},
    };
    for (const auto& c : cases) {
        if (!c.data.is_null()) {
            // ASSERT, because after a failed write the submission would be judged by an older
            // row's data.
            ASSERT_EQ(backend.Post("/v1/me/data", {{"data", c.data}, {"permission", "public"}}, runner.ticket)
                          .status,
                      200)
                << c.what;
        }
        Response refused =
            backend.Post("/v1/me/statistics", {{"statistics", {{{"name", kChallenge}, {"value", c.value}}}}},
                         runner.ticket);
        EXPECT_EQ(refused.status, 422) << c.what << ": " << refused;
        EXPECT_EQ(refused.code(), c.code) << c.what << ": " << refused.message();
        if (!c.reason.empty()) {
            EXPECT_EQ(refused.body["error"]["reason"], c.reason) << c.what << ": " << refused;
        }
        EXPECT_TRUE(refused.isErrorRecord()) << c.what;
        // Checked after each row, so that a value that slips through is blamed on the row that let
        // it in.
        EXPECT_EQ(BoardValue(runner), 0) << c.what;
    }
    EXPECT_EQ(backend.Get(kChallengePath, rival.ticket).body["entries"].size(), 0u);
}

// A rotation may name a level that has no scene yet: there is no course to judge its runs by.
TEST_F(BackendChallenge, RunsOfALevelWithoutACourseAreRefused) {
    // Makes level_z the current level, so the submission passes the level comparison that refuses
    // it in the test above and fails for lack of a course.
    ASSERT_EQ(
        backend.Admin("PUT", "/v1/admin/title-data", {{"data", {{"minigame", R"({"name": "level_z"})"}}}})
            .status,
        200);
    std::string recording = EncodeRecording(StraightRun(30.0));
    ASSERT_EQ(backend
                  .Post("/v1/me/data",
                        {{"data", ChallengeData(SecondsToStat(30.0), backend.CurrentVersion(runner),
                                                "level_z", recording)},
                         {"permission", "public"}},
                        runner.ticket)
                  .status,
              200);
    Response refused = backend.Post(
        "/v1/me/statistics", {{"statistics", {{{"name", kChallenge}, {"value", SecondsToStat(30.0)}}}}},
        runner.ticket);
    EXPECT_EQ(refused.status, 422) << refused;
    EXPECT_EQ(refused.body["error"]["reason"], "LevelNotShipped") << refused;
    EXPECT_EQ(BoardValue(runner), 0);
}

TEST_F(BackendChallenge, ARunSubmittedAfterTheResetBelongsToNoBoard) {
    std::string recording = EncodeRecording(StraightRun(30.0));
    // The version and level are read before the clock moves, so what is stored is a run that still
    // fits the day it was made.
    ASSERT_EQ(backend
                  .Post("/v1/me/data",
                        {{"data", ChallengeData(SecondsToStat(30.0), backend.CurrentVersion(runner),
                                                backend.TodaysLevel(runner), recording)},
                         {"permission", "public"}},
                        runner.ticket)
                  .status,
              200);
    // One second past midnight UTC the version has moved on, and the stored run still names the
    // old one.
    backend.clock.Set(UtcMs(2030, 3, 11, 0, 0, 1));
    Response late = backend.Post("/v1/me/statistics",
                                 {{"statistics", {{{"name", kChallenge}, {"value", SecondsToStat(30.0)}}}}},
                                 runner.ticket);
    EXPECT_EQ(late.code(), "ChallengeVersionMismatch");
    // The board of version 1 is asked for by number, and must be empty too.
    EXPECT_EQ(backend.Get(std::string(kChallengePath) + "?version=1", rival.ticket).body["entries"].size(),
              0u);
}

}  // namespace
}  // namespace korvex::backend::test
