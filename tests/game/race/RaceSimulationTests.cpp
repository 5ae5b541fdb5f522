/*
 * Puts the race simulation through its paces from outside: input timelines are parsed, races are
 * run from a SimOptions, and the SimReport or error that comes back is checked. Small test courses
 * pin down timing, input and error texts, while the shipped courses are checked for properties
 * such as complete standings, ordered events and runners inside the bounds. Repeatability is
 * judged by comparing report JSON with the wall time cut out. The same comparison is then made
 * between a race run alone and the same race run in a thread batch, on bare threads or through the
 * worker batch. Checks that need the live Game go through the finish callback in the options.
 */
#include "race/RaceSimulation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "race/Game.h"
#include "race/MapProgress.h"
#include "race/RaceBatch.h"
#include "race/StartPistol.h"
#include "support/CaseName.h"
#include "support/TestCourses.h"

namespace korvex::test {
namespace {

using ::testing::HasSubstr;

// --- input timelines ---------------------------------------------------------------------------

TEST(RaceSimInput, ReadsATimeline) {
    // The // line sits inside the raw string, so it is part of the text being parsed and not a
    // comment of this test.
    auto parsed = ParseSimInput(R"([{"t": 0, "horizontal": 1},
                                    {"t": 1.5, "horizontal": -0.5, "jump": true, "fire": true, "skill": true},
                                    // comments are allowed
                                    {"t": 1.5}])",
                                "in.json");
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    const auto& in = parsed.value();
    // Fatal on a wrong size, because the lines below index up to in[2].
    ASSERT_EQ(in.size(), 3u);
    EXPECT_FLOAT_EQ(in[0].horizontal, 1);
    EXPECT_FALSE(in[0].jump);
    EXPECT_FLOAT_EQ(in[1].t, 1.5f);
    EXPECT_FLOAT_EQ(in[1].horizontal, -0.5f);
    EXPECT_TRUE(in[1].jump && in[1].fire && in[1].skill);
    // An entry is a whole state, not a change to the one before: the third gives no "horizontal"
    // and reads as 0, not as the -0.5 of the second.
    EXPECT_FLOAT_EQ(in[2].horizontal, 0);
}

// One text that must be refused and a fragment of the message expected for it. The fragment is
// also what the test case is named by, and gtest needs names to be unique within a suite, so two
// rows should not share one.
struct BadInput {
    const char* text;
    const char* problem;
};

class RaceSimBadInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(RaceSimBadInput, NamesTheProblem) {
    // The second argument is the name the error has to carry, so that a reader of the message
    // knows which input is meant.
    auto parsed = ParseSimInput(GetParam().text, "in.json");
    ASSERT_FALSE(parsed.ok());
    EXPECT_THAT(parsed.error(), HasSubstr("in.json"));
    EXPECT_THAT(parsed.error(), HasSubstr(GetParam().problem));
}

// The empty first argument leaves the suite without a name prefix. Rows count entries from 0: in
// [{"t": 2}, {"t": 1}] the second entry is the one that goes back, and it is reported as entry 1.
INSTANTIATE_TEST_SUITE_P(
    , RaceSimBadInput,
    ::testing::Values(BadInput{"[", "not valid JSON"}, BadInput{"{}", "expected an array"},
                      BadInput{"[3]", "entry 0 is not an object"},
                      BadInput{R"([{"horizontal": 1}])", "has no \"t\""},
                      BadInput{R"([{"t": -1}])", "negative"},
                      BadInput{R"([{"t": 2}, {"t": 1}])", "entry 1: \"t\" goes back"},
                      BadInput{R"([{"t": 0, "horizontal": 2}])", "-1..1"},
                      BadInput{R"([{"t": 0, "jump": 1}])", "\"jump\" must be true or false"},
                      BadInput{R"([{"t": "soon"}])", "\"t\" must be a number"},
                      BadInput{R"([{"t": 0, "left": true}])", "unknown key \"left\""}),
    NameByMember<&BadInput::problem>());

