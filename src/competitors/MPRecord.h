#pragma once

#include <deque>
#include <functional>

#include "engine/core/Math.h"

namespace korvex {

/// One sample of a run: where the runner was at race time `time` and what it showed.
///
/// A sample with both `invulnerable` and `dizzy` set is an event marker, not a stunned and
/// immune runner: a completed lap in a race with laps, the course key taken in one without.
struct MPRecord {
    engine::Vec2 position;
    /// The hook tip; (0, 0) after loading when `hook` is clear.
    engine::Vec2 hookPos;
    bool facingLeft = false;
    bool trail = false;
    bool hook = false;
    bool grounded = false;
    bool tyro = false;
    bool wall = false;
    /// A jump started less than 0.15 s before the sample.
    bool jump = false;
    /// A course boost was taken since the previous sample.
    bool mapBoost = false;
    bool boosting = false;
    bool invulnerable = false;
    bool dizzy = false;
    /// Race time in seconds.
    float time = 0;
    /// The animator's "Speed" at the sample.
    float animationSpeed = 0;

    bool IsEvent() const { return invulnerable && dizzy; }
    bool operator==(const MPRecord&) const = default;
};

/// A loaded recording, oldest sample first.
using RecordQueue = std::deque<MPRecord>;

/// The loader's answer: the samples and the times of the first and the last.
using RecordingLoaded = std::function<void(const RecordQueue& recording, float start, float end)>;

}  // namespace korvex
