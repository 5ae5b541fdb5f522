#pragma once

#include "engine/core/Math.h"

namespace engine {

/// Where a touch is in its life during one frame.
enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

/// One finger (or the mouse, id 0) as a frame sees it. Position is in window pixels with
/// y down, the way the interface hit-tests; not world units.
struct Touch {
    /// Stable while the finger is down; the mouse is always kMouseTouchId.
    int id = -1;
    Vec2 position;
    /// Movement since the previous frame; zero in the frame it began.
    Vec2 delta;
    TouchPhase phase = TouchPhase::Canceled;

    static constexpr int kMouseTouchId = 0;
};

}  // namespace engine