// --- races -------------------------------------------------------------------------------------

/// The game's content with the test courses of tests/data/race/levels as its levels.
class RaceSim : public TestCourses {
protected:
    // Uses EXPECT because gtest's ASSERT macros return void and cannot stand in a function with a
    // result. After an error the failure is recorded and an empty report is returned, so the
    // caller's own checks still run, on default values.
    static SimReport Run(SimOptions options) {
        auto report = RunRaceSimulation(options);
        EXPECT_TRUE(report.ok()) << report.error();
        return report.ok() ? report.value() : SimReport{};
    }
    // Cuts the key, its value and the comma after it, so {"wallSeconds":0.12,"a":1} becomes
    // {"a":1}. The pattern needs that comma: if the field were written last in its object, it
    // would no longer be removed as intended.
    static std::string WithoutWallTime(const std::string& json) {
        return std::regex_replace(json, std::regex("\"wallSeconds\":[^,]*,"), "");
    }

    static constexpr const char* kStraight = "levels/test/straight.scene.json";
};

TEST_F(RaceSim, HoldingRightFinishesTheStraight) {
    // The options are positional: level, seed, time limit in seconds, input. With nullopt for the
    // input, the default driver steers the player.
    SimReport report = Run({kStraight, 3, 60, std::nullopt});
    EXPECT_TRUE(report.finished);
    EXPECT_EQ(report.level, kStraight);
    // 60 units at the runner's top speed of about 13 units per second, from a standing start.
    EXPECT_GT(report.finishTime, 4.5f);
    // 60 / 13 is about 4.6 s at full speed, which puts the lower bound just beneath it at 4.5; the
    // upper bound leaves nearly two seconds for getting up to speed.
    EXPECT_LT(report.finishTime, 6.5f);
    // Frames are counted from the start of the run at 60 per second, while finishTime starts with
    // the race. A finishTime of 5.3 would go with about (5.3 + 1.2) * 60 = 390 frames.
    EXPECT_NEAR(static_cast<float>(report.frames) / 60.0f, report.finishTime + 1.2f, 0.1f)
        << "the race starts when the pistol's 1.2 s spin ends";
    ASSERT_EQ(report.standings.size(), 1u);
    EXPECT_TRUE(report.standings[0].isPlayer);
    EXPECT_EQ(report.standings[0].playerName, "Player");
    EXPECT_FLOAT_EQ(report.standings[0].time, report.finishTime);
    // Crossing the line on the last lap yields two events, the lap first and then the finish.
    ASSERT_EQ(report.events.size(), 2u);
    EXPECT_EQ(report.events[0].type, "lap");
    EXPECT_EQ(report.events[1].type, "finish");
    EXPECT_FLOAT_EQ(report.events[1].t, report.finishTime);
}

// Two separate runs with seed 11 must give equal text once the wall time is gone, since that is
// the one field that depends on the machine. The prefix and fragments also pin the key order and
// the compact form without spaces, and show that rank counts from 0.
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
    // Without a finish the run goes to its limit: 20 s is 1200 frames, and the tolerance of 0.05 s
    // allows 3 frames either way.
    EXPECT_NEAR(static_cast<float>(stopped.frames) / 60.0f, 20, 0.05f);
    // An unfinished race writes null for its time, so it cannot be mistaken for a finish at 0.
    EXPECT_THAT(SimReportJson(stopped), HasSubstr(R"("finished":false,"finishTime":null,)"));

    // A second the wrong way costs more than that second.
    SimReport turning = Run({kStraight, 1, 20, std::vector<SimInput>{{0, 1}, {1, -1, true}, {2, 1}}});
    // The yardstick for the turning race, with the same course, seed and limit, so the input is
    // the sole difference. Inputs are positional too: {1, -1, true} means at t = 1 steer left and
    // jump, and the steering lasts until the entry at t = 2.
    SimReport running = Run({kStraight, 1, 20, std::vector<SimInput>{{0, 1}}});
    ASSERT_TRUE(turning.finished);
    ASSERT_TRUE(running.finished);
    // Between t = 1 and t = 2 the runner loses the second itself and also has to win back the
    // speed and ground it gave up, hence more than 1 s.
    EXPECT_GT(turning.finishTime, running.finishTime + 1);
}

