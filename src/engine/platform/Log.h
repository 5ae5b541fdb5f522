#pragma once

#include <functional>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error };

/// The debug log. Each line goes to stderr as "[I] msg" / "[W] msg" / "[E] msg", is appended to
/// korvex.log in the data folder, and is handed to every sink. Callers build the message text
/// themselves. Safe to call from any thread and during exit.
class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;
    using SinkId = int;

    static void Info(std::string_view message) { Write(LogLevel::Info, message); }
    static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
    static void Error(std::string_view message) { Write(LogLevel::Error, message); }
    static void Write(LogLevel level, std::string_view message);

    /// Adds a receiver of every line (in-game console, tests). Returns the id for RemoveSink.
    /// @warning A sink runs under the log's lock: it must not add or remove sinks. Lines it logs
    /// itself go to stderr only.
    static SinkId AddSink(Sink sink);
    /// Once this returns the sink is not running and will not be called again.
    static void RemoveSink(SinkId id);

    /// Tests turn stderr off to stay quiet; on by default.
    static void SetStderrEnabled(bool enabled);
    static bool StderrEnabled();
    /// On by default. The file is opened at the first line after enabling (and reopened when the
    /// data folder override changes); when it cannot be opened the log says so once and goes on
    /// without it.
    static void SetFileEnabled(bool enabled);
    static bool FileEnabled();

    /// The letter a line starts with: 'I', 'W' or 'E'.
    static char LevelLetter(LogLevel level);
};

}  // namespace engine
