/*
 * Checks the daily challenge through a test backend whose clock the tests move by hand, from a
 * start on the day before the reset of 11 March 2030. Today reads the current version and levels,
 * Board and Names read the leaderboard, and RunOf reads the run behind an entry, so that
 * ExpectRivalBoard can compare a whole board with the shipped runs. The last two tests start
 * command-line tools instead, to check that the shipped rival files still match what the game
 * produces.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backend/config/Content.h"
#include "backend/rules/Schedule.h"
#include "support/GameContent.h"
#include "support/TempFolder.h"
#include "support/TestBackend.h"

namespace korvex::backend::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The game's content on the service; `rivals` as the game's own service has it; `clock` instead
// of the test backend's own.
TestBackend::Tweak GameService(bool rivals, const Clock* clock = nullptr) {
    // The lambda keeps a copy of the clock pointer, not of the clock, so the clock must outlive
    // the backend. Declaring it before the TestBackend ensures that, since locals are destroyed in
    // reverse order.
    return [=](ServerOptions& options) {
        options.contentDir = kGameContent;
        options.config.rivalRuns = rivals;
        if (clock) options.clock = clock;
    };
}

struct Day {
    int32_t version = 0;
    std::string today, yesterday, nextReset;

    bool operator==(const Day&) const = default;
};

// Lets gtest print both days in readable form when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Day& day) {
    return out << "version " << day.version << " " << day.today << " (yesterday " << day.yesterday
               << ") until " << day.nextReset;
}

// Combines two answers: the board supplies the version and the next reset, the title data the
// level names. The minigame value is itself a string of JSON, so it is parsed a second time.
Day Today(TestBackend& backend, const Player& player) {
    Day day;
    Response board = backend.Get(std::string(kChallengePath) + "?count=1", player.ticket);
    day.version = board.body.value("version", 0);
    day.nextReset = board.body.value("nextReset", "");
    Response title = backend.Get("/v1/title-data?keys=minigame", player.ticket);
    auto minigame = json::parse(title.body["data"].value("minigame", "{}"));
    day.today = minigame.value("name", "");
    day.yesterday = minigame.value("yesterday", "");
    return day;
}

Response Board(TestBackend& backend, const Player& player, int32_t version) {
    return backend.Get(std::string(kChallengePath) + "?version=" + std::to_string(version), player.ticket);
}

// A set drops order and duplicates, so comparing Names shows who is on a board but not whether
// someone is listed twice. Tests that care about that compare the entries themselves.
std::set<std::string> Names(const Response& board) {
    std::set<std::string> names;
    for (const json& entry : board.body["entries"]) names.insert(entry["displayName"].get<std::string>());
    return names;
}

TEST(BackendDailySchedule, TheDateAloneSetsTheVersionAndTheLevel) {
    for (const std::string& level : DailyChallenge().dailyLevels)
        EXPECT_TRUE(GameContent().FindLevel(level)) << level << " is scheduled but cannot be raced";
    // With a single level, moving on to the next one would look the same as staying put.
    ASSERT_GE(DailyChallenge().dailyLevels.size(), 2u);

    // One service begun three days earlier and one begun today agree on today.
    ManualClock earlier(kStart - 3 * kDayMs);
    TestBackend old(GameService(false, &earlier));
    // Jumps over three resets before anyone has logged in, so the older service has to reach
    // today's version and level without a request on the days between.
    earlier.Set(kStart);
    TestBackend fresh(GameService(false));
    Player a = old.Login("a"), b = fresh.Login("b");
    const Day today = Today(fresh, b);
    EXPECT_EQ(Today(old, a), today);
    EXPECT_EQ(today.version,
              VersionOnDay(kStart, *DailyChallenge().firstVersionDayMs, DailyChallenge().resetMinuteUtc));
    EXPECT_EQ(today.nextReset, FormatTime(UtcMs(2030, 3, 11)));
    EXPECT_EQ(today.today, DailyLevel(DailyChallenge().dailyLevels, today.version));

    // Each reset moves on to the next level of the schedule; yesterday's is the one it left.
    Day previous = today;
    // One step per scheduled level: the first lands on the reset of 11 March, and after the last
    // the level must be the starting one again.
    for (int day = 1; day <= static_cast<int>(DailyChallenge().dailyLevels.size()); ++day) {
        fresh.clock.Set(UtcMs(2030, 3, 11) + (day - 1) * kDayMs);
        b = fresh.Login("b");
        Day next = Today(fresh, b);
        EXPECT_EQ(next.version, previous.version + 1);
        EXPECT_EQ(next.yesterday, previous.today);
        // The expected level is found from the previous day's place in the list, not from the
        // version, so this checks the order independently of DailyLevel. std::find stops at the
        // first match, so the check relies on each level being scheduled only once.
        auto at = std::find(DailyChallenge().dailyLevels.begin(), DailyChallenge().dailyLevels.end(),
                            previous.today);
        ASSERT_NE(at, DailyChallenge().dailyLevels.end());
        ++at;
        EXPECT_EQ(next.today,
                  at == DailyChallenge().dailyLevels.end() ? DailyChallenge().dailyLevels.front() : *at);
        previous = next;
    }
    EXPECT_EQ(previous.today, today.today) << "the schedule comes round again";
}

// What a rival's public data says about its run of `version`, under whichever keys hold it.
struct StoredRun {
    std::string level, recording, time, isBot;
};

// The keys without a prefix hold a player's latest run, and the Y_ keys the one from the day
// before. The stored version decides which set is read, so the same call works before and after a
// reset. If neither set has the wanted version, the level, recording and time stay empty.
StoredRun RunOf(TestBackend& backend, const Player& viewer, const std::string& playerId, int32_t version) {
    Response data = backend.Get("/v1/players/" + playerId + "/data", viewer.ticket);
    EXPECT_EQ(data.status, 200) << data;
    auto value = [&](const std::string& key) -> std::string {
        const json& entries = data.body["data"];
        return entries.contains(key) ? entries[key]["value"].get<std::string>() : std::string();
    };
    StoredRun run;
    run.isBot = value("is_bot");
    for (const std::string prefix : {"", "Y_"})
        if (value(prefix + "challenge_version") == std::to_string(version)) {
            run.level = value(prefix + "challenge_level_id");
            run.recording = value(prefix + "challenge_recording");
            run.time = value(prefix + "challenge_time");
        }
    return run;
}

// Every entry of the board is a rival of the level with a run the judge accepts at its value.
void ExpectRivalBoard(TestBackend& backend, const Player& viewer, int32_t version, const std::string& level) {
    // Names the board in every failure below. A failed ASSERT here leaves only this helper, and
    // the calling test carries on.
    SCOPED_TRACE("version " + std::to_string(version) + ", " + level);
    const auto& shipped = GameContent().rivalRuns.at(level);
    Response board = Board(backend, viewer, version);
    ASSERT_EQ(board.status, 200) << board;
    std::set<std::string> expected;
    for (const RivalRun& run : shipped) expected.insert(run.playerName);
    EXPECT_EQ(Names(board), expected);
    ASSERT_FALSE(expected.empty()) << level << " has no bots: pick a day whose level has";
    for (const json& entry : board.body["entries"]) {
        const std::string who = entry["displayName"];
        StoredRun run = RunOf(backend, viewer, entry["playerId"], version);
        EXPECT_EQ(run.isBot, "true") << who;
        EXPECT_EQ(run.level, level) << who;
        // Player data holds the time as text, so the board's integer is turned into decimal digits
        // before the two are compared.
        EXPECT_EQ(run.time, std::to_string(entry["value"].get<int32_t>())) << who;
        auto samples = DecodeRecording(run.recording);
        ASSERT_TRUE(samples) << who << ": " << samples.error().message;
        // Judges the stored recording against the time that the board's value stands for, so a
        // bot's entry has to pass on its own recording and not merely be present.
        auto judged = JudgeChallengeRun(samples.value(), StatToSeconds(entry["value"]),
                                        *GameContent().FindLevel(level), *DailyChallenge().challenge);
        EXPECT_TRUE(judged) << who << ": " << judged.error().message;
    }
}

TEST(BackendRivalRuns, EveryDailyLevelShipsARunOfEachOfItsBots) {
    int levelsWithBots = 0;
    for (const std::string& level : DailyChallenge().dailyLevels) {
        auto runs = GameContent().rivalRuns.find(level);
        // A level without bots still needs an entry, with an empty list of runs.
        ASSERT_NE(runs, GameContent().rivalRuns.end()) << level << " has no backend/rivals file";
        std::set<std::string> names;
        for (const RivalRun& run : runs->second) names.insert(run.playerName);
        const auto& bots = GameContent().FindLevel(level)->bots;
        EXPECT_EQ(names, std::set<std::string>(bots.begin(), bots.end())) << level;
        levelsWithBots += bots.empty() ? 0 : 1;
    }
    // Without this, the test would pass on a schedule where no level has any bots.
    EXPECT_GE(levelsWithBots, 2);
}

TEST(BackendRivalRuns, TheGamesOwnServiceStartsWithTheBotsOnTodaysAndYesterdaysBoards) {
    TestBackend backend(GameService(true));
    Player viewer = backend.Login("viewer");
    const Day today = Today(backend, viewer);
    ExpectRivalBoard(backend, viewer, today.version, today.today);
    ExpectRivalBoard(backend, viewer, today.version - 1, today.yesterday);

    // A player's run is ranked among them, and the slice around the player holds them.
    double slowest = 0;
    // Five seconds slower than the slowest rival puts the viewer in last place, which fixes the
    // position expected below.
    for (const RivalRun& run : GameContent().rivalRuns.at(today.today))
        slowest = std::max(slowest, run.seconds);
    Response submitted = SubmitChallenge(backend, viewer, slowest + 5);
    ASSERT_EQ(submitted.status, 200) << submitted;
    Response around =
        backend.Get(std::string(kChallengePath) + "/around/" + viewer.id + "?count=4", viewer.ticket);
    const size_t rivals = GameContent().rivalRuns.at(today.today).size();
    // The slice must be filled from above even though nobody ranks below the viewer. With six
    // rivals it holds four entries; with two it holds all three players.
    ASSERT_EQ(around.body["entries"].size(), std::min<size_t>(4, rivals + 1)) << around;
    EXPECT_EQ(around.body["entries"].back()["playerId"], viewer.id);
    // Positions count from zero, so the last player's position equals the number of rivals.
    EXPECT_EQ(around.body["entries"].back()["position"], rivals);

    // A restart adds nobody twice.
    const Response before = Board(backend, viewer, today.version);
    backend.Restart();
    viewer = backend.Login("viewer");
    // Compares whole entries, the viewer's own run included, so a duplicate, a changed value or a
    // new order would show up here.
    EXPECT_EQ(Board(backend, viewer, today.version).body["entries"], before.body["entries"]);

    // The next day's board gets its own level's bots; yesterday's keeps today's runs, still
    // readable from the bots' data under the Y_ keys.
    backend.clock.Set(UtcMs(2030, 3, 11));
    const Day tomorrow = Today(backend, viewer);
    ASSERT_EQ(tomorrow.version, today.version + 1);
    ExpectRivalBoard(backend, viewer, tomorrow.version, tomorrow.today);
    Response kept = Board(backend, viewer, today.version);
    EXPECT_EQ(kept.body["entries"], before.body["entries"]);
    for (const json& entry : kept.body["entries"]) {
        // The viewer's run is on the kept board too, but only the bots' stored recordings are
        // checked here.
        if (entry["playerId"] == viewer.id) continue;
        EXPECT_FALSE(RunOf(backend, viewer, entry["playerId"], today.version).recording.empty())
            << entry["displayName"];
    }
}

// Requests that arrive together across the reset: the first one starts the new day, and none
// is answered with the new day's board before its rivals are on it.
TEST(BackendRivalRuns, RequestsAcrossTheResetSeeTheNewBoardWhole) {
    TestBackend backend(GameService(true));
    Player viewer = backend.Login("viewer");
    const Day today = Today(backend, viewer);
    // No request is made between moving the clock and starting the threads, so the new day is
    // still to be opened when they arrive together.
    backend.clock.Set(UtcMs(2030, 3, 11));
    const std::string level = DailyLevel(DailyChallenge().dailyLevels, today.version + 1);
    std::set<std::string> bots;
    for (const RivalRun& run : GameContent().rivalRuns.at(level)) bots.insert(run.playerName);
    // With no bots expected, a board served too early would look the same as a finished one.
    ASSERT_FALSE(bots.empty()) << level;

    constexpr int kClients = 8;
    // Sized before the threads start, and each thread writes only its own slot, so no lock is
    // needed. The slots are read after all the threads have been joined.
    std::vector<std::pair<int32_t, std::set<std::string>>> seen(kClients);
    std::atomic<int> ready{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i)
        clients.emplace_back([&, i] {
            httplib::Client client("127.0.0.1", backend.port());
            // Each thread counts itself in and then spins until all eight have done so, which
            // makes the requests leave as close together as possible.
            ++ready;
            while (ready < kClients) std::this_thread::yield();
            auto answer = client.Get(kChallengePath, TestBackend::Bearer(viewer.ticket));
            // The slot then keeps version 0 and no names, so a lost answer fails the checks after
            // the join.
            if (!answer) return;
            Response board;
            board.body = json::parse(answer->body, nullptr, false);
            seen[i] = {board.body.value("version", 0), Names(board)};
        });
    for (std::thread& client : clients) client.join();
    for (const auto& [version, names] : seen) {
        EXPECT_EQ(version, today.version + 1);
        EXPECT_EQ(names, bots);
    }
}

TEST(BackendRivalRuns, ARunTheJudgeRefusesStaysOffTheBoard) {
    // Today's level (at the test clock's date) with one bot claiming two seconds less than it ran.
    korvex::test::TempFolder content;
    // Works on a copy, because the forged time is written to disk and the shipped files must stay
    // as they are.
    fs::copy(kGameContent, content.path(), fs::copy_options::recursive);
    // Passing 0 as the reset minute relies on the challenge resetting at midnight UTC, as do the
    // fixed 11 March clock settings in the other tests.
    const int32_t version = VersionOnDay(kStart, *DailyChallenge().firstVersionDayMs, 0);
    const std::string level = DailyLevel(DailyChallenge().dailyLevels, version);
    const fs::path file = content / "backend" / "rivals" / (level + ".json");
    auto doc = ReadContentJson(file);
    ASSERT_TRUE(doc);
    ASSERT_FALSE(doc.value()["runs"].empty()) << level;
    json& forged = doc.value()["runs"][0];
    // Only the claimed time changes. The recording still shows the slower run, so the two no
    // longer agree and the judge has to refuse it.
    forged["time"] = forged["time"].get<double>() - 2;
    korvex::test::WriteFile(file, doc.value().dump());

    TestBackend backend([&](ServerOptions& options) {
        options.contentDir = content.path();
        options.config.rivalRuns = true;
    });
    Player viewer = backend.Login("viewer");
    std::set<std::string> expected;
    for (const RivalRun& run : GameContent().rivalRuns.at(level)) expected.insert(run.playerName);
    // The names come from the unchanged shipped content, so only the forged bot may be absent and
    // the other bots must still be on the board. forged refers into doc, which has to live until
    // here.
    expected.erase(forged["playerName"].get<std::string>());
    EXPECT_EQ(Names(Board(backend, viewer, version)), expected);
}

TEST(BackendRivalRuns, ASharedServiceHasOnlyItsPlayersOnItsBoards) {
    TestBackend backend(GameService(false));
    Player viewer = backend.Login("viewer");
    const Day today = Today(backend, viewer);
    EXPECT_TRUE(Board(backend, viewer, today.version).body["entries"].empty());
    EXPECT_TRUE(Board(backend, viewer, today.version - 1).body["entries"].empty());
    backend.clock.Set(UtcMs(2030, 3, 11));
    EXPECT_TRUE(Board(backend, viewer, today.version + 1).body["entries"].empty());
    // Nor can its configuration file ask for them.
    ServiceConfig config;
    korvex::test::TempFolder folder;
    korvex::test::WriteFile(folder / "config.json", R"({"rivalRuns": true})");
    // Reading the file must succeed even with the key in it, and the flag must still have its
    // default value afterwards.
    ASSERT_TRUE(ReadConfigFile(folder / "config.json", config));
    EXPECT_FALSE(config.rivalRuns);
}

// The shipped files are what korvex-rivals writes from today's game: not edited by hand, and
// not left behind by a change to the races.
TEST(BackendRivalRuns, TheShippedRunsAreWhatTheToolRecordsNow) {
    // Runs the tool in check mode on a folder, adds what it prints to out and returns the status
    // from pclose, where 0 means that the files match. The output is read to its end before the
    // pipe is closed.
    auto check = [](const fs::path& folder, std::string& out) {
        std::string command = std::string("'") + KORVEX_RIVALS_EXE + "' --check --content '" +
                              kGameContent.string() + "' --out '" + folder.string() + "'";
        FILE* pipe = ::popen(command.c_str(), "r");
        char buffer[4096];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        return ::pclose(pipe);
    };
    const fs::path shipped = kGameContent / "backend" / "rivals";
    std::string out;
    EXPECT_EQ(check(shipped, out), 0) << out << "stale: run korvex-rivals and commit what it writes";

    // A hand-edited copy is caught, by name.
    korvex::test::TempFolder copy;
    fs::copy(shipped, copy.path(), fs::copy_options::recursive);
    const std::string level = DailyChallenge().dailyLevels.front();
    std::string text;
    {
        std::ifstream in(copy / (level + ".json"), std::ios::binary);
        std::stringstream read;
        read << in.rdbuf();
        text = read.str();
    }
    // The searched text is 8 characters long, so the extra digit lands right in front of the first
    // time: 25.3 would become 125.3. This needs the first scheduled level to have at least one
    // run.
    text.insert(text.find("\"time\": ") + 8, "1");
    korvex::test::WriteFile(copy / (level + ".json"), text);
    // check appends to out, so the text of the first call has to go before the exact comparison
    // below.
    out.clear();
    EXPECT_NE(check(copy.path(), out), 0);
    // The whole output must be this one line, so the untouched files in the copy may not be
    // reported.
    EXPECT_EQ(out, "differs: " + (copy / (level + ".json")).string() + "\n");
}

// Each shipped run is the one korvex-sim records of that bot in the same race.
TEST(BackendRivalRuns, EachRunIsTheRecordingKorvexSimMakesOfThatBot) {
    korvex::test::TempFolder folder;
    int compared = 0;
    for (const auto& [level, runs] : GameContent().rivalRuns)
        for (const RivalRun& run : runs) {
            SCOPED_TRACE(level + " " + run.playerName);
            // A file name for each level and runner keeps one run's recording from being read as
            // another's.
            const fs::path file = folder / (level + "-" + run.playerName + ".txt");
            std::string command = std::string("'") + KORVEX_SIM_EXE + "' --json --seed 1 --level " + level +
                                  " --content '" + kGameContent.string() + "' --record '" + file.string() +
                                  "' --record-runner " + run.playerName;
            FILE* pipe = ::popen(command.c_str(), "r");
            std::string out;
            char buffer[4096];
            while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
            ::pclose(pipe);
            // With exceptions off, output that is not JSON gives a value that is not an object,
            // and the next check then reports the command that produced it.
            auto report = json::parse(out, nullptr, false);
            ASSERT_TRUE(report.is_object()) << command;
            std::ifstream in(file);
            std::string recording;
            std::getline(in, recording);
            EXPECT_EQ(recording, run.recording);
            for (const json& runner : report["runners"]) {
                if (runner["name"] != run.playerName) continue;
                // Allows half a millisecond, the most that rounding to whole milliseconds can
                // change a time.
                EXPECT_NEAR(runner["time"].get<double>(), run.seconds, 5e-4);
            }
            ++compared;
        }
    // Fails if there were no shipped runs to loop over, since the comparisons above would then
    // never have run.
    EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace korvex::backend::test
