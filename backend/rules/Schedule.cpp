/*
 * Turns UTC milliseconds into reset times, version numbers and daily levels, by pure arithmetic
 * that reads no clock.
 */
#include "backend/rules/Schedule.h"

#include "backend/core/Clock.h"

namespace korvex::backend {
namespace {

// Rounds down below zero too, where `/` would round toward zero: 1 ms before the epoch is day -1,
// not day 0. `b` must be positive.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a >= 0 ? a / b : (a - b + 1) / b;
}

}  // namespace

int64_t NextDailyReset(int64_t afterMs, int resetMinuteUtc) {
    int64_t offset = resetMinuteUtc * kMinuteMs;
    int64_t shifted = afterMs - offset;
    int64_t dayStart = FloorDiv(shifted, kDayMs) * kDayMs;
    return dayStart + kDayMs + offset;
}

MissedResets CountResets(int64_t dueMs, int64_t nowMs) {
    if (nowMs < dueMs) return {0, dueMs};
    // Reaching `dueMs` exactly counts as one. At 25 hours past it the count is 1 + 1 = 2, and the
    // next falls 48 hours after `dueMs`.
    int64_t count = (nowMs - dueMs) / kDayMs + 1;
    return {static_cast<int32_t>(count), dueMs + count * kDayMs};
}

int32_t VersionOnDay(int64_t nowMs, int64_t firstDayMs, int resetMinuteUtc) {
    int64_t days = FloorDiv(nowMs - resetMinuteUtc * kMinuteMs, kDayMs) - FloorDiv(firstDayMs, kDayMs);
    return days < 0 ? 1 : static_cast<int32_t>(days + 1);
}

std::string DailyLevel(const std::vector<std::string>& levels, int64_t version) {
    if (levels.empty()) return {};
    int64_t n = static_cast<int64_t>(levels.size());
    return levels[static_cast<size_t>(((version % n) + n) % n)];
}

}  // namespace korvex::backend