// A level and time limit that must be refused, with a fragment of the message. As with BadInput,
// the fragment names the case and has to be unique.
struct BadLevel {
    const char* level;
    float maxSeconds;
    const char* problem;
};

// RaceSim is already a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class RaceSimBadLevel : public RaceSim, public ::testing::WithParamInterface<BadLevel> {};

TEST_P(RaceSimBadLevel, IsAnErrorNamingIt) {
    // Calls the simulation directly, since Run would record the expected error as a test failure.
    auto report = RunRaceSimulation({GetParam().level, 1, GetParam().maxSeconds, std::nullopt});
    ASSERT_FALSE(report.ok());
    EXPECT_THAT(report.error(), HasSubstr(GetParam().problem));
}

// The last two rows name a level that loads, so the time limit alone is at fault: it has to be
// above 0 and may go up to 3600 s, which rules out 0 and 4000.
INSTANTIATE_TEST_SUITE_P(
    , RaceSimBadLevel,
    ::testing::Values(BadLevel{"", 10, "no level given"},
                      BadLevel{"levels/test/missing.scene.json", 10,
                               "no level \"levels/test/missing.scene.json\""},
                      // A level id whose scene is missing cannot get this far: the settings refuse it.
                      BadLevel{"no_such_level", 10, "neither a scene under the content root nor a level id"},
                      BadLevel{"settings/physics", 10, "failed to load"},
                      BadLevel{"levels/test/no_game.scene.json", 10, "has no race controller"},
                      BadLevel{"levels/test/straight.scene.json", 0, "more than 0"},
                      BadLevel{"levels/test/straight.scene.json", 4000, "at most 3600 seconds"}),
    NameByMember<&BadLevel::problem>());

// --- the shipped courses -----------------------------------------------------------------------

/// Every race course the game ships (content/levels).
std::vector<std::string> ShippedCourses() {
    std::vector<std::string> courses;
    // Found files are made relative to this root and written with forward slashes, which gives the
    // form the options take, such as levels/world1/level1.scene.json.
    const std::filesystem::path root = KORVEX_CONTENT_DIR;
    // With an error code the directory walk does not throw: a missing levels folder ends the loop
    // at once and leaves the list empty.
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root / "levels", ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->path().filename().string().ends_with(".scene.json"))
            courses.push_back(std::filesystem::relative(it->path(), root).generic_string());
    // Directory order is unspecified, so sorting keeps the order of courses the same from run to
    // run and machine to machine.
    std::sort(courses.begin(), courses.end());
    return courses;
}

// Does for a report what RaceSim::WithoutWallTime does for its JSON, as a free function so that
// tests on the other fixture can use it.
std::string WithoutWallClock(const SimReport& report) {
    return std::regex_replace(SimReportJson(report), std::regex("\"wallSeconds\":[^,]*,"), "");
}

using RaceShippedCourses = RaceSimFixture;

// Played once alone, then all at once on several threads: every course gives the same race.
TEST_F(RaceShippedCourses, EveryCourseRacesTheSameAloneAndAmongOthersAtOnce) {
    const auto courses = ShippedCourses();
    if (courses.empty()) GTEST_SKIP() << "no courses under content/levels yet";
    std::vector<SimOptions> races;
    // All races share seed 5 and a 240 s limit; races[i] stays paired with courses[i], which the
    // checks below rely on.
    for (const std::string& course : courses) races.push_back({course, 5, 240, std::nullopt});
    const auto together = RunRaceSimulations(races, 4);
    ASSERT_EQ(together.size(), races.size());
    for (size_t i = 0; i < races.size(); ++i) {
        SCOPED_TRACE(courses[i]);
        // The batch has returned by now, so this run serves as the undisturbed reference for the
        // result at the same index.
        auto alone = RunRaceSimulation(races[i]);
        ASSERT_TRUE(alone.ok()) << alone.error();
        ASSERT_TRUE(together[i].ok()) << together[i].error();
        EXPECT_EQ(WithoutWallClock(together[i].value()), WithoutWallClock(alone.value()));
        EXPECT_EQ(together[i].value().level, courses[i]) << "results keep the batch's order";
        // More than one second of frames shows that a race was really stepped; two empty reports
        // would also compare equal.
        EXPECT_GT(alone.value().frames, 60u);
    }
}

