/*
 * Writes log entries to standard error, filtered by one level that the whole process shares. The
 * level is atomic, so it can be changed while other threads log; a mutex keeps their lines apart.
 */
#include "backend/core/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "backend/core/Clock.h"

namespace korvex::backend {
namespace {

std::atomic<LogLevel> gLevel{LogLevel::Info};
std::mutex gMutex;

const char* Name(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
        case LogLevel::Off:
            break;
    }
    return "";
}

}  // namespace

void Log(LogLevel level, std::string_view text) {
    // The second test drops messages marked Off even when the level is Off too.
    if (level < gLevel.load(std::memory_order_relaxed) || level == LogLevel::Off) return;
    std::string line = FormatTime(SystemClock{}.NowMs());
    line += " korvex-backend ";
    line += Name(level);
    line += ": ";
    // Line breaks become spaces, so one entry stays one line.
    for (char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
    line += '\n';
    // Taken only now, so threads do not wait while a line is built.
    std::lock_guard lock(gMutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void SetLogLevel(LogLevel level) {
    gLevel.store(level);
}

LogLevel GetLogLevel() {
    return gLevel.load();
}

}  // namespace korvex::backend
