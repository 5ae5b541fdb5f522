#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvex::backend {

/// The first daily reset strictly after `afterMs`, resets falling `resetMinuteUtc` minutes after
/// 00:00 UTC.
int64_t NextDailyReset(int64_t afterMs, int resetMinuteUtc);

/// How many daily resets fell between a reset that was due at `dueMs` and `nowMs` (at least 1
/// when nowMs >= dueMs), and when the next one is due. One version per day, even for days the
/// service was down, so yesterday's board is always version - 1.
struct MissedResets {
    int32_t count = 0;
    int64_t nextMs = 0;
};
MissedResets CountResets(int64_t dueMs, int64_t nowMs);

/// The version of a daily statistic at `nowMs` when version 1 was the day of `firstDayMs`
/// (00:00 UTC of a date): one version a day, days beginning at the reset. At least 1.
int32_t VersionOnDay(int64_t nowMs, int64_t firstDayMs, int resetMinuteUtc);

/// The level of `version` in a daily schedule: levels[version mod n]. Empty without levels.
std::string DailyLevel(const std::vector<std::string>& levels, int64_t version);

}  // namespace korvex::backend