// Replays the events of each course in order and keeps a small model beside them: the time of the
// last event, the kinds seen and the skills each runner holds. An event that the model cannot
// explain, such as a shot without a pickup, fails the test.
TEST_F(RaceShippedCourses, ReportsWhatTheRunnersDidWithRunnerAndTime) {
    // The kinds are event types that must turn up at least once, except "hit by a runner", a label
    // made up by this test for a hit whose "by" is filled in.
    struct Course {
        const char* level;
        std::vector<std::string> kinds;
    };
    // The hook-and-weapons course and the course that carries every pickup.
    for (const Course& course : {Course{"levels/world2/level1.scene.json",
                                        {"hook", "skillPickup", "skillFire", "hit", "hit by a runner"}},
                                 Course{"levels/world2/level2.scene.json", {"pickup"}}}) {
        SCOPED_TRACE(course.level);
        auto run = RunRaceSimulation({course.level, 1, 240, std::nullopt});
        ASSERT_TRUE(run.ok()) << run.error();
        const SimReport& report = run.value();
        std::set<std::string> runners;
        for (const SimRunner& r : report.runners) runners.insert(r.name);
        std::set<std::string> seen;
        std::map<std::string, std::vector<std::string>> held;  // skills taken and not yet fired
        float last = 0;
        for (const SimEvent& e : report.events) {
            // Equal times pass, because several things may happen in the same frame.
            EXPECT_GE(e.t, last) << e.type << " out of order";
            last = e.t;
            // Progress events count for the time order above but are left out of the runner and
            // kind checks below.
            if (e.type == "checkpoint" || e.type == "lap" || e.type == "finish") continue;
            seen.insert(e.type);
            EXPECT_TRUE(runners.count(e.runner))
                << e.type << " by \"" << e.runner << "\", no runner of the race";
            // An empty "by" is a hit that no runner is named for, so there is nobody to look up.
            if (e.type == "hit" && !e.by.empty()) {
                EXPECT_TRUE(runners.count(e.by)) << "hit by \"" << e.by << "\", no runner of the race";
                EXPECT_NE(e.by, e.runner) << "a runner's own weapon counted as hitting it";
                seen.insert("hit by a runner");
            }
            if (e.type == "skillPickup") held[e.runner].push_back(e.detail);
            if (e.type == "skillFire") {
                auto& skills = held[e.runner];
                EXPECT_NE(std::find(skills.begin(), skills.end(), e.detail), skills.end())
                    << e.runner << " fired " << e.detail << " without taking it";
                // A shot empties the whole list: a runner that took A and then B and fired B holds
                // nothing, and firing A later without a new pickup would fail.
                skills.clear();
            }
            if (e.type == "pickup") {
                EXPECT_THAT((std::vector<std::string>{"diamond", "star", "key"}),
                            ::testing::Contains(e.detail));
            }
        }
        for (const std::string& kind : course.kinds)
            EXPECT_TRUE(seen.count(kind)) << "no " << kind << " event";
        const std::string json = SimReportJson(report);
        for (const std::string& kind : course.kinds) {
            // The made-up label contains a space and is no event type, so it has no place in the
            // JSON.
            if (kind.find(' ') != std::string::npos) continue;
            EXPECT_THAT(json, HasSubstr("\"type\":\"" + kind + "\",\"runner\":\""));
        }
    }
}

