/*
 * Reads the ground beneath a runner by casting one ray straight down from each end of the foot
 * span and merging the two results into contact, slope and ground velocity.
 */
#include "race/GroundProbe.h"

#include "engine/physics/Body.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "race/RunnerTuning.h"

namespace korvex {

namespace {

using namespace runner;

// A ray that hits nothing leaves these defaults, which ProbeGround puts through the same
// comparisons as a real distance.
struct Foot {
    float distance = kFootRayMissing;
    engine::Vec2 groundVelocity{};
};

Foot DownRay(engine::Vec2 from, uint32_t mask) {
    engine::RayHit hit;
    if (engine::PhysicsWorld::Current().RayCast(from, {0, -1}, kFootRayLength, mask, &hit, 1) == 0) return {};
    const engine::Body* body = hit.collider->attachedBody();
    return {hit.distance, body ? body->PointVelocity(hit.point) : engine::Vec2{}};
}

}  // namespace

GroundUnderFeet ProbeGround(engine::Vec2 feet, bool facingLeft, uint32_t groundMask) {
    const Foot leftFoot = DownRay(feet + engine::Vec2{-kHalfFootSpan, 0}, groundMask);
    const Foot rightFoot = DownRay(feet + engine::Vec2{kHalfFootSpan, 0}, groundMask);
    const float left = leftFoot.distance;
    const float right = rightFoot.distance;
    GroundUnderFeet ground;
    ground.grounded = left < kGroundedDistance || right < kGroundedDistance;
    // Facing right, left 0.3 and right 0.1 give a positive slope, uphill ahead; facing left, the
    // same ground reads negative.
    if (ground.grounded && left < kFootRayLength && right < kFootRayLength)
        ground.slope = (facingLeft ? right - left : left - right) / (2 * kHalfFootSpan);
    if (ground.grounded) ground.velocity = (left <= right ? leftFoot : rightFoot).groundVelocity;
    return ground;
}

}  // namespace korvex
