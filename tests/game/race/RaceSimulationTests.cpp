#include "race/RaceSimulation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/CaseName.h"
#include "support/TestCourses.h"

namespace korvex::test {
namespace {

using ::testing::HasSubstr;

// --- input timelines ---------------------------------------------------------------------------

TEST(RaceSimInput, ReadsATimeline) {
    auto parsed = ParseSimInput(R"([{"t": 0, "horizontal": 1},
                                    {"t": 1.5, "horizontal": -0.5, "jump": true, "fire": true, "skill": true},
                                    // comments are allowed
                                    {"t": 1.5}])",
                                "in.json");
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    const auto& in = parsed.value();
    ASSERT_EQ(in.size(), 3u);
    EXPECT_FLOAT_EQ(in[0].horizontal, 1);
    EXPECT_FALSE(in[0].jump);
    EXPECT_FLOAT_EQ(in[1].t, 1.5f);
    EXPECT_FLOAT_EQ(in[1].horizontal, -0.5f);
    EXPECT_TRUE(in[1].jump && in[1].fire && in[1].skill);
    EXPECT_FLOAT_EQ(in[2].horizontal, 0);
}

struct BadInput {
    const char* text;
    const char* problem;
};

class RaceSimBadInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(RaceSimBadInput, NamesTheProblem) {
    auto parsed = ParseSimInput(GetParam().text, "in.json");
    ASSERT_FALSE(parsed.ok());
    EXPECT_THAT(parsed.error(), HasSubstr("in.json"));
    EXPECT_THAT(parsed.error(), HasSubstr(GetParam().problem));
}

INSTANTIATE_TEST_SUITE_P(, RaceSimBadInput,
                         ::testing::Values(BadInput{"[", "not JSON"}, BadInput{"{}", "expected an array"},
                                           BadInput{"[3]", "entry 0 is not an object"},
                                           BadInput{R"([{"horizontal": 1}])", "has no \"t\""},
                                           BadInput{R"([{"t": -1}])", "negative"},
                                           BadInput{R"([{"t": 2}, {"t": 1}])", "entry 1: \"t\" goes back"},
                                           BadInput{R"([{"t": 0, "horizontal": 2}])", "-1..1"},
                                           BadInput{R"([{"t": 0, "jump": 1}])",
                                                    "\"jump\" must be true or false"},
                                           BadInput{R"([{"t": "soon"}])", "\"t\" must be a number"},
                                           BadInput{R"([{"t": 0, "left": true}])", "unknown key \"left\""}),
                         NameByMember<&BadInput::problem>());

// --- races -------------------------------------------------------------------------------------

/// The game's content with the test courses of tests/data/race/levels as its levels.
class RaceSim : public TestCourses {
protected:
    static SimReport Run(SimOptions options) {
        auto report = RunRaceSimulation(options);
        EXPECT_TRUE(report.ok()) << report.error();
        return report.ok() ? report.value() : SimReport{};
    }
    static std::string WithoutWallTime(const std::string& json) {
        return std::regex_replace(json, std::regex("\"wallSeconds\":[^,]*,"), "");
    }

    static constexpr const char* kStraight = "levels/test/straight.scene.json";
};

TEST_F(RaceSim, HoldingRightFinishesTheStraight) {
    SimReport report = Run({kStraight, 3, 60, std::nullopt});
    EXPECT_TRUE(report.finished);
    EXPECT_EQ(report.level, kStraight);
    // 60 units at the runner's top speed of about 13 units per second, from a standing start.
    EXPECT_GT(report.finishTime, 4.5f);
    EXPECT_LT(report.finishTime, 6.5f);
    EXPECT_NEAR(static_cast<float>(report.frames) / 60.0f, report.finishTime + 1.2f, 0.1f)
        << "the race starts when the pistol's 1.2 s spin ends";
    ASSERT_EQ(report.standings.size(), 1u);
    EXPECT_TRUE(report.standings[0].isPlayer);
    EXPECT_EQ(report.standings[0].playerName, "Player");
    EXPECT_FLOAT_EQ(report.standings[0].time, report.finishTime);
    ASSERT_EQ(report.events.size(), 2u);
    EXPECT_EQ(report.events[0].type, "lap");
    EXPECT_EQ(report.events[1].type, "finish");
    EXPECT_FLOAT_EQ(report.events[1].t, report.finishTime);
}

