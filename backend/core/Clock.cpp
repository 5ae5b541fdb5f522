/*
 * Gives the time in milliseconds from a wall clock and a steady clock, and converts between UTC
 * milliseconds since 1970 and text. FormatTime and ParseTime are inverses for years of four
 * digits: the text is always UTC, ends in Z and has fixed positions, which lets the parser check
 * characters by index.
 */
#include "backend/core/Clock.h"

#include <chrono>
#include <cstdio>

namespace korvex::backend {
namespace {

using std::chrono::days;
using std::chrono::floor;
using std::chrono::milliseconds;
using std::chrono::sys_days;
using std::chrono::year_month_day;

// Takes digits only, with no sign or space. On failure `out` may hold a partial number, so callers
// must go by the result.
bool ReadDigits(std::string_view text, size_t at, size_t count, int& out) {
    if (at + count > text.size()) return false;
    out = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

int64_t SystemClock::NowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Counts from an arbitrary start and never goes back: use it for differences, not as a date for
// FormatTime.
int64_t SteadyClock::NowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Does not check the date; ParseTime does so before calling. 1970-01-02 01:00:00 gives 86,400,000
// + 3,600,000 = 90,000,000.
int64_t UtcMs(int year, unsigned month, unsigned day, int hour, int minute, int second) {
    sys_days date{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}};
    return date.time_since_epoch().count() * kDayMs + hour * kHourMs + minute * kMinuteMs +
           second * kSecondMs;
}

std::string FormatTime(int64_t ms) {
    milliseconds since{ms};
    // floor rounds down for times before 1970 too, so the rest is never negative: -1 ms becomes
    // 1969-12-31T23:59:59.999Z.
    auto dayStart = floor<days>(since);
    year_month_day date{sys_days{dayStart}};
    int64_t rest = (since - dayStart).count();
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(rest / kHourMs), static_cast<int>(rest / kMinuteMs % 60),
                  static_cast<int>(rest / kSecondMs % 60), static_cast<int>(rest % 1000));
    return text;
}

std::optional<int64_t> ParseTime(std::string_view text) {
    int year, month, day, hour, minute, second, fraction = 0;
    // The length is tested first, as the indexes after it rely on it.
    if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text.back() != 'Z')
        return std::nullopt;
    if (!ReadDigits(text, 0, 4, year) || !ReadDigits(text, 5, 2, month) || !ReadDigits(text, 8, 2, day) ||
        !ReadDigits(text, 11, 2, hour) || !ReadDigits(text, 14, 2, minute) ||
        !ReadDigits(text, 17, 2, second))
        return std::nullopt;
    // Two lengths are accepted: 20 characters without a fraction, 24 with exactly three digits of
    // it.
    if (text.size() == 24) {
        if (text[19] != '.' || !ReadDigits(text, 20, 3, fraction)) return std::nullopt;
    } else if (text.size() != 20) {
        return std::nullopt;
    }
    year_month_day date{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                        std::chrono::day{static_cast<unsigned>(day)}};
    // ok() refuses days the month lacks, such as 30 February. A leap second, 60, is refused too.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    return UtcMs(year, static_cast<unsigned>(month), static_cast<unsigned>(day), hour, minute, second) +
           fraction;
}

}  // namespace korvex::backend
