#include "race/devices/TimedTrigger.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "race/Game.h"
#include "race/devices/RunnerContact.h"

namespace korvex {

void TimedTrigger::OnStart() {
    // Taken here rather than at creation: a trigger made before the race clock is reset would
    // otherwise count from a stale time.
    alternate = true;
    nextTime = Game::gameTime() + time;
    if (!(repeatTime > 0)) {
        ContentError(*this, "TimedTrigger",
                     "repeatTime must be above 0 (got " + std::to_string(repeatTime) + "); it never fires");
        broken_ = true;
    }
}

void TimedTrigger::OnFrame() {
    Step(Game::gameTime());
}

void TimedTrigger::RechargeRepeats(int amount, float delay) {
    repeats = amount;
    nextTime = Game::gameTime() + delay;
}

void TimedTrigger::Step(float gameTime) {
    if (broken_ || repeats == 0 || nextTime > gameTime) return;
    // Counted rather than walked one firing at a time: a long frame (or a tiny repeatTime that no
    // longer moves nextTime in float) would otherwise spin here.
    const double due = std::floor((static_cast<double>(gameTime) - nextTime) / repeatTime) + 1;
    // A negative count never runs out, as the firing only stops at exactly 0.
    const double firings = repeats > 0 ? std::min(due, static_cast<double>(repeats)) : due;
    if (static_cast<int64_t>(firings) % 2 != 0) alternate = !alternate;
    nextTime = static_cast<float>(nextTime + firings * repeatTime);
    if (repeats > 0) {
        repeats -= static_cast<int32_t>(firings);
    } else {
        repeats =
            static_cast<int32_t>(std::max(static_cast<double>(repeats) - firings,
                                          static_cast<double>(std::numeric_limits<int32_t>::min() + 1)));
    }
    HitAction* run = alternate && alternateAction ? alternateAction.Get() : action.Get();
    if (run) run->Run();
}

}  // namespace korvex
