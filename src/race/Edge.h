#pragma once

#include "engine/core/Math.h"

namespace korvex {

/// One point of the course line with what the progress map needs to measure along it.
struct Edge {
    /// World position.
    engine::Vec2 pos;
    /// Path length from the first point along the line.
    float distance = 0;
    /// `distance` over the whole length: 0 at the start, 1 at the finish.
    float progress = 0;
    /// Length of the segment to the next point, as a difference of distances; 0 for the last point.
    float width = 0;
};

}  // namespace korvex
