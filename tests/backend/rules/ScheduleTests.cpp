/*
 * Checks the date arithmetic behind the daily challenge: when the next reset falls, how many
 * resets have passed, which version a moment belongs to and which level that version plays. These
 * are plain functions of the times passed in, so the cases use fixed UTC dates and need no clock
 * or service.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/core/Clock.h"
#include "backend/rules/Schedule.h"

namespace korvex::backend::test {
namespace {

TEST(BackendSchedule, NextDailyResetIsStrictlyAfter) {
    // A moment exactly on a reset belongs to the day it starts, so midnight on 11 March gives 12
    // March. The reset minute counts from midnight UTC: 23 * 60 + 30 is 23:30, still ahead at
    // 10:00 but already past at 23:45.
    const struct {
        int64_t after;
        int resetMinute;
        int64_t next;
    } cases[] = {
        {UtcMs(2030, 3, 10, 10), 0, UtcMs(2030, 3, 11)},
        {UtcMs(2030, 3, 11), 0, UtcMs(2030, 3, 12)},
        {UtcMs(2030, 3, 10, 23, 59, 59), 0, UtcMs(2030, 3, 11)},
        {UtcMs(2030, 3, 10, 10), 23 * 60 + 30, UtcMs(2030, 3, 10, 23, 30)},
        {UtcMs(2030, 3, 10, 23, 45), 23 * 60 + 30, UtcMs(2030, 3, 11, 23, 30)},
        {UtcMs(2030, 12, 31, 12), 0, UtcMs(2031, 1, 1)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextDailyReset(c.after, c.resetMinute), c.next) << FormatTime(c.after);
}

TEST(BackendSchedule, EveryMissedDayCountsAsOneReset) {
    int64_t due = UtcMs(2030, 3, 11);
    EXPECT_EQ(CountResets(due, due - 1).count, 0);
    EXPECT_EQ(CountResets(due, due).count, 1);
    EXPECT_EQ(CountResets(due, due).nextMs, UtcMs(2030, 3, 12));
    // Three days and an hour late, the resets of 11, 12, 13 and 14 March have all passed, and the
    // next is due on the 15th.
    EXPECT_EQ(CountResets(due, due + 3 * kDayMs + kHourMs).count, 4);
    EXPECT_EQ(CountResets(due, due + 3 * kDayMs + kHourMs).nextMs, UtcMs(2030, 3, 15));
}

TEST(BackendSchedule, VersionsCountDaysFromTheFirstAtTheResetTime) {
    // The first day is version 1, not 0, so 365 days later the version is 366.
    const int64_t first = UtcMs(2026, 1, 1);
    const struct {
        int64_t now;
        int resetMinute;
        int32_t version;
    } cases[] = {
        {UtcMs(2026, 1, 1), 0, 1},
        {UtcMs(2026, 1, 1, 23, 59, 59), 0, 1},
        {UtcMs(2026, 1, 2), 0, 2},
        {UtcMs(2027, 1, 1, 12), 0, 366},
        // Before version 1 there is only version 1.
        {UtcMs(2025, 12, 30), 0, 1},
        // With the reset at 06:00, a day runs from 06:00 to 06:00.
        {UtcMs(2026, 1, 2, 5, 59, 59), 6 * 60, 1},
        {UtcMs(2026, 1, 2, 6), 6 * 60, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersionOnDay(c.now, first, c.resetMinute), c.version) << FormatTime(c.now);
    const std::vector<std::string> levels{"a", "b", "c"};
    // The level is the version modulo the list length, and a negative remainder wraps to the end:
    // -1 picks the third of three. An empty list gives an empty name.
    EXPECT_EQ(DailyLevel(levels, 1), "b");
    EXPECT_EQ(DailyLevel(levels, 3), "a");
    EXPECT_EQ(DailyLevel(levels, -1), "c");
    EXPECT_EQ(DailyLevel({}, 4), "");
}

}  // namespace
}  // namespace korvex::backend::test
