#pragma once

#include <cstdint>

#include "engine/core/Math.h"

namespace korvex {

/// What two short rays down from either foot find: runners and ghosts read the ground alike.
struct GroundUnderFeet {
    /// A foot within runner::kGroundedDistance of the ground.
    bool grounded = false;
    /// Rise over the feet's span seen in the facing direction; 0 off the ground or when a ray
    /// finds nothing within runner::kFootRayLength.
    float slope = 0;
    /// How the ground under the nearer foot moves (a moving platform); 0 for still scenery and
    /// off the ground.
    engine::Vec2 velocity{};
};

GroundUnderFeet ProbeGround(engine::Vec2 feet, bool facingLeft, uint32_t groundMask);

}  // namespace korvex
