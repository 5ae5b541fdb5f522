/*
 * Moves its object between its start point and that point plus _moveLength, following the race
 * clock. Step computes position and direction afresh from the game time and a phase,
 * initialProgress, so no error builds up over frames. When the direction changes it runs the
 * matching action, counts down repeats and may finish. Speed and period describe the same motion,
 * and the setters keep one and derive the other from the length.
 */
#include "race/devices/Mover.h"

#include <cmath>
#include <string>

#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/platform/Log.h"
#include "race/Game.h"
#include "race/devices/RunnerContact.h"

namespace korvex {

// speedBased picks which value stays fixed: at speed 3, a length of 6 gives a period of 2. A zero
// length leaves both as they are.
void Mover::SetMoveLength(engine::Vec2 value) {
    _moveLength = value;
    const float length = value.Length();
    if (length == 0) return;
    if (speedBased) {
        if (_speed != 0) _period = length / _speed;
    } else if (_period != 0) {
        _speed = length / _period;
    }
}

void Mover::SetSpeed(float value) {
    if (value == _speed) return;
    _speed = value;
    speedBased = true;
    if (value != 0) _period = _moveLength.Length() / value;
    engine::Log::Info("Speed Base");
}

void Mover::SetPeriod(float value) {
    if (value == _period) return;
    _period = value;
    speedBased = false;
    if (value != 0) _speed = _moveLength.Length() / value;
    engine::Log::Info("Period Base");
}

void Mover::Alternate(bool direction) {
    forward = direction;
    repeats = 1;
    initialProgress = direction ? 0.0f : 1.0f;
    isDone = false;
}

void Mover::Restart(int _progress, bool _forward, int _repeats) {
    repeats = _repeats;
    forward = _forward;
    initialProgress = _forward ? static_cast<float>(_progress) : 2.0f - static_cast<float>(_progress);
    isDone = false;
}

void Mover::OnStart() {
    moveFrom = transform().localPosition().xy();
    moveTo = moveFrom + _moveLength;
    if (randomProgress) progress = engine::Rng().Value();
    // A backward start lies on the second leg: progress 0.3 becomes 1.7, which Step reads as leg 1
    // at 0.7 and turns back into 1 - 0.7 = 0.3.
    initialProgress = forward ? progress : 2 - progress;
    if (!(_period > 0)) {
        // The clock divides by the period: a mover without one would jump about or go NaN.
        ContentError(
            *this, "Mover",
            "period must be above 0 (got " + std::to_string(_period) + "); the mover stays where it is");
        broken_ = true;
    }
}

void Mover::OnFrame() {
    Step(Game::gameTime());
}

void Mover::Step(float gameTime) {
    if (isDone || broken_) return;
    const bool wasForward = forward;
    float q = 0;
    if (mode == MoverMode::sine) {
        const float p = initialProgress + std::fmod(gameTime / _period, 1.0f);
        progress = p;
        // Judged on the phase within the swing, so a phase offset of a half or more still turns.
        const float phase = p - std::floor(p);
        forward = phase < 0.5f;
        // One period is a full swing from the middle: p 0 gives 0.5, 0.25 gives 1 and 0.75 gives
        // 0.
        q = (std::sin(2 * engine::math::kPi * p) + 1) / 2;
    } else {
        float p = initialProgress + std::fmod(gameTime / _period, 2.0f);
        // Whole legs taken off at once: a designer phase far out of range must not spin here.
        const float legs = p >= 1 ? std::floor(p) : 0.0f;
        p -= legs;
        forward = std::fmod(legs, 2.0f) == 0;
        progress = forward ? p : 1 - p;
        q = mode == MoverMode::exponential ? progress * progress : progress;
    }
    q = engine::math::Clamp01(q);
    transform().SetLocalPosition(engine::Vec3(moveFrom + (moveTo - moveFrom) * q, 0));

    // While justEnabled is set, a change of forward only lines it up with the clock; it is no turn
    // and fires no action.
    if (forward != wasForward && !justEnabled) {
        HitAction* event = forward ? onReachBeginning.Get() : onReachEnd.Get();
        if (event) event->Run();
        // Turns in both directions count: repeats 1 stops at the next one, while 0 goes negative
        // and the mover keeps going.
        if (--repeats == 0) {
            if (HitAction* finish = onFinish.Get()) finish->Run();
            isDone = true;
        }
    }
    justEnabled = false;
}

}  // namespace korvex