// Runs each shipped course with two seeds and a limit long enough for everyone to finish, then
// compares the standings with the list of runners.
TEST_F(RaceShippedCourses, StandingsListEveryRunnerOnceInPlacesOneToN) {
    const auto courses = ShippedCourses();
    // Fails on an empty list, where the loops below would pass without having checked anything.
    ASSERT_FALSE(courses.empty());
    for (const std::string& course : courses) {
        for (uint64_t seed : {1u, 7u}) {
            SCOPED_TRACE(course + " seed " + std::to_string(seed));
            auto report = RunRaceSimulation({course, seed, 240, std::nullopt});
            ASSERT_TRUE(report.ok()) << report.error();
            const SimReport& r = report.value();
            // Multisets keep duplicates, so a runner listed twice shows up as a difference; plain
            // sets would hide it.
            std::multiset<std::string> runners, listed;
            for (const SimRunner& runner : r.runners) {
                EXPECT_TRUE(runner.finished) << runner.name;
                runners.insert(runner.name);
            }
            for (size_t i = 0; i < r.standings.size(); ++i) {
                // Places are stored from 0, so N runners hold ranks 0 to N - 1 in row order.
                EXPECT_EQ(r.standings[i].rank, static_cast<int>(i)) << r.standings[i].playerName;
                if (i > 0) {
                    // A tie is allowed; a later row just may not have a shorter time.
                    EXPECT_GE(r.standings[i].time, r.standings[i - 1].time) << "places follow the times";
                }
                listed.insert(r.standings[i].playerName);
                if (r.standings[i].isPlayer) {
                    EXPECT_FLOAT_EQ(r.standings[i].time, r.finishTime);
                }
            }
            EXPECT_EQ(listed, runners);
        }
    }
}

TEST_F(RaceShippedCourses, StandingsKeepTheWinnerWhenThePlayerDoesNotFinish) {
    // Right only, never a jump: the player stalls at the first step while the bots finish.
    auto report =
        RunRaceSimulation({"levels/world1/level1.scene.json", 1, 40, std::vector<SimInput>{{0, 1}}});
    ASSERT_TRUE(report.ok()) << report.error();
    const SimReport& r = report.value();
    // The finished flag speaks for the player alone: it is false here although three bots have
    // crossed the line.
    ASSERT_FALSE(r.finished);
    std::vector<std::string> names;
    for (const auto& row : r.standings) names.push_back(row.playerName);
    // The player has no row at all. The order of the bots is left open because this test is about
    // who is listed.
    EXPECT_THAT(names, ::testing::UnorderedElementsAre("Bia", "Caio", "Duda"));
    // Ranks still run from 0 without a gap for the missing player.
    for (size_t i = 0; i < r.standings.size(); ++i) EXPECT_EQ(r.standings[i].rank, static_cast<int>(i));
}

