// A writer process killed at random moments while it saves: every next start must find the last
// record it said it wrote, or the one it was writing, intact. Never a fresh one, never a damaged one.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "engine/platform/DataFolder.h"
#include "engine/platform/Log.h"
#include "engine/platform/Preferences.h"
#include "fault/NumberedRecords.h"
#include "persistence/save/SaveSystem.h"
#include "support/TempFolder.h"

namespace korvex::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using VelmorLib::Saving::SaveFileState;
using VelmorLib::Saving::SaveSystem;

struct Acks {
    int save = 0;
    int prefs = 0;
    int lines = 0;
};

// Reads "s N" / "p N" lines; a line cut by the kill is ignored (the writer sends each whole).
void Parse(const std::string& out, Acks& acks) {
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (lines.eof()) break;
        if (line.size() < 3 || line[0] == 'r') continue;
        int number = std::stoi(line.substr(2));
        (line[0] == 's' ? acks.save : acks.prefs) = number;
        ++acks.lines;
    }
}

// One run of the writer, ended by SIGKILL `delay` after it started, or after its first `lines`
// lines when `delay` is zero. Returns its output up to its death.
class WriterRun {
public:
    explicit WriterRun(const fs::path& folder) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        std::string exe = KORVEX_RECORD_WRITER_EXE, dir = folder.string();
        char* argv[] = {exe.data(), dir.data(), nullptr};
        if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
        started_ = Clock::now();
    }
    ~WriterRun() {
        if (pid_ > 0) Kill();
        if (out_ >= 0) ::close(out_);
    }

    bool started() const { return pid_ > 0; }
    Clock::time_point startedAt() const { return started_; }

    // Reads until the output holds `lines` whole lines; false when the writer ended or 10 s passed.
    bool ReadLines(int lines) {
        auto count = [&] { return static_cast<int>(std::count(output_.begin(), output_.end(), '\n')); };
        while (count() < lines) {
            pollfd ready{out_, POLLIN, 0};
            if (::poll(&ready, 1, 10000) <= 0 || !ReadSome()) return false;
        }
        return true;
    }

    // Kills, then drains what it wrote before dying. Returns true when SIGKILL is what ended it.
    bool Kill() {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        while (ReadSome()) {
        }
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    const std::string& output() const { return output_; }

private:
    bool ReadSome() {
        char buffer[4096];
        ssize_t got = ::read(out_, buffer, sizeof buffer);
        if (got <= 0) return false;
        output_.append(buffer, static_cast<size_t>(got));
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    Clock::time_point started_;
    std::string output_;
};

class KillTest : public ::testing::Test {
protected:
    KillTest() : fileWas_(engine::Log::FileEnabled()) {
        engine::Log::SetFileEnabled(false);
        engine::SetDataFolderOverride(temp_.path());
    }
    ~KillTest() override {
        engine::ClearDataFolderOverride();
        engine::Log::SetFileEnabled(fileWas_);
    }

    // What the next start finds, checked against the numbers the writer last confirmed.
    void ExpectLastOrInFlight(const Acks& acks, int cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        std::unique_ptr<VelmorLib::Saving::SaveGame> loaded;
        auto report = SaveSystem::LoadGame(loaded);
        ASSERT_TRUE(report.state == SaveFileState::Loaded ||
                    report.state == SaveFileState::RestoredFromBackup)
            << report.reason;
        EXPECT_TRUE(report.movedAside.empty()) << report.reason;
        ASSERT_TRUE(loaded);
        int save = SaveNumber(*loaded);
        EXPECT_TRUE(save == acks.save || save == acks.save + 1) << "save " << save << " after " << acks.save;
        EXPECT_TRUE(*loaded == *NumberedSave(save)) << "save " << save << " is not whole";

        engine::Preferences prefs(temp_ / "prefs.xml");
        int pref = prefs.GetInt(kPrefCounter, -1);
        EXPECT_TRUE(pref == acks.prefs || pref == acks.prefs + 1)
            << "prefs " << pref << " after " << acks.prefs;
        EXPECT_TRUE(HasNumberedPrefs(prefs, pref)) << "prefs " << pref << " are not whole";
        EXPECT_FALSE(fs::exists(temp_ / "prefs.xml.bad"));
        lastSave_ = save;
        lastPrefs_ = pref;
    }

    TempFolder temp_;
    int lastSave_ = 0;
    int lastPrefs_ = 0;

private:
    bool fileWas_;
};

TEST_F(KillTest, EveryStartAfterASigkillFindsTheLastOrTheInFlightRecord) {
    // First run: both files exist and the pace of the writer is known.
    Clock::duration startup, pair;
    {
        WriterRun first(temp_.path());
        ASSERT_TRUE(first.started());
        ASSERT_TRUE(first.ReadLines(1)) << "the writer did not start";
        startup = Clock::now() - first.startedAt();
        ASSERT_TRUE(first.ReadLines(21));
        pair = (Clock::now() - first.startedAt() - startup) / 10;
        ASSERT_TRUE(first.Kill());
        Acks acks;
        Parse(first.output(), acks);
        ExpectLastOrInFlight(acks, 0);
    }

    // Odd cycles kill during start-up (the load, the clearing of leftovers), timed from the
    // start; even ones during the writes, timed from the writer's "loaded" line, so a machine
    // slower than at the first run still gets kills inside writes.
    std::mt19937 random(0x6b696c6c);
    std::uniform_real_distribution<double> at(0.0, 1.0);
    auto scaled = [&](Clock::duration span) {
        return std::chrono::duration_cast<Clock::duration>(span * at(random));
    };
    constexpr int kCycles = 300;
    int confirmed = 0;
    for (int cycle = 1; cycle <= kCycles && !HasFatalFailure(); ++cycle) {
        WriterRun run(temp_.path());
        ASSERT_TRUE(run.started());
        if (cycle % 2) {
            std::this_thread::sleep_until(run.startedAt() + scaled(startup + pair));
        } else {
            ASSERT_TRUE(run.ReadLines(1)) << "the writer did not start:\n" << run.output();
            std::this_thread::sleep_for(scaled(3 * pair));
        }
        ASSERT_TRUE(run.Kill()) << "the writer ended by itself:\n" << run.output();
        Acks acks{lastSave_, lastPrefs_};
        Parse(run.output(), acks);
        confirmed += acks.lines;
        ExpectLastOrInFlight(acks, cycle);
    }
    // Kills must have landed between and inside writes, not only before the first.
    EXPECT_GT(confirmed, kCycles / 10);
}

}  // namespace
}  // namespace korvex::test
