/*
 * Writes each log line to stderr, to a file in the data folder and to the registered sinks, in
 * that order. All of it shares one state under one mutex, held for the whole of a write, so lines
 * from different threads don't mix. Write first makes sure the file matches the current data
 * folder, then emits the line. A message logged from inside a sink takes a shorter path to stderr
 * alone.
 */
#include "engine/platform/Log.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/DataFolder.h"

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::pair<Log::SinkId, Log::Sink>> sinks;
    Log::SinkId nextSinkId = 1;
    bool stderrEnabled = true;
    bool fileEnabled = true;
    // The file is tried once per data folder; a failure is reported once, not on every line.
    bool fileTried = false;
    // The data folder generation the file was last tried for; a different one triggers a reopen.
    std::uint64_t fileGeneration = 0;
    std::ofstream file;
};

// Never destroyed: the preferences save at exit and log while static destructors run.
LogState& State() {
    static LogState* state = new LogState;
    return *state;
}

// Set while this thread runs the sinks, so a sink that logs cannot deadlock on the lock it is under.
thread_local bool tInsideSinks = false;

// A warning "low disk" becomes "[W] low disk" and a newline.
std::string FormatLine(LogLevel level, std::string_view message) {
    std::string line = "[";
    line += Log::LevelLetter(level);
    line += "] ";
    line += message;
    line += '\n';
    return line;
}

void WriteStderr(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// Needs the lock held. Sinks get the bare message, without the level prefix or newline.
void Emit(LogState& s, LogLevel level, std::string_view message) {
    std::string line = FormatLine(level, message);
    if (s.stderrEnabled) WriteStderr(line);
    if (s.file.is_open()) {
        s.file << line;
        // Flushed per line: the log matters most right before a crash.
        s.file.flush();
    }
    // A guard object, so the flag is cleared even when a sink throws; otherwise this thread would
    // skip the file and sinks from then on.
    struct InsideSinks {
        InsideSinks() { tInsideSinks = true; }
        ~InsideSinks() { tInsideSinks = false; }
    } inside;
    for (auto& [id, sink] : s.sinks) sink(level, message);
}

// Called with the lock held.
void EnsureFile(LogState& s) {
    if (!s.fileEnabled) return;
    std::uint64_t generation = DataFolderGeneration();
    if (s.fileTried && generation == s.fileGeneration) return;
    s.file.close();
    // A failed open or close leaves error bits on the stream, which are dropped before the next
    // try.
    s.file.clear();
    // Set before trying, so a failure also counts and is not repeated for the same generation.
    s.fileTried = true;
    s.fileGeneration = generation;

    DataFolderStatus folder = ResolveDataFolder();
    std::string problem = folder.error;
    if (folder.ok()) {
        std::filesystem::path path = folder.path / "korvex.log";
        s.file.open(path, std::ios::out | std::ios::app | std::ios::binary);
        if (!s.file.is_open()) problem = "cannot open log file '" + path.string() + "'";
    }
    // Goes straight to Emit, because Write would lock the mutex this thread already holds.
    if (!problem.empty()) Emit(s, LogLevel::Warning, problem + "; logging to stderr only");
}

}  // namespace

char Log::LevelLetter(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return 'I';
        case LogLevel::Warning:
            return 'W';
        case LogLevel::Error:
            return 'E';
    }
    return '?';
}

void Log::Write(LogLevel level, std::string_view message) {
    LogState& s = State();
    // This thread holds the lock already, so the flag can be read without taking it again.
    if (tInsideSinks) {
        if (s.stderrEnabled) WriteStderr(FormatLine(level, message));
        return;
    }
    std::lock_guard lock(s.mutex);
    EnsureFile(s);
    Emit(s, level, message);
}

Log::SinkId Log::AddSink(Sink sink) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    SinkId id = s.nextSinkId++;
    s.sinks.emplace_back(id, std::move(sink));
    return id;
}

// Takes the lock, so once this returns the sink is not running on another thread and won't be
// called again. Must not be called from within a sink, which runs under that same lock.
void Log::RemoveSink(SinkId id) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.sinks, [id](const auto& entry) { return entry.first == id; });
}

void Log::SetStderrEnabled(bool enabled) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.stderrEnabled = enabled;
}

bool Log::StderrEnabled() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    return s.stderrEnabled;
}

void Log::SetFileEnabled(bool enabled) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.fileEnabled = enabled;
    if (!enabled) {
        s.file.close();
        // Lets the next write after re-enabling open the file again, even though the folder's
        // generation is unchanged.
        s.fileTried = false;
    }
}

bool Log::FileEnabled() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    return s.fileEnabled;
}

}  // namespace engine