TEST_F(RaceShippedCourses, NoRunnerLeavesTheCourse) {
    struct Drive {
        const char* name;
        std::optional<std::vector<SimInput>> input;
    };
    std::vector<SimInput> leftAndJump, rightAndJump;
    // 60 rounds of half a second give entries at 0, 0.25, 0.5 and so on up to 29.75, which fills
    // the 30 s limit and keeps the times rising.
    for (int i = 0; i < 60; ++i) {
        // Jumps twice in a row to try a double jump over whatever stands in the way.
        const float t = static_cast<float>(i) * 0.5f;
        leftAndJump.push_back({t, -1, true});
        leftAndJump.push_back({t + 0.25f, -1, true});
        rightAndJump.push_back({t, 1, true});
        rightAndJump.push_back({t + 0.25f, 1, true});
    }
    const std::vector<Drive> drives = {{"holding left", std::vector<SimInput>{{0, -1}}},
                                       {"left, jumping", leftAndJump},
                                       {"right, jumping", rightAndJump},
                                       {"the default driver", std::nullopt}};
    for (const std::string& course : ShippedCourses()) {
        for (const Drive& drive : drives) {
            SCOPED_TRACE(course + ", " + drive.name);
            SimOptions options{course, 1, 30, drive.input};
            // Filled by the callback and read after the run, so it has to outlive the call; being
            // declared inside the loop, it starts empty for each course and drive.
            std::vector<std::string> outside;
            // The callback gets the Game itself, so runner positions can be read that the report
            // does not carry. It captures locals by reference, which holds because it is called
            // within RunRaceSimulation below.
            options.finish = [&](Game& game, SimReport&) {
                const MapBounds bounds = MapProgress::mapBounds();
                for (const auto& ref : game.rankedPlayers) {
                    const PlayerEntity* runner = ref.Get();
                    // A reference that no longer leads to a runner has no position to check and is
                    // passed over.
                    if (!runner) continue;
                    const engine::Vec2 at = runner->transform().position2D();
                    // The edges count as inside. What is judged is where a runner stands when the
                    // callback comes, not the way it took there.
                    if (at.x < bounds.min().x || at.x > bounds.max().x || at.y < bounds.min().y ||
                        at.y > bounds.max().y)
                        outside.push_back(runner->playerName + " at " + std::to_string(at.x) + ", " +
                                          std::to_string(at.y));
                }
            };
            auto report = RunRaceSimulation(options);
            ASSERT_TRUE(report.ok()) << report.error();
            // Comparing the list, not a flag, makes a failure print each stray runner with its
            // position.
            EXPECT_THAT(outside, ::testing::IsEmpty());
        }
    }
}

TEST_F(RaceShippedCourses, EveryCourseFiresAPistolThePlayerSees) {
    for (const std::string& course : ShippedCourses()) {
        SCOPED_TRACE(course);
        // Two seconds are enough: the pistol's spin ends after 1.2 s, so the shot has been fired,
        // and nobody needs to finish.
        SimOptions options{course, 1, 2, std::nullopt};
        // An ASSERT inside the lambda leaves just the lambda. This flag is set on its last line,
        // so the check after the run also catches a callback that was never called or stopped
        // early.
        bool seen = false;
        options.finish = [&](Game& game, SimReport&) {
            engine::Animator* animator = game.pistolAnimator.Get();
            ASSERT_NE(animator, nullptr);
            const auto* pistol = animator->GetComponent<StartPistol>();
            ASSERT_NE(pistol, nullptr) << "the pistol is drawn";
            EXPECT_EQ(pistol->lights.size(), 3u);
            EXPECT_TRUE(animator->IsInState("Fired")) << "its shot started the race";
            seen = true;
        };
        auto report = RunRaceSimulation(options);
        ASSERT_TRUE(report.ok()) << report.error();
        EXPECT_TRUE(seen);
    }
}

// Two engines on two threads of one process, stepping at the same time: neither sees the other.
TEST_F(RaceShippedCourses, TwoRacesOnTwoThreadsAtOnceEachGiveWhatTheyGiveAlone) {
    const SimOptions races[2] = {{"levels/world1/level4.scene.json", 3, 240, std::nullopt},
                                 {"levels/world2/level2.scene.json", 8, 240, std::nullopt}};
    std::string alone[2];
    for (int i = 0; i < 2; ++i) {
        auto report = RunRaceSimulation(races[i]);
        ASSERT_TRUE(report.ok()) << report.error();
        alone[i] = WithoutWallClock(report.value());
    }
    // If both races gave the same text, results that got swapped between the threads would go
    // unnoticed.
    ASSERT_NE(alone[0], alone[1]);
    std::string atOnce[2];
    {
        // The block ends with both threads joined, so their results can be read afterwards without
        // a lock; each thread writes its own slot of atOnce.
        std::vector<std::thread> threads;
        for (int i = 0; i < 2; ++i)
            threads.emplace_back([&, i] {
                // The index is captured by value because the loop moves on while the thread runs.
                // An error is stored as the result, so the comparison below fails and shows its
                // text.
                auto report = RunRaceSimulation(races[i]);
                atOnce[i] = report ? WithoutWallClock(report.value()) : report.error();
            });
        for (std::thread& t : threads) t.join();
    }
    EXPECT_EQ(atOnce[0], alone[0]);
    EXPECT_EQ(atOnce[1], alone[1]);
}

