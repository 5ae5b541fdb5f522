/*
 * Drives AnalyticsManager with SendEvent and compares three views of the same events: the
 * in-memory queue, the log file of one JSON object per line, and the counts the service returns to
 * its admin route. Events sent before Login stay queued, so the tests log in and then step frames
 * until Queued() is zero before they ask for counts. The log is written without a login, which
 * lets a test check an event's final form before anything is sent.
 */
#include "online/AnalyticsManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "OnlineFixture.h"

namespace korvex::test {
namespace {

using nlohmann::json;
using VelmorLib::Analytics::AnalyticsManager;

class Analytics : public OnlineTest {
protected:
    Analytics() {
        analytics_ = Spawn("Analytics").AddComponent<AnalyticsManager>();
        analytics_->analyticsDebugText = false;
    }

    // Flattens the count rows into one object from name to count, so the order of the rows does
    // not matter to a comparison. An answer without "counts" gives an empty object.
    json Counted(const std::string& query = "") {
        backend::test::Response counts = service().Send("GET", "/v1/admin/analytics" + query, nullptr,
                                                        {{"X-Admin-Key", backend::test::kAdminKey}});
        EXPECT_EQ(counts.status, 200) << counts;
        json byName = json::object();
        for (const json& row : counts.body.value("counts", json::array()))
            byName[row["name"].get<std::string>()] = row["count"];
        return byName;
    }

    // A log file that does not exist gives an empty list, which the disabled-events test relies
    // on. A line that is not complete JSON makes the parse throw and fails the test.
    static std::vector<json> LogLines() {
        std::vector<json> lines;
        std::ifstream in(AnalyticsManager::LogFile());
        for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
        return lines;
    }

    AnalyticsManager* analytics_ = nullptr;
};

TEST_F(Analytics, EventsWaitForTheLoginThenReachTheServiceOnceEach) {
    // Parameters of three types go in, and all come out as text: 2 becomes "2" and true becomes
    // "True".
    analytics_->SendEvent("level_start", {{"level", "vale_ponte"}, {"attempt", 2}, {"ghost", true}});
    analytics_->SendEvent("ads_10");
    // What the service would refuse is mended, so it cannot cost the others their batch.
    analytics_->SendEvent("odd name!", {{"bad key", std::string(300, 'x')}});
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(analytics_->Queued(), 3u) << "no login yet: nothing is sent";
    const std::vector<json> logged = LogLines();
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_EQ(logged[2]["name"], "odd_name_");
    EXPECT_EQ(logged[2]["parameters"]["bad_key"].get<std::string>().size(), 200u);
    EXPECT_EQ(logged[0], json::parse(R"({"name": "level_start", "time": "2030-03-10T12:00:00Z",
                                        "parameters": {"level": "vale_ponte", "attempt": "2", "ghost": "True"}})"));

    Login("device-analytics");
    ASSERT_TRUE(StepUntil([&] { return analytics_->Queued() == 0; }));
    EXPECT_EQ(Counted(), json::parse(R"({"ads_10": 1, "level_start": 1, "odd_name_": 1})"));
}

TEST_F(Analytics, AFailedBatchIsSentAgainLaterAndNotTwice) {
    Login("device-analytics");
    service().Stop();
    analytics_->SendEvent("race_finished");
    // The first try fails against the stopped service and the event waits.
    ASSERT_TRUE(
        StepUntil([&] { return facade().Client().Outstanding() == 0 && analytics_->Queued() == 1; }, 400));
    service().Start();
    ASSERT_TRUE(StepUntil([&] { return analytics_->Queued() == 0; }));
    EXPECT_EQ(Counted(), json::parse(R"({"race_finished": 1})"));
}

TEST_F(Analytics, AFullQueueDropsTheOldestAndSaysSoInTheLog) {
    // Five events beyond the limit push out the five oldest, so the queue stays at kMaxQueued and
    // Dropped() is 5.
    for (size_t i = 0; i < AnalyticsManager::kMaxQueued + 5; ++i)
        analytics_->SendEvent("tap", {{"n", static_cast<int>(i)}});
    EXPECT_EQ(analytics_->Queued(), AnalyticsManager::kMaxQueued);
    EXPECT_EQ(analytics_->Dropped(), 5u);
    Frame();
    const std::vector<json> logged = LogLines();
    // The log keeps dropped events too: kMaxQueued + 5 event lines and a single line for all five
    // drops make kMaxQueued + 6.
    ASSERT_EQ(logged.size(), AnalyticsManager::kMaxQueued + 6) << "every event, then the drop";
    EXPECT_EQ(logged.back().value("dropped", 0), 5);

    Login("device-analytics");
    ASSERT_TRUE(StepUntil([&] { return analytics_->Queued() == 0; }));
    // The literal 1000 ties this check to the value of kMaxQueued; changing the constant means
    // changing it here.
    EXPECT_EQ(Counted("?name=tap"), json::parse(R"({"tap": 1000})"));
}

TEST_F(Analytics, DisabledEventsGoNowhereAndUserPropertiesRefreshAtMostEveryFiveSeconds) {
    int refreshed = 0;
    analytics_->OnUpdateUserProperties.Subscribe(*analytics_, [&](AnalyticsManager&) { ++refreshed; });
    analytics_->DisableEventSending();
    analytics_->SendEvent("hidden");
    EXPECT_EQ(analytics_->Queued(), 0u);
    EXPECT_TRUE(LogLines().empty());
    analytics_->EnableEventSending();

    for (int i = 0; i < 6 * 60; ++i) Frame();  // past the first five seconds of game time
    // No frame passes between these two events, so together they can account for only one refresh.
    analytics_->SendEvent("a");
    analytics_->SendEvent("b");
    EXPECT_EQ(refreshed, 1);
    for (int i = 0; i < 6 * 60; ++i) Frame();
    analytics_->SendEvent("c");
    EXPECT_EQ(refreshed, 2);
}

}  // namespace
}  // namespace korvex::test
