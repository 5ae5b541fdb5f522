#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvex::backend {

constexpr int64_t kSecondMs = 1000;
constexpr int64_t kMinuteMs = 60 * kSecondMs;
constexpr int64_t kHourMs = 60 * kMinuteMs;
constexpr int64_t kDayMs = 24 * kHourMs;

/// Where the service reads the time: milliseconds since 1970-01-01 UTC. Daily resets, session
/// expiry and timestamps all come from here, so tests and operators can move it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t NowMs() const = 0;
};

/// The machine's real-time clock.
class SystemClock final : public Clock {
public:
    int64_t NowMs() const override;
};

/// Milliseconds from an arbitrary start that never step back when the date is set: for
/// deadlines, not for timestamps.
class SteadyClock final : public Clock {
public:
    int64_t NowMs() const override;
};

/// A clock that moves only when told to.
class ManualClock final : public Clock {
public:
    explicit ManualClock(int64_t startMs) : now_(startMs) {}
    int64_t NowMs() const override { return now_.load(); }
    void Set(int64_t ms) { now_.store(ms); }
    void Advance(int64_t ms) { now_.fetch_add(ms); }

private:
    std::atomic<int64_t> now_;
};

/// "2024-05-01T13:45:00.250Z".
std::string FormatTime(int64_t ms);
/// Reads what FormatTime writes (the fraction is optional); nothing for anything else.
std::optional<int64_t> ParseTime(std::string_view text);
/// Milliseconds of a UTC calendar date and time of day.
int64_t UtcMs(int year, unsigned month, unsigned day, int hour = 0, int minute = 0, int second = 0);

}  // namespace korvex::backend