TEST_F(RaceSim, SameSeedAndInputGiveTheSameOutput) {
    const std::string first = SimReportJson(Run({kStraight, 11, 60, std::nullopt}));
    const std::string second = SimReportJson(Run({kStraight, 11, 60, std::nullopt}));
    EXPECT_EQ(WithoutWallTime(first), WithoutWallTime(second));
    EXPECT_THAT(first, ::testing::StartsWith(
                           R"({"level":"levels/test/straight.scene.json","seed":11,"finished":true,)"));
    EXPECT_THAT(first, HasSubstr(R"("standings":[{"rank":0,"playerName":"Player","time":)"));
    EXPECT_THAT(first, HasSubstr(R"("events":[{"t":)"));
}

TEST_F(RaceSim, FollowsTheInputTimeline) {
    // Right for two seconds, then let go: the runner brakes and never reaches the line.
    SimReport stopped = Run({kStraight, 1, 20, std::vector<SimInput>{{0, 1}, {2, 0}}});
    EXPECT_FALSE(stopped.finished);
    EXPECT_TRUE(stopped.standings.empty());
    EXPECT_NEAR(static_cast<float>(stopped.frames) / 60.0f, 20, 0.05f);
    EXPECT_THAT(SimReportJson(stopped), HasSubstr(R"("finished":false,"finishTime":null,)"));

    // A second the wrong way costs more than that second.
    SimReport turning = Run({kStraight, 1, 20, std::vector<SimInput>{{0, 1}, {1, -1, true}, {2, 1}}});
    SimReport running = Run({kStraight, 1, 20, std::vector<SimInput>{{0, 1}}});
    ASSERT_TRUE(turning.finished);
    ASSERT_TRUE(running.finished);
    EXPECT_GT(turning.finishTime, running.finishTime + 1);
}

struct BadLevel {
    const char* level;
    float maxSeconds;
    const char* problem;
};

class RaceSimBadLevel : public RaceSim, public ::testing::WithParamInterface<BadLevel> {};

TEST_P(RaceSimBadLevel, IsAnErrorNamingIt) {
    auto report = RunRaceSimulation({GetParam().level, 1, GetParam().maxSeconds, std::nullopt});
    ASSERT_FALSE(report.ok());
    EXPECT_THAT(report.error(), HasSubstr(GetParam().problem));
}

INSTANTIATE_TEST_SUITE_P(
    , RaceSimBadLevel,
    ::testing::Values(BadLevel{"", 10, "no level given"},
                      BadLevel{"levels/test/missing.scene.json", 10,
                               "no level \"levels/test/missing.scene.json\""},
                      BadLevel{"vale_ponte", 10, "which does not exist"},
                      BadLevel{"settings/physics", 10, "failed to load"},
                      BadLevel{"levels/test/no_game.scene.json", 10, "has no race controller"},
                      BadLevel{"levels/test/straight.scene.json", 0, "more than 0 seconds"}),
    NameByMember<&BadLevel::problem>());

// --- the shipped courses -----------------------------------------------------------------------

/// Every race course the game ships (content/levels).
std::vector<std::string> ShippedCourses() {
    std::vector<std::string> courses;
    const std::filesystem::path root = KORVEX_CONTENT_DIR;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root / "levels", ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->path().filename().string().ends_with(".scene.json"))
            courses.push_back(std::filesystem::relative(it->path(), root).generic_string());
    std::sort(courses.begin(), courses.end());
    return courses;
}

using RaceShippedCourses = RaceSimFixture;

TEST_F(RaceShippedCourses, EveryCourseRacesTheSameTwice) {
    const auto courses = ShippedCourses();
    if (courses.empty()) GTEST_SKIP() << "no courses under content/levels yet";
    for (const std::string& course : courses) {
        SCOPED_TRACE(course);
        auto first = RunRaceSimulation({course, 5, 240, std::nullopt});
        ASSERT_TRUE(first.ok()) << first.error();
        auto second = RunRaceSimulation({course, 5, 240, std::nullopt});
        ASSERT_TRUE(second.ok()) << second.error();
        EXPECT_EQ(
            std::regex_replace(SimReportJson(first.value()), std::regex("\"wallSeconds\":[^,]*,"), ""),
            std::regex_replace(SimReportJson(second.value()), std::regex("\"wallSeconds\":[^,]*,"), ""));
        EXPECT_GT(first.value().frames, 60u);
    }
}

}  // namespace
}  // namespace korvex::test
