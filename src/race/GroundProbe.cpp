#include "race/GroundProbe.h"

#include "engine/physics/PhysicsWorld.h"
#include "race/RunnerTuning.h"

namespace korvex {

namespace {

using namespace runner;

float DownRay(engine::Vec2 from, uint32_t mask) {
    engine::RayHit hit;
    const int n = engine::PhysicsWorld::Current().RayCast(from, {0, -1}, kFootRayLength, mask, &hit, 1);
    return n > 0 ? hit.distance : kFootRayMissing;
}

}  // namespace

GroundUnderFeet ProbeGround(engine::Vec2 feet, bool facingLeft, uint32_t groundMask) {
    const float left = DownRay(feet + engine::Vec2{-kHalfFootSpan, 0}, groundMask);
    const float right = DownRay(feet + engine::Vec2{kHalfFootSpan, 0}, groundMask);
    GroundUnderFeet ground;
    ground.grounded = left < kGroundedDistance || right < kGroundedDistance;
    if (ground.grounded && left < kFootRayLength && right < kFootRayLength)
        ground.slope = (facingLeft ? right - left : left - right) / (2 * kHalfFootSpan);
    return ground;
}

}  // namespace korvex
