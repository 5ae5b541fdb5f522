/*
 * Checks the plain helpers of the online facade first, then what happens to the service and the
 * managers as the facade starts and goes. Version comparison, tick conversion and board parsing
 * are called directly, with no fixture. The OnlineTest cases use a running facade: one empties the
 * backend address before login, and two step 600 frames, take the facade down and read the save
 * file back. Those two set lastTimeSaved to the same moment as their own start time, because the
 * saved play time is compared with the span measured from there.
 */
#include <filesystem>

#include "engine/core/Time.h"
#include "engine/platform/DataFolder.h"
#include "online/AppRestarter.h"
#include "online/OnlineFixture.h"
#include "persistence/save/KorvexSave.h"
#include "persistence/save/SaveGameManager.h"
#include "persistence/save/SaveSystem.h"
#include "support/LogCapture.h"

namespace korvex::test {
namespace {

using VelmorLib::Playfab::FromTicks;
using VelmorLib::Playfab::kTickZero;
using VelmorLib::Playfab::ReadLeaderboard;
using VelmorLib::Playfab::ToTicks;

// Parts compare as whole numbers from the left, so 1.10 beats 1.9 because 10 > 9, where a text
// comparison would say the opposite. If all shared parts are equal, the version with more parts is
// greater, even when the extra part is zero, as in 0.1.0 against 0.1.
TEST(FacadeRules, DottedVersionsCompareByTheirNumbers) {
    struct Case {
        const char* first;
        const char* second;
        bool greater;
    };
    const std::vector<Case> table = {
        {"1.10", "1.9", true},  {"1.9", "1.10", false},  {"2.0", "1.99.99", true}, {"1.2", "1.2", false},
        {"1.2.1", "1.2", true}, {"1.2", "1.2.1", false}, {"0.1.0", "0.1", true},   {"10", "9.9", true},
    };
    for (const Case& c : table)
        EXPECT_EQ(PlayfabManager::IsVersionGreaterThan(c.first, c.second), c.greater)
            << c.first << " > " << c.second;
}

// One empty or non-numeric part spoils the comparison whichever side it is on: the answer is false
// and a single error is logged.
TEST(FacadeRules, AVersionThatIsNotNumbersIsNeverGreaterAndIsLogged) {
    for (auto [first, second] : {std::pair{"1.2.a", "1.0"}, std::pair{"1.0", "1.2.a"}, std::pair{"", "1.0"},
                                 std::pair{"1..2", "1.0"}, std::pair{"1.0", "-"}}) {
        // A new capture for each pair keeps the errors of earlier pairs out of the count of one.
        LogCapture log;
        EXPECT_FALSE(PlayfabManager::IsVersionGreaterThan(first, second));
        auto errors = log.Texts(engine::LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u) << first << " / " << second;
        // The whole text is compared, which fixes both its wording and the order of the two
        // versions.
        EXPECT_EQ(errors[0], std::string("Erro tentando comparar versões ") + first + " com " + second);
    }
}

TEST(FacadeRules, TicksCountFromTheYearOne) {
    EXPECT_EQ(ToTicks(kTickZero), 0);
    EXPECT_EQ(FromTicks(0), kTickZero);
    auto unixEpoch = VelmorLib::Playfab::DateTime(std::chrono::microseconds(0));
    // 719162 days lie between 0001-01-01 and the Unix epoch; at 864000000000 ticks of 100 ns a
    // day, that makes this number.
    EXPECT_EQ(ToTicks(unixEpoch), 621355968000000000LL);
    EXPECT_EQ(FromTicks(ToTicks(kFacadeNow)), kFacadeNow);
}

TEST(FacadeRules, AnswersOfTheWrongShapeAreFailuresNotCrashes) {
    // Either outcome passes, an error with a text or a board whose unreadable value became 0. An
    // exception or an error without text does not.
    for (const char* text :
         {R"({"entries": 5})", R"([])", R"({"version": "x", "entries": [{"value": "high"}]})"}) {
        auto body = nlohmann::json::parse(text);
        auto board = ReadLeaderboard(body);
        if (board) {
            // at(0) throws on an empty list, so a board accepted without its entry fails here too.
            EXPECT_EQ(board->leaderboard.at(0).statValue, 0) << text;
        } else {
            EXPECT_FALSE(board.error().empty()) << text;
        }
    }
}

// A board whose version cannot be read is refused whole: read as 0 it would mark an empty board
// as today's and the daily version as known.
TEST(FacadeRules, ABoardWithoutAReadableVersionIsRefused) {
    // Each fragment brings its own comma, so the empty one still gives valid JSON, with no version
    // at all. 4294967296 is 2^32, which would turn into 0 if it were cut to 32 bits.
    for (const char* version : {"", R"("version": null,)", R"("version": "7",)", R"("version": 7.5,)",
                                R"("version": -1,)", R"("version": 4294967296,)", R"("version": [7],)"}) {
        auto body = nlohmann::json::parse(std::string("{") + version + R"("entries": []})");
        auto board = ReadLeaderboard(body);
        EXPECT_FALSE(board) << body.dump();
    }
    // Zero is a real version, so it cannot double as a mark for an unreadable one; 2147483647 is
    // the largest value of a 32-bit int.
    for (int version : {0, 42, 2147483647}) {
        auto board = ReadLeaderboard({{"version", version}, {"entries", nlohmann::json::array()}});
        ASSERT_TRUE(board) << version;
        EXPECT_EQ(board->version, version);
    }
}

using EmbeddedServiceTest = OnlineTest;

TEST_F(EmbeddedServiceTest, WithoutAnAddressTheServiceRunsInsideTheGame) {
    facade().backendUrl.clear();
    Run(facade().PlayfabLogin("embedded-player", {}));
    EXPECT_FALSE(facade().loggedPlayerId.empty());
    // rfind with position 0 tests the start of the text only, which leaves the port open.
    EXPECT_EQ(facade().EmbeddedServiceUrl().rfind("http://127.0.0.1:", 0), 0u)
        << facade().EmbeddedServiceUrl();
    EXPECT_TRUE(std::filesystem::exists(engine::DataFolder() / "backend.db"));
    FailureRegistry caches = Batch([this] {
        std::vector<engine::Routine> list;
        list.push_back(facade().CacheUserInventory());
        list.push_back(facade().RetrieveLeaderboardChallenge());
        return list;
    }());
    EXPECT_FALSE(caches.requestError);
    EXPECT_TRUE(facade().dailyChallengeVersionKnown);
    EXPECT_TRUE(facade().CheckForInternetConnection());
    // The service is still running here, so the flag alone turns the answer to false.
    facade().simulateInternetLoss = true;
    EXPECT_FALSE(facade().CheckForInternetConnection());
}

TEST_F(EmbeddedServiceTest, ARestartTakesTheManagersDownAndKeepsThePlayTime) {
    Run(facade().PlayfabLogin("restart-player", {}));
    auto* saves = Spawn("Saves").AddComponent<VelmorLib::Saving::SaveGameManager>();
    saves->saveGame = std::make_unique<KorvexSave>();
    PopupManager::Get();
    auto* restarter = Spawn("Restarter").AddComponent<VelmorLib::Playfab::AppRestarter>();
    saves->lastTimeSaved = engine::Time::GameTime();
    float start = engine::Time::GameTime();
    engine().StepFrames(600);
    float played = engine::Time::GameTime() - start;
    // Capturing starts after the 600 frames, so the errors counted below come from the restart and
    // the frame after it.
    LogCapture log;
    restarter->RestartApp();
    Frame();
    EXPECT_EQ(PopupManager::Instance().Get(), nullptr);
    EXPECT_EQ(PlayfabManager::Instance().Get(), nullptr);
    EXPECT_EQ(VelmorLib::Saving::SaveGameManager::Instance(), nullptr);
    EXPECT_EQ(VelmorLib::Playfab::AppRestarter::Instance().Get(), restarter) << "it survives";
    ASSERT_EQ(log.Texts(engine::LogLevel::Error).size(), 1u) << "no scene manager in this test";
    // Saved with the session's play time, counted once.
    auto reloaded = VelmorLib::Saving::SaveSystem::ReadFile(VelmorLib::Saving::SaveSystem::SavePath());
    ASSERT_TRUE(reloaded) << reloaded.error();
    // Adding the session twice would give about twice the played time, far outside this tolerance.
    EXPECT_NEAR(reloaded.value()->timePlayed, played, 0.1f);
}

// The facade's real-time clock and the save manager's game time both cover the session; only one
// may reach the save.
TEST_F(EmbeddedServiceTest, APlaySessionIsCountedOnceWhenTheFacadeGoes) {
    auto* saves = Spawn("Saves").AddComponent<VelmorLib::Saving::SaveGameManager>();
    saves->saveGame = std::make_unique<KorvexSave>();
    saves->lastTimeSaved = engine::Time::GameTime();
    float start = engine::Time::GameTime();
    float realStart = facade().gameTime;
    engine().StepFrames(600);
    float played = engine::Time::GameTime() - start;
    // With more than 5 s played, a session counted twice misses the final check by over 5 s
    // against a tolerance of 0.1 s.
    ASSERT_GT(played, 5.0f);
    ASSERT_NEAR(facade().gameTime - realStart, played, 0.05f) << "both clocks saw the same session";
    // The test asks for no save itself; the file read below has to hold the session once the
    // facade is gone.
    engine::Destroy(&facade().gameObject());
    Frame();
    ASSERT_EQ(PlayfabManager::Instance().Get(), nullptr);
    auto reloaded = VelmorLib::Saving::SaveSystem::ReadFile(VelmorLib::Saving::SaveSystem::SavePath());
    ASSERT_TRUE(reloaded) << reloaded.error();
    EXPECT_NEAR(reloaded.value()->timePlayed, played, 0.1f);
}

}  // namespace
}  // namespace korvex::test
