#pragma once

#include <string_view>

namespace korvex::backend {

enum class LogLevel { Debug, Info, Warning, Error, Off };

/// One line to standard error with the UTC time and level. Never given tickets, keys, tokens or
/// query strings: callers log paths, codes and counts only.
void Log(LogLevel level, std::string_view text);
/// Lines below `level` are dropped; tests keep the service quiet this way.
void SetLogLevel(LogLevel level);
LogLevel GetLogLevel();

}  // namespace korvex::backend