TEST_F(RaceShippedCourses, ABatchKeepsItsOrderAndGivesEachBadRaceItsOwnError) {
    // The bad race stands between two good ones, so an error that ended the batch or shifted the
    // results would show. The good ones share a level and are told apart by seeds 1 and 7.
    const std::vector<SimOptions> races = {{"levels/world1/level1.scene.json", 1, 240, std::nullopt},
                                           {"levels/nowhere.scene.json", 1, 240, std::nullopt},
                                           {"levels/world1/level1.scene.json", 7, 240, std::nullopt}};
    const auto results = RunRaceSimulations(races, 3);
    ASSERT_EQ(results.size(), 3u);
    ASSERT_TRUE(results[0].ok() && results[2].ok());
    EXPECT_EQ(results[0].value().seed, 1u);
    EXPECT_EQ(results[2].value().seed, 7u);
    ASSERT_FALSE(results[1].ok());
    EXPECT_THAT(results[1].error(), ::testing::HasSubstr("levels/nowhere.scene.json"));
}

// Worker processes send their lines back through pipes: the batch must come back whole, in its
// order, each line the race's own, however the races fall to the workers.
TEST_F(RaceShippedCourses, ABatchOnWorkerProcessesGivesEachRaceItsLineAloneInOrder) {
    // Covers each outcome: races with time to finish, one whose level does not exist, and one cut
    // off at 0.5 s, before the pistol's 1.2 s spin is over.
    const std::vector<SimOptions> races = {{"levels/world1/level1.scene.json", 1, 240, std::nullopt},
                                           {"levels/nowhere.scene.json", 1, 240, std::nullopt},
                                           {"levels/world1/level4.scene.json", 7, 240, std::nullopt},
                                           {"levels/world1/level1.scene.json", 7, 0.5f, std::nullopt}};
    // Four races for three workers, so the work cannot be split evenly and the order of finishing
    // need not be the order asked for.
    const auto lines = RunRaceBatch(races, 3);
    ASSERT_EQ(lines.size(), races.size());
    for (size_t i = 0; i < races.size(); ++i) {
        SCOPED_TRACE(races[i].level + " seed " + std::to_string(races[i].seed));
        auto alone = RunRaceSimulation(races[i]);
        // For a race that fails alone, the expected line is the error JSON built from the same
        // level, seed and message. There is no report to compare, so the loop moves on.
        if (!alone) {
            EXPECT_EQ(lines[i].outcome, BatchLine::Outcome::failed);
            EXPECT_EQ(lines[i].json, SimErrorJson(races[i].level, races[i].seed, alone.error()));
            continue;
        }
        EXPECT_EQ(lines[i].outcome,
                  alone.value().finished ? BatchLine::Outcome::finished : BatchLine::Outcome::unfinished);
        // The line comes as text, so the wall time is cut from it with the same pattern that
        // WithoutWallClock uses on a report.
        EXPECT_EQ(std::regex_replace(lines[i].json, std::regex("\"wallSeconds\":[^,]*,"), ""),
                  WithoutWallClock(alone.value()));
    }
    EXPECT_EQ(lines[3].outcome, BatchLine::Outcome::unfinished) << "half a second finishes no race";
    // The same batch with a count of 1 has to agree on each outcome; the JSON was already held
    // against the single runs above.
    const auto here = RunRaceBatch(races, 1);
    ASSERT_EQ(here.size(), races.size());
    for (size_t i = 0; i < races.size(); ++i) EXPECT_EQ(here[i].outcome, lines[i].outcome) << i;
}

}  // namespace
}  // namespace korvex::test
