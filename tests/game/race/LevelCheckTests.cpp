/*
 * Feeds the level checker a real course, whole or damaged in one known way, and reads back its
 * report. CheckBroken copies the course JSON, applies one edit, writes the result to a temporary
 * folder mounted as content and runs the checker on that path. The parameterised test expects each
 * damage to be named in the report's problems, while the plain tests cover a passing course, too
 * small a time budget and the list of shipped levels.
 */
#include "race/LevelCheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/content/Content.h"
#include "support/CaseName.h"
#include "support/TestCourses.h"

namespace korvex::test {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// The first course, sound as it ships, broken one way per case.
constexpr const char* kSound = "levels/world1/level1.scene.json";

// Returns a reference into the scene, so callers edit the document in place. The first object with
// the name wins, and a missing name throws, so a case cannot go on without having broken anything.
json& Object(json& scene, const std::string& name) {
    for (json& object : scene["objects"])
        if (object.value("name", "") == name) return object;
    throw std::runtime_error("no object " + name);
}

// A null apply leaves the course as it is. The problem text is matched as a substring, so it can
// stop partway through a coordinate.
struct Breakage {
    const char* name;
    std::function<void(json& scene)> apply;
    const char* problem;
};

class LevelCheckBroken : public RaceSimFixture, public ::testing::WithParamInterface<Breakage> {
protected:
    // The budget is the time in seconds that a runner has to finish. The checks in here are
    // EXPECTs because ASSERT needs a function that returns void.
    LevelCheckReport CheckBroken(const Breakage& breakage, float budget = 120) {
        auto file = engine::Content::Resolve(kSound);
        EXPECT_TRUE(file.ok());
        auto scene = engine::Content::ReadJson(file.value());
        EXPECT_TRUE(scene.ok());
        json broken = scene.value();
        if (breakage.apply) breakage.apply(broken);
        // The unnamed stream is closed at the end of this statement, so the file is complete on
        // disk before CheckLevels reads it.
        std::ofstream(folder_ / "level.scene.json") << broken.dump(1);
        OverlayContent(folder_.path(), "broken");
        LevelCheckOptions options;
        options.levels = {"broken/level.scene.json"};
        options.seeds = 2;
        options.budgetSeconds = budget;
        auto reports = CheckLevels(options);
        EXPECT_EQ(reports.size(), 1u);
        // A failed EXPECT does not stop the function, and front() on an empty vector is undefined,
        // hence the blank report.
        return reports.empty() ? LevelCheckReport{} : reports.front();
    }

    static std::string Problems(const LevelCheckReport& report) {
        std::string all;
        for (const std::string& problem : report.problems) all += problem + "\n";
        return all;
    }

