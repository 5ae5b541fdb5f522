// Bots racing whole courses in the headless race simulation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "race/RaceSimulation.h"
#include "support/CaseName.h"
#include "support/TestCourses.h"

namespace korvex::test {
namespace {

using ::testing::HasSubstr;

using BotRace = RaceSimFixture;

// Each parameter is the content path of one shipped course, so every course is reported as a test
// of its own.
class BotRaceShipped : public BotRace, public ::testing::WithParamInterface<const char*> {};

TEST_P(BotRaceShipped, EveryBotFinishesTheCourse) {
    auto report = RunRaceSimulation({GetParam(), 3, 120, std::nullopt});
    ASSERT_TRUE(report.ok()) << report.error();
    const SimReport& r = report.value();
    ASSERT_EQ(r.runners.size(), 4u) << "the player and three bots";
    int bots = 0;
    for (const SimRunner& runner : r.runners) {
        SCOPED_TRACE(runner.name);
        EXPECT_TRUE(runner.finished);
        // A runner counted as finished right at the start would pass the check above but not this
        // one.
        EXPECT_GT(runner.time, 5);
        if (!runner.isPlayer) ++bots;
    }
    EXPECT_EQ(bots, 3);
    EXPECT_EQ(r.standings.size(), 4u);
    // The expected text stops before the time, which differs from course to course.
    EXPECT_THAT(SimReportJson(r), HasSubstr(R"({"name":"Bia","isPlayer":false,"finished":true,"time":)"));
}

// The prefix is left empty. The name is cut from the path: "levels/world1/level1.scene.json" loses
// its first folder and everything from the first dot, leaving "world1/level1" for CaseName. The
// world has to stay, because both worlds have a level1 and gtest refuses duplicate names.
INSTANTIATE_TEST_SUITE_P(
    , BotRaceShipped,
    ::testing::Values("levels/world1/level1.scene.json", "levels/world1/level2.scene.json",
                      "levels/world1/level3.scene.json", "levels/world1/level4.scene.json",
                      "levels/world1/level5.scene.json", "levels/world1/level6.scene.json",
                      "levels/world2/level1.scene.json", "levels/world2/level2.scene.json"),
    [](const auto& info) {
        std::string_view path = info.param;
        path.remove_prefix(path.find('/') + 1);
        return CaseName(path.substr(0, path.find('.')));
    });

TEST_F(BotRace, RunnersOutOfTimeAreReportedUnfinished) {
    // The same course is finished by everyone in the suite above; only the third value differs, 4
    // instead of 120, and it ends the run too early.
    auto report = RunRaceSimulation({"levels/world1/level4.scene.json", 3, 4, std::nullopt});
    ASSERT_TRUE(report.ok()) << report.error();
    EXPECT_FALSE(report.value().finished);
    ASSERT_EQ(report.value().runners.size(), 4u);
    for (const SimRunner& runner : report.value().runners) EXPECT_FALSE(runner.finished) << runner.name;
    const std::string json = SimReportJson(report.value());
    // An unfinished runner keeps its entry, with a null time instead of a number that could be
    // taken for a result.
    EXPECT_THAT(json, HasSubstr(R"({"name":"Caio","isPlayer":false,"finished":false,"time":null})"));
    EXPECT_THAT(SimReportText(report.value()), HasSubstr("Caio: not finished"));
}

/// The game's content with this suite's test levels beside it, under "tests/".
class BotRaceTestLevels : public BotRace {
protected:
    void SetUp() override {
        // The base fixture is set up first, then the overlay makes paths such as
        // "tests/bot_cycle.scene.json" resolve.
        BotRace::SetUp();
        OverlayContent(KORVEX_TEST_DATA_DIR "/competitors/levels", "tests");
    }
};

TEST_F(BotRaceTestLevels, ABrokenBotPathIsALevelError) {
    auto report = RunRaceSimulation({"tests/bot_cycle.scene.json", 1, 10, std::nullopt});
    ASSERT_FALSE(report.ok());
    // The message names the nodes in walking order and repeats the first to show where the loop
    // closes.
    EXPECT_THAT(report.error(), HasSubstr("the bot path has a cycle: \"Middle\" -> \"End\" -> \"Middle\""));
}

TEST_F(BotRaceTestLevels, ABotsOnlyShowEndsWhenTheBotsHaveFinished) {
    auto report = RunRaceSimulation({"tests/bot_show.scene.json", 2, 60, std::nullopt});
    ASSERT_TRUE(report.ok()) << report.error();
    const SimReport& r = report.value();
    // The overall flag belongs to the player, so it stays false although both bots finish.
    EXPECT_FALSE(r.finished) << "the player's runner never ran";
    ASSERT_EQ(r.runners.size(), 2u);
    for (const SimRunner& runner : r.runners) {
        EXPECT_FALSE(runner.isPlayer);
        EXPECT_TRUE(runner.finished) << runner.name;
    }
    // At 60 frames a second, 20 seconds are 1200 frames. A show that ran on to its limit of 60
    // would fail here.
    EXPECT_LT(static_cast<float>(r.frames) / 60, 20) << "over once both bots are in";
}

}  // namespace
}  // namespace korvex::test
