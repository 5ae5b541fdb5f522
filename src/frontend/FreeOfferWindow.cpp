/*
 * Splits UTC time into 8-hour offer windows and formats the wait for the next one; both results
 * depend only on the argument.
 */
#include "frontend/FreeOfferWindow.h"

#include <cstdio>

namespace korvex {

FreeOfferWindow FreeOfferWindowAt(VelmorLib::Playfab::DateTime utc) {
    using namespace std::chrono;
    const sys_days day = floor<days>(utc);
    const year_month_day date(day);
    // Full hours since UTC midnight, divided by 8: 13:30 gives 13 / 8 = 1, and the next window
    // opens at 16:00.
    const auto window = duration_cast<hours>(utc - day).count() / 8;
    char id[32];
    std::snprintf(id, sizeof id, "%04d-%02u-%02u-%d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(window));
    // For window 2 this adds 24 hours, which is midnight of the following day.
    return {id, day + hours(window * 8 + 8)};
}

std::string CountdownText(std::chrono::microseconds remaining) {
    using namespace std::chrono;
    const long long total = remaining.count() <= 0 ? 0 : duration_cast<seconds>(remaining).count();
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
    return text;
}

}  // namespace korvex