    TempFolder folder_;
};

// A TEST_F has no parameter to read, so the breakage is written out here instead of coming from
// GetParam.
TEST_F(LevelCheckBroken, TheShippedCoursePassesWithEveryRunnerSummarised) {
    const LevelCheckReport report = CheckBroken({"sound", nullptr, ""});
    EXPECT_TRUE(report.Passed()) << Problems(report);
    EXPECT_EQ(report.seedsRaced, 2);
    ASSERT_EQ(report.runners.size(), 4u);
    for (const LevelCheckRunner& runner : report.runners) {
        // Two finishes for two seeds means that no runner dropped out of either race.
        EXPECT_EQ(runner.finishes, 2) << runner.name;
        EXPECT_GE(runner.bestPlace, 1);
        EXPECT_LE(runner.worstPlace, 4);
        EXPECT_LE(runner.fastest, runner.slowest);
    }
    EXPECT_THAT(LevelCheckText(report), HasSubstr("PASS broken/level.scene.json, 2 seeds"));
}

// The same sound course with 3 seconds in place of 120, so the budget is the only thing that can
// fail it.
TEST_F(LevelCheckBroken, ARunnerThatCannotFinishInTheBudgetFailsTheLevel) {
    const LevelCheckReport report = CheckBroken({"sound", nullptr, ""}, 3);
    EXPECT_FALSE(report.Passed());
    EXPECT_THAT(Problems(report), HasSubstr("does not finish within 3.00 s (every seed)"));
}

TEST_P(LevelCheckBroken, NamesWhatIsWrong) {
    const LevelCheckReport report = CheckBroken(GetParam());
    EXPECT_FALSE(report.Passed());
    EXPECT_THAT(Problems(report), HasSubstr(GetParam().problem));
    EXPECT_THAT(LevelCheckText(report), HasSubstr("FAIL broken/level.scene.json"));
}

// The edits pick components by index, so they depend on the order of components in the course
// file.
INSTANTIATE_TEST_SUITE_P(
    Kinds, LevelCheckBroken,
    ::testing::Values(
        Breakage{"BoundsShortOfTheCourse",
                 [](json& s) {
                     // Pulls the right edge in to x = 60. A runner is reported soon after crossing
                     // it, so the expected text needs only the first digit of x.
                     Object(s, "Map Bounds")["components"][0]["points"] =
                         json::array({{-16, -8}, {60, -8}, {60, 12}, {-16, 12}});
                 },
                 "left the course bounds at (6"},
        Breakage{"FinishLineThatCountsNobody",
                 [](json& s) { Object(s, "Finish Line")["components"][1]["enabled"] = false; },
                 "passed the finish line at (11"},
        Breakage{"StarOutOfReach",
                 [](json& s) {
                     s["objects"].push_back({{"template", "templates/devices/Star"},
                                             {"name", "Sky Star"},
                                             {"position", {60, 40}}});
                 },
                 "star \"Sky Star\" at (60.0, 40.0) is collected on no run"},
        Breakage{
            "TemplateThatIsNotThere",
            [](json& s) {
                s["objects"].push_back({{"template", "templates/devices/NoSuchDevice"}, {"name", "Nothing"}});
            },
            "\"template\" names \"templates/devices/NoSuchDevice\", which resolves to nothing"},
        Breakage{"WarningWhileItLoads",
                 [](json& s) {
                     // Swaps the blocking lines for one child that has nothing but a name, which
                     // the map component warns about when it reads them.
                     Object(s, "Blocking Lines")["children"] = json::array({{{"name", "Not A Line"}}});
                 },
                 "logs while it races: MapProgress on \"Map Progress\": blocking line"},
        Breakage{"NobodyToRace",
                 [](json& s) {
                     // Leaves out the three opponents by building a new array, since erasing from
                     // the array inside a range loop would invalidate its iterators.
                     json kept = json::array();
                     for (json& o : s["objects"])
                         if (o.value("name", "") != "Bia" && o.value("name", "") != "Caio" &&
                             o.value("name", "") != "Duda")
                             kept.push_back(o);
                     s["objects"] = kept;
                 },
                 "the player races nobody (every seed)"}),
    NameByMember<&Breakage::name>());

using LevelCheckShipped = RaceSimFixture;

TEST_F(LevelCheckShipped, ListsEveryWorldLevelOnceInPlayOrder) {
    const std::vector<std::string> levels = ShippedLevels();
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels.front(), "levels/world1/level1.scene.json");
    // Compares each pair once, which finds duplicates without sorting and so keeps the play order
    // under test.
    for (size_t i = 0; i < levels.size(); ++i)
        for (size_t j = i + 1; j < levels.size(); ++j) EXPECT_NE(levels[i], levels[j]);
}

// The lap course starts past its finish line: the stretch between them must not rank a runner
// that has just counted its first lap as nearly done.
TEST_F(LevelCheckShipped, ALapCourseProgressDoesNotFoldAfterTheLine) {
    LevelCheckOptions options;
    options.levels = {"levels/world1/level4.scene.json"};
    auto reports = CheckLevels(options);
    ASSERT_EQ(reports.size(), 1u);
    // Other problems are let through here, because only complaints about the progress map matter
    // to this case.
    for (const std::string& problem : reports.front().problems)
        EXPECT_THAT(problem, ::testing::Not(HasSubstr("progress map"))) << problem;
}

}  // namespace
}  // namespace korvex::test
