/*
 * Checks the three places a log line can go: registered sinks, stderr and korvex.log in the data
 * folder. A line reaches sinks as level and bare text, while stderr and the file get it with a
 * prefix such as "[I] ". The logger's settings are shared by the whole process, so tests put back
 * what they change. The later tests cover a file that cannot be opened, a sink that logs, and
 * several threads logging at once.
 */
#include "engine/platform/Log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/platform/DataFolder.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace {

using engine::Log;
using engine::LogLevel;
using korvex::test::LogCapture;
using korvex::test::ReadFile;
using korvex::test::TempFolder;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The log file goes to a temp data folder; the file setting is restored after each test.
class LogTest : public ::testing::Test {
protected:
    // The old setting is read before it is changed, and the folder is redirected before the file
    // is enabled, so no line of the test lands in the real data folder.
    void SetUp() override {
        fileWas_ = Log::FileEnabled();
        engine::SetDataFolderOverride(temp_.path());
        Log::SetFileEnabled(true);
    }
    void TearDown() override {
        Log::SetFileEnabled(fileWas_);
        engine::ClearDataFolderOverride();
    }

    std::filesystem::path LogFile() const { return temp_ / "korvex.log"; }

    TempFolder temp_;

private:
    // File setting found at SetUp, which TearDown puts back.
    bool fileWas_ = true;
};

TEST_F(LogTest, SinksReceiveLevelAndMessage) {
    LogCapture capture;
    Log::Info("loading level");
    Log::Warning("missing sprite");
    Log::Error("save failed");

    std::vector<LogCapture::Line> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].level, LogLevel::Info);
    EXPECT_EQ(lines[0].text, "loading level");
    EXPECT_EQ(lines[1].level, LogLevel::Warning);
    EXPECT_EQ(lines[1].text, "missing sprite");
    EXPECT_EQ(lines[2].level, LogLevel::Error);
    EXPECT_EQ(lines[2].text, "save failed");
}

TEST_F(LogTest, RemovedSinkIsNotCalled) {
    LogCapture quiet;
    int calls = 0;
    // The sink holds a reference to the local counter, so it has to be removed before the test
    // ends.
    Log::SinkId id = Log::AddSink([&](LogLevel, std::string_view) { ++calls; });
    Log::Info("one");
    Log::RemoveSink(id);
    Log::Info("two");
    EXPECT_EQ(calls, 1);
}

TEST_F(LogTest, StderrLinesArePrefixedByLevel) {
    // Stderr output may be on or off when the test starts, so it is switched on explicitly and
    // restored once the captured text has been taken.
    bool stderrWas = Log::StderrEnabled();
    Log::SetStderrEnabled(true);
    ::testing::internal::CaptureStderr();
    Log::Info("a");
    Log::Warning("b");
    Log::Error("c");
    std::string out = ::testing::internal::GetCapturedStderr();
    Log::SetStderrEnabled(stderrWas);
    EXPECT_EQ(out, "[I] a\n[W] b\n[E] c\n");
}

TEST_F(LogTest, StderrCanBeSilenced) {
    bool stderrWas = Log::StderrEnabled();
    Log::SetStderrEnabled(false);
    ::testing::internal::CaptureStderr();
    Log::Info("hidden");
    std::string out = ::testing::internal::GetCapturedStderr();
    Log::SetStderrEnabled(stderrWas);
    EXPECT_EQ(out, "");
}

TEST_F(LogTest, LinesAreAppendedToTheFileInTheDataFolder) {
    LogCapture quiet;
    // Text already in the file must survive: opening it appends and does not truncate.
    korvex::test::WriteFile(LogFile(), "[I] from an earlier run\n");
    Log::Info("first");
    Log::Error("second");
    EXPECT_EQ(ReadFile(LogFile()), "[I] from an earlier run\n[I] first\n[E] second\n");
}

TEST_F(LogTest, FileFollowsADataFolderChange) {
    LogCapture quiet;
    Log::Info("in the first folder");
    TempFolder other;
    // The file for the first folder is already in use here; the next line must still go to the new
    // folder, and the first file must gain nothing more.
    engine::SetDataFolderOverride(other.path());
    Log::Info("in the second folder");

    EXPECT_EQ(ReadFile(LogFile()), "[I] in the first folder\n");
    EXPECT_EQ(ReadFile(other / "korvex.log"), "[I] in the second folder\n");
}

TEST_F(LogTest, DisabledFileIsNotWritten) {
    LogCapture quiet;
    Log::SetFileEnabled(false);
    Log::Info("nowhere");
    EXPECT_FALSE(std::filesystem::exists(LogFile()));
}

TEST_F(LogTest, UnopenableFileFallsBackToStderrAndSaysSoOnce) {
    korvex::test::WriteFile(temp_ / "file", "");
    // The parent is a regular file, so the folder cannot be created and korvex.log cannot be
    // opened in it.
    engine::SetDataFolderOverride(temp_ / "file" / "korvex");
    LogCapture capture;
    Log::Info("one");
    Log::Info("two");

    std::vector<std::string> warnings = capture.Texts(LogLevel::Warning);
    // Both lines meet the same failure, but just one warning is given. Sinks receive that warning
    // and still get both messages.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_THAT(warnings[0], HasSubstr("stderr only"));
    EXPECT_THAT(capture.Texts(LogLevel::Info), ElementsAre("one", "two"));
}

TEST_F(LogTest, ASinkThatLogsDoesNotDeadlock) {
    LogCapture capture;
    Log::SinkId id = Log::AddSink([](LogLevel level, std::string_view) {
        // Reacting to Error alone keeps the nested Info line from triggering this sink again. The
        // call happens while "boom" is being delivered, which would hang if the logger waited on a
        // lock its own thread already held.
        if (level == LogLevel::Error) Log::Info("echo from a sink");
    });
    Log::Error("boom");
    Log::RemoveSink(id);
    // The nested line goes to stderr only, not back through the sinks.
    EXPECT_THAT(capture.Texts(LogLevel::Error), ElementsAre("boom"));
    EXPECT_TRUE(capture.Texts(LogLevel::Info).empty());
}

// Eight threads write 200 lines each, so 1600 lines must reach both the sink and the file. Order
// between threads is left open.
TEST_F(LogTest, ThreadsLoggingAtOnceKeepEveryLineWhole) {
    constexpr int kThreads = 8;
    constexpr int kLinesEach = 200;
    LogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLinesEach; ++i)
                Log::Info("thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    }
    // Counting before every thread has finished could miss lines still on their way.
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(capture.Lines().size(), size_t{kThreads * kLinesEach});
    std::istringstream file(ReadFile(LogFile()));
    int count = 0;
    for (std::string line; std::getline(file, line); ++count) {
        // MatchesRegex has to match the whole line, so two messages run together or one cut short
        // would fail here.
        ASSERT_THAT(line, ::testing::MatchesRegex(R"(\[I\] thread [0-9]+ line [0-9]+)"));
    }
    EXPECT_EQ(count, kThreads * kLinesEach);
}

}  // namespace
