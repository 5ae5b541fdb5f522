/*
 * Checks that the judge of challenge runs accepts real runs and refuses forged ones for the right
 * reason. Race runs the game's simulation as a separate program and brings back a result and a
 * recording; Samples decodes the recording, and JudgeChallengeRun weighs it against a level
 * outline, the rules and a claimed time. One test races every runner on every shipped level in
 * parallel. The others take single player runs from a cache, alter copies of them or build runs by
 * hand, and compare the outcome through Reason.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/config/Content.h"
#include "backend/rules/ChallengeRun.h"
#include "support/GameContent.h"
#include "support/TempFolder.h"
#include "support/TestBackend.h"

namespace korvex::backend::test {
namespace {

namespace fs = std::filesystem;

// Every runner races each level once per seed, so this multiplies the number of simulation
// processes. kParallelRaces limits how many run at a time.
constexpr int kSeeds = 16;
constexpr int kParallelRaces = 8;

Point At(const RecordingSample& sample) {
    return {sample.x, sample.y};
}

// Maps both outcomes to text, so one comparison covers them and a failure shows which reason came
// instead.
std::string Reason(const Result<RecordedFinish>& judged) {
    return judged ? std::string("accepted") : judged.error().reason;
}

/// One race of the game's own headless simulation, recording one runner.
struct RealRun {
    std::string level;
    std::string runner;  // empty: the player
    int seed = 0;
    bool finished = false;
    double seconds = 0;
    std::string recording;
    std::string failure;  // the simulation could not run
};

// The report comes back on the program's standard output and the recording through a file. Trouble
// is noted in failure instead of thrown, which keeps it apart from a runner that simply did not
// finish.
RealRun Race(const std::string& level, const std::string& runner, int seed, const fs::path& folder) {
    RealRun run{level, runner, seed};
    // Level, runner and seed make the name unique, so races running side by side do not write to
    // each other's file.
    fs::path file =
        folder / (level + "-" + (runner.empty() ? "player" : runner) + "-" + std::to_string(seed) + ".txt");
    std::string command = std::string("'") + KORVEX_SIM_EXE + "' --json --level " + level + " --seed " +
                          std::to_string(seed) + " --content '" + kGameContent.string() + "' --record '" +
                          file.string() + "'" + (runner.empty() ? "" : " --record-runner " + runner);
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        run.failure = "cannot start " + command;
        return run;
    }
    // The output is read to its end before pclose, since a program blocked on a full pipe would
    // never exit.
    std::string out;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    int status = ::pclose(pipe);
    auto report = nlohmann::json::parse(out, nullptr, false);
    // Success is judged by a usable report, not by the exit status, which is only quoted in the
    // message.
    if (report.is_discarded() || !report.contains("runners")) {
        run.failure = "status " + std::to_string(status) + " from " + command;
        return run;
    }
    // The player's time is the race's, the one the game submits; a bot's is its own.
    if (runner.empty()) {
        run.finished = report.value("finished", false);
        if (run.finished) run.seconds = report["finishTime"].get<double>();
    }
    for (const auto& entry : report["runners"])
        if (!runner.empty() && entry.value("name", "") == runner) {
            run.finished = entry.value("finished", false);
            if (run.finished) run.seconds = entry["time"].get<double>();
        }
    std::ifstream in(file);
    // The recording is the first line of the file. If the file cannot be opened, the string stays
    // empty.
    std::getline(in, run.recording);
    return run;
}

/// Every runner of every challenge level that ships, on each seed; races run side by side.
std::vector<RealRun> RaceEveryLevel(const fs::path& folder) {
    struct Job {
        std::string level, runner;
        int seed;
    };
    std::vector<Job> jobs;
    // Each level gives one job per seed for the player and for each of its bots: with three bots,
    // 4 times 16 makes 64 jobs.
    for (const auto& [id, outline] : GameContent().levels) {
        std::vector<std::string> runners{""};
        runners.insert(runners.end(), outline.bots.begin(), outline.bots.end());
        for (const std::string& runner : runners)
            for (int seed = 1; seed <= kSeeds; ++seed) jobs.push_back({id, runner, seed});
    }
    // Sized before the workers start, so each result has a fixed place and no lock is needed to
    // fill it.
    std::vector<RealRun> runs(jobs.size());
    std::vector<std::future<void>> workers;
    std::atomic<size_t> next{0};
    for (int w = 0; w < kParallelRaces; ++w)
        workers.push_back(std::async(std::launch::async, [&] {
            // Taking a number and moving the counter on is one atomic step, so no two workers get
            // the same job. Each worker stops at its first number past the end.
            for (size_t i; (i = next++) < jobs.size();)
                runs[i] = Race(jobs[i].level, jobs[i].runner, jobs[i].seed, folder);
        }));
    // Waits for every worker, which hold references to the locals here, and passes on an exception
    // thrown in one of them.
    for (auto& worker : workers) worker.get();
    return runs;
}

const fs::path& Recordings() {
    // Made on first use and kept until the program ends, so the tests share one folder for their
    // recordings.
    static korvex::test::TempFolder folder;
    return folder.path();
}

// Races a level and seed once and keeps the result for later tests. The reference stays valid
// because later insertions do not move the elements of a std::map. A failed race is kept as well
// and throws on each request, without another attempt. There is no lock, so call it from the test
// thread.
const RealRun& PlayerRun(const std::string& level, int seed = 1) {
    static std::map<std::pair<std::string, int>, RealRun> runs;
    auto it = runs.find({level, seed});
    if (it == runs.end())
        it = runs.emplace(std::pair{level, seed}, Race(level, "", seed, Recordings())).first;
    if (!it->second.failure.empty()) throw std::runtime_error(it->second.failure);
    return it->second;
}

// Returns a fresh vector each time, so a test can change its samples without touching the cached
// run.
std::vector<RecordingSample> Samples(const RealRun& run) {
    auto samples = DecodeRecording(run.recording);
    if (!samples) throw std::runtime_error(run.level + ": " + samples.error().message);
    return samples.value();
}

TEST(ChallengeRunJudge, EveryRealRunOfEveryChallengeLevelIsAccepted) {
    const Content& content = GameContent();
    // Every level of the rotation either ships and is judged, or has no scene yet.
    for (const std::string& id : DailyChallenge().levelRotation)
        EXPECT_TRUE(content.FindLevel(id) || content.unshippedLevels.count(id)) << id;
    ASSERT_GE(content.levels.size(), 8u);

    // For each level, the number of accepted runs and the number of finished ones.
    std::map<std::string, std::pair<int, int>> acceptedOfFinished;
    for (const RealRun& run : RaceEveryLevel(Recordings())) {
        ASSERT_TRUE(run.failure.empty()) << run.failure;
        const std::string who = run.level + " " + (run.runner.empty() ? "player" : run.runner) + " seed " +
                                std::to_string(run.seed);
        auto samples = DecodeRecording(run.recording);
        ASSERT_TRUE(samples) << who << ": " << samples.error().message;
        auto judged = JudgeChallengeRun(samples.value(), run.seconds, *content.FindLevel(run.level),
                                        *DailyChallenge().challenge);
        // An unfinished run is judged as well, with its time left at 0, and must be refused for
        // not finishing.
        if (!run.finished) {
            // A runner that never got there has no finish to show.
            EXPECT_EQ(Reason(judged), "RunNotFinished") << who;
            continue;
        }
        // Refers to the entry in the map, which begins as 0 and 0 when a level has its first
        // finished run.
        auto& [accepted, finished] = acceptedOfFinished[run.level];
        ++finished;
        accepted += judged ? 1 : 0;
        EXPECT_TRUE(judged) << who << " (" << run.seconds << " s): " << judged.error().message;
        if (judged) {
            // The judge finds the finish between two recorded moments. The race time may precede
            // the first by 0.01 s, one step of the time code, and follow the second by at most one
            // sample interval.
            EXPECT_LE(judged->beforeSeconds, run.seconds + 0.01) << who;
            EXPECT_GE(judged->atSeconds + DailyChallenge().challenge->sampleInterval, run.seconds) << who;
        }
    }
    for (const auto& [level, counts] : acceptedOfFinished) {
        std::printf("%-18s %3d of %3d finished runs accepted\n", level.c_str(), counts.first, counts.second);
        // The player's scripted run finishes on every seed.
        EXPECT_GE(counts.second, kSeeds) << level;
    }
    // Levels enter the map only through a finished run, so equal sizes mean that each level had
    // one.
    EXPECT_EQ(acceptedOfFinished.size(), content.levels.size());
}

// Each forgery the old checks let through, made from a real run of the same level.
TEST(ChallengeRunJudge, ForgedRunsAreRefusedWithTheirReason) {
    const std::string level = "vale_ponte";
    const LevelOutline& outline = *GameContent().FindLevel(level);
    const ChallengeRules& rules = *DailyChallenge().challenge;
    const RealRun& real = PlayerRun(level);
    ASSERT_TRUE(real.finished);
    const std::vector<RecordingSample> genuine = Samples(real);
    // The run must pass untouched; otherwise a refusal below would say nothing about the change
    // made to it.
    ASSERT_TRUE(JudgeChallengeRun(genuine, real.seconds, outline, rules)) << level;

    // Time is stored in hundredths of a second and rounded, so 1.25 s becomes 125. Sixteen bits
    // reach up to 655.35 s.
    auto sample = [](double t, Point p) {
        RecordingSample s;
        s.timeCode = static_cast<uint16_t>(std::lround(t * 100));
        s.x = static_cast<float>(p.x);
        s.y = static_cast<float>(p.y);
        s.state = 0x08;
        return s;
    };
    const Point start = outline.startSlots[0];
    const Area& finishLine = outline.finishLines.front();
    // One unit beyond the far side of the finish line, at the height of the start.
    const Point finish{finishLine.max.x + 1, start.y};

    // Nine samples 0.05 s apart span eight gaps, which is 0.4 s.
    std::vector<RecordingSample> brief(genuine.begin(), genuine.begin() + 9);  // 0.4 s
    // The whole course in one time code, a sample per unit.
    std::vector<RecordingSample> crammed(genuine.begin(), genuine.begin() + 20);
    // Each new sample takes the time of the one before it, so the rest of the course passes in no
    // time at all.
    for (double x = crammed.back().x; x <= finish.x; x += 1)
        crammed.push_back(sample(crammed.back().seconds(), {x, start.y}));
    auto straight = [&](double speed) {
        std::vector<RecordingSample> run;
        // Constant speed over the distance from start to finish: 240 units at 120 units/s would
        // take 2 s. The run then stays at the finish for another half second.
        double seconds = (finish.x - start.x) / speed;
        for (double t = 0; t <= seconds + 0.5; t += 0.05)
            run.push_back(sample(t, {start.x + std::min(t, seconds) * speed, start.y}));
        return run;
    };
    std::vector<RecordingSample> standing;
    for (double t = 0; t <= 30; t += 0.05) standing.push_back(sample(t, start));
    const RealRun& other = PlayerRun("deserto_dunas");
    std::vector<RecordingSample> teleport = genuine;
    // A jump of 12 units within one step of 0.05 s is a speed of 240 units/s.
    teleport[genuine.size() / 2].y += 12;
    std::vector<RecordingSample> flown = genuine;
    flown[genuine.size() / 2].y = static_cast<float>(outline.bounds.max.y + 10);
    // Halfway, the runner retraces three seconds of its own path backwards, then goes on: every
    // step is one it took, but the course is lost.
    std::vector<RecordingSample> retraced(genuine.begin(), genuine.begin() + genuine.size() / 2);
    // The last sample before the runner turns round. The way back starts and ends at this point.
    const size_t turn = retraced.size() - 1;
    // Three seconds back and three forward again, so everything after the detour comes 6 s later.
    const double shift = 2 * 3.0;
    // Sixty steps of 0.05 s lead back to the sample 60 places before the turn.
    for (size_t k = 1; k <= 60; ++k)
        retraced.push_back(sample(genuine[turn].seconds() + k * 0.05, At(genuine[turn - k])));
    // The way forward starts at step 59, at 61 * 0.05 = 3.05 s after the turn, and ends at step 1,
    // at 5.95 s. The genuine samples resume at 6.00 s, so the spacing stays even across both
    // joins.
    for (size_t k = 59; k > 0; --k)
        retraced.push_back(sample(genuine[turn].seconds() + (120 - k) * 0.05, At(genuine[turn - k])));
    for (size_t k = turn; k < genuine.size(); ++k) {
        retraced.push_back(genuine[k]);
        retraced.back().timeCode = static_cast<uint16_t>(std::lround((genuine[k].seconds() + shift) * 100));
    }

    // Each run must be refused for exactly the reason listed, so the order of the judge's checks
    // matters where a run breaks several rules: the crammed one is also far too fast, yet
    // SamplesTooClose is expected. The wrong claims of 0.2 s are four samples off, well outside
    // the one sample allowed.
    const struct {
        const char* what;
        std::vector<RecordingSample> run;
        double claimed;
        std::string reason;
    } cases[] = {
        {"shorter than half a second", brief, 0.4, "RunTooShort"},
        {"the course in one time code", crammed, crammed.back().seconds(), "SamplesTooClose"},
        {"a straight line start to finish at 120 units/s", straight(120), (finish.x - start.x) / 120,
         "RunTooFast"},
        {"a straight line at 20 units/s, through the hills", straight(20), (finish.x - start.x) / 20,
         "RunInGround"},
        {"standing still on the start slot", standing, 12, "RunNotFinished"},
        {"a real run of another level", Samples(other), other.seconds, "RunInGround"},
        {"a real run with a faster claimed time", genuine, real.seconds - 0.2, "TimeNotAsRecorded"},
        {"a real run claimed at 0.001 s", genuine, 0.001, "TimeNotAsRecorded"},
        {"a real run with a slower claimed time", genuine, real.seconds + 0.2, "TimeNotAsRecorded"},
        {"a real run with one sample 12 units up", teleport, real.seconds, "RunTooFast"},
        {"a real run with one sample above the level", flown, real.seconds, "RunOffCourse"},
        {"a real run that goes back along the course", retraced, real.seconds + shift, "RunLeavesCourse"},
    };
    for (const auto& c : cases) {
        auto judged = JudgeChallengeRun(c.run, c.claimed, outline, rules);
        EXPECT_EQ(Reason(judged), c.reason) << c.what << ": " << (judged ? "" : judged.error().message);
        if (!judged) {
            // All refusals share one status and code, so the reason alone tells them apart.
            EXPECT_EQ(judged.error().status, 422) << c.what;
            EXPECT_EQ(judged.error().code, "ChallengeRunRefused") << c.what;
        }
    }
}

// The claim may sit anywhere within one sample of the recorded finish, and nowhere else.
TEST(ChallengeRunJudge, TheClaimedTimeMustBeTheRecordedFinishWithinOneSample) {
    const LevelOutline& outline = *GameContent().FindLevel("vale_ponte");
    const ChallengeRules& rules = *DailyChallenge().challenge;
    const RealRun& real = PlayerRun("vale_ponte", 3);
    auto judged = JudgeChallengeRun(Samples(real), real.seconds, outline, rules);
    ASSERT_TRUE(judged) << judged.error().message;
    EXPECT_LT(judged->atSeconds - judged->beforeSeconds, 2 * rules.sampleInterval);
    // Both ends of the accepted span count as inside it. The refused claims lie 0.02 s beyond
    // them, two steps of the time code.
    const std::pair<double, bool> claims[] = {
        {judged->beforeSeconds, true},
        {judged->atSeconds + rules.sampleInterval, true},
        {judged->beforeSeconds - 0.02, false},
        {judged->atSeconds + rules.sampleInterval + 0.02, false},
    };
    for (const auto& [claimed, accepted] : claims)
        EXPECT_EQ(bool(JudgeChallengeRun(Samples(real), claimed, outline, rules)), accepted) << claimed;
}

// Laps and checkpoints, and key and door, are as the level has them: a run cut short of the
// last lap or turned back before the key has not finished.
TEST(ChallengeRunJudge, LapsAndKeysAreAsTheLevelHasThem) {
    const ChallengeRules& rules = *DailyChallenge().challenge;
    for (const char* level : {"vale_cascata", "deserto_piramide"}) {
        const LevelOutline& outline = *GameContent().FindLevel(level);
        const RealRun& real = PlayerRun(level);
        std::vector<RecordingSample> run = Samples(real);
        ASSERT_TRUE(JudgeChallengeRun(run, real.seconds, outline, rules)) << level;
        // Without its second half the run shows one lap, or the key but no way back.
        run.resize(run.size() / 2);
        // The claimed time is halved along with the run, but the missing finish is what must be
        // reported.
        EXPECT_EQ(Reason(JudgeChallengeRun(run, real.seconds / 2, outline, rules)), "RunNotFinished")
            << level;
    }
    // These lines confirm that the two levels still have the laps, checkpoints and key door that
    // make the shortened runs above meaningful.
    EXPECT_EQ(GameContent().FindLevel("vale_cascata")->totalLaps, 2);
    EXPECT_EQ(GameContent().FindLevel("vale_cascata")->checkpoints.size(), 3u);
    EXPECT_TRUE(GameContent().FindLevel("deserto_piramide")->doorsNeedKey);
}

// What the load tool and the service's tests submit holds up on every level that ships.
TEST(ChallengeRunJudge, ACourseRunIsAcceptedOnEveryShippedLevel) {
    const ChallengeRules& rules = *DailyChallenge().challenge;
    for (const auto& [id, outline] : GameContent().levels)
        for (double seconds : {20.0, 120.0}) {
            // The run is built from the level's own outline, so a newly shipped level is covered
            // here without a recording. Both a quick and a slow time must pass.
            auto run = CourseRun(outline, seconds, rules);
            ASSERT_FALSE(run.empty()) << id;
            auto judged = JudgeChallengeRun(run, seconds, outline, rules);
            EXPECT_TRUE(judged) << id << " in " << seconds << " s: " << judged.error().message;
        }
}

TEST(ChallengeRunJudge, TheTestCourseAcceptsAStraightRunAndRefusesOneTooFast) {
    auto content = LoadContent(kTestContent);
    ASSERT_TRUE(content) << content.error().message;
    const LevelOutline* outline = content->FindLevel("level_a");
    ASSERT_TRUE(outline);
    // Uses the rules as constructed, not those of the shipped challenge, so changes to that
    // configuration do not affect this test.
    ChallengeRules rules;
    EXPECT_TRUE(JudgeChallengeRun(StraightRun(30), 30, *outline, rules));
    EXPECT_TRUE(JudgeChallengeRun(StraightRun(10, 8), 10, *outline, rules));
    // The course is about 300 units long: 30 seconds need about 10 units/s, while 3 seconds would
    // need about 100.
    EXPECT_EQ(Reason(JudgeChallengeRun(StraightRun(3), 3, *outline, rules)), "RunTooFast");
    auto notFinite = StraightRun(30);
    // A NaN makes every ordering comparison false, so limits on speed or bounds alone might not
    // catch it. The judge must refuse it with a reason of its own.
    notFinite[10].y = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(Reason(JudgeChallengeRun(notFinite, 30, *outline, rules)), "PositionInvalid");

    // What a page draws of the course.
    nlohmann::json drawn = outline->ToJson();
    // Points are written as [x, y] pairs, and areas as an object with a min and a max corner.
    EXPECT_EQ(drawn["courseLine"], nlohmann::json::parse("[[-10, 1], [300, 1]]"));
    EXPECT_EQ(drawn["startSlots"][3], nlohmann::json::parse("[-3, 1.5]"));
    EXPECT_EQ(drawn["finishLines"][0]["min"], nlohmann::json::parse("[300, 0]"));
    EXPECT_EQ(drawn["bounds"]["max"], nlohmann::json::parse("[320, 24]"));
}

}  // namespace
}  // namespace korvex::backend::test
