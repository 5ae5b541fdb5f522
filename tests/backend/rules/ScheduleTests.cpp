/*
 * Checks the daily reset arithmetic on fixed UTC times: when the next reset falls, and how many
 * have come due since a given one.
 */
#include <gtest/gtest.h>

#include "backend/core/Clock.h"
#include "backend/rules/Schedule.h"

namespace korvex::backend::test {
namespace {

TEST(BackendSchedule, NextDailyResetIsStrictlyAfter) {
    // resetMinute counts minutes after midnight UTC, so 23 * 60 + 30 means 23:30. A time exactly
    // on a reset gives the following day's.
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
    // Due on 11 March and read on 14 March at 01:00: the resets of the 11th, 12th, 13th and 14th
    // count, and the next is on the 15th.
    EXPECT_EQ(CountResets(due, due + 3 * kDayMs + kHourMs).count, 4);
    EXPECT_EQ(CountResets(due, due + 3 * kDayMs + kHourMs).nextMs, UtcMs(2030, 3, 15));
}

}  // namespace
}  // namespace korvex::backend::test
