/*
 * Casts two rays down, 0.15 to either side of the feet, and turns their distances into a grounded
 * flag and a slope.
 */
#include "race/GroundProbe.h"

#include "engine/physics/PhysicsWorld.h"

namespace korvex {

namespace {

constexpr float kHalfFootSpan = 0.15f;
constexpr float kRayLength = 2;
constexpr float kRayMissing = 10;
constexpr float kGroundedDistance = 0.2f;

// A miss reads as 10, so it fails both the 0.2 and the 2 test without a separate flag.
float DownRay(engine::Vec2 from, uint32_t mask) {
    engine::RayHit hit;
    const int n = engine::PhysicsWorld::Current().RayCast(from, {0, -1}, kRayLength, mask, &hit, 1);
    return n > 0 ? hit.distance : kRayMissing;
}

}  // namespace

GroundUnderFeet ProbeGround(engine::Vec2 feet, bool facingLeft, uint32_t groundMask) {
    const float left = DownRay(feet + engine::Vec2{-kHalfFootSpan, 0}, groundMask);
    const float right = DownRay(feet + engine::Vec2{kHalfFootSpan, 0}, groundMask);
    GroundUnderFeet ground;
    ground.grounded = left < kGroundedDistance || right < kGroundedDistance;
    // Facing right, distances of 0.25 left and 0.1 right give 0.15 / 0.3 = 0.5, uphill; facing
    // left flips the sign.
    if (ground.grounded && left < kRayLength && right < kRayLength)
        ground.slope = (facingLeft ? right - left : left - right) / (2 * kHalfFootSpan);
    return ground;
}

}  // namespace korvex
