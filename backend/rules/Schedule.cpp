/*
 * Computes daily reset times in plain millisecond arithmetic.
 */
#include "backend/rules/Schedule.h"

#include "backend/core/Clock.h"

namespace korvex::backend {

int64_t NextDailyReset(int64_t afterMs, int resetMinuteUtc) {
    int64_t offset = resetMinuteUtc * kMinuteMs;
    int64_t shifted = afterMs - offset;
    // Division truncates toward zero, so negative values are lowered first to round down: -1
    // becomes the day starting at -kDayMs.
    int64_t dayStart = shifted >= 0 ? shifted / kDayMs * kDayMs : (shifted - kDayMs + 1) / kDayMs * kDayMs;
    return dayStart + kDayMs + offset;
}

MissedResets CountResets(int64_t dueMs, int64_t nowMs) {
    if (nowMs < dueMs) return {0, dueMs};
    int64_t count = (nowMs - dueMs) / kDayMs + 1;
    return {static_cast<int32_t>(count), dueMs + count * kDayMs};
}

}  // namespace korvex::backend
