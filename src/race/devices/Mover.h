#pragma once

#include <cstdint>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "race/devices/HitAction.h"

namespace korvex {

ENGINE_ENUM(MoverMode, linear, exponential, sine)

/// Moves its object between two points on the race clock, so where it is depends only on
/// Game::gameTime() and its settings. linear and exponential come and go (one leg per period);
/// sine swings through both ends once per period.
class Mover : public engine::Component {
public:
    /// The editor keeps `speed` fixed (else `period`) when `moveLength` changes.
    bool speedBased = false;
    /// Offset from the start point to the end point.
    engine::Vec2 _moveLength{};
    /// The two end points, in the parent's space; set before the first frame.
    engine::Vec2 moveFrom{};
    engine::Vec2 moveTo{};
    /// Where along the way it is: 0 start, 1 end.
    float progress = 0;
    /// Phase offset of the clock.
    float initialProgress = 0;
    bool randomProgress = false;
    bool forward = true;
    MoverMode mode = MoverMode::linear;
    /// Units per second.
    float _speed = 10;
    /// Seconds per leg; above 0.
    float _period = 1;
    /// Turning points left before it stops; 0 or less never stops.
    int32_t repeats = 0;
    engine::Ref<HitAction> onReachBeginning;
    engine::Ref<HitAction> onReachEnd;
    engine::Ref<HitAction> onFinish;
    /// Not read.
    bool halfCheck = false;
    bool isDone = false;
    /// Not read.
    bool doneForward = false;
    ENGINE_FIELDS(Mover, speedBased, _moveLength, progress, initialProgress, randomProgress, forward, mode,
                  _speed, _period, repeats, onReachBeginning, onReachEnd, onFinish, halfCheck, isDone,
                  doneForward)
    ENGINE_METHODS(Mover, AlternateForward, AlternateBackward)

    /// The object was just switched on: the next turning point raises nothing.
    bool justEnabled = false;

    engine::Vec2 moveLength() const { return _moveLength; }
    void SetMoveLength(engine::Vec2 value);
    float speed() const { return _speed; }
    void SetSpeed(float value);
    float period() const { return _period; }
    void SetPeriod(float value);

    /// One leg toward `direction`'s end (true: the end point), then it stops.
    void Alternate(bool direction);
    void AlternateForward() { Alternate(true); }
    void AlternateBackward() { Alternate(false); }
    void Restart(int _progress, bool _forward, int _repeats);

    /// Recomputes progress, direction and position for race time `gameTime`, raising the
    /// turning-point events; what every frame does.
    void Step(float gameTime);

protected:
    void OnEnable() override { justEnabled = true; }
    void OnStart() override;
    void OnFrame() override;

private:
    bool broken_ = false;
};

}  // namespace korvex
