/*
 * Fills a runner's derived tuning from its speed and multiplier, without reading earlier derived
 * values except trailOff.
 */
#include "race/StickSkills.h"

#include "race/RunnerTuning.h"

namespace korvex {

void StickSkills::Calculate() {
    using namespace runner;
    friction = kFriction;
    maxJumps = kMaxJumps;
    boostDuration = kBoostDuration;
    tyroForce = kTyroForce;
    force = speedMultiplier * (kForcePerSpeed * speed + kBaseForce);
    trailOff = kTrailOffPerSpeed * speed + kTrailOffBase;
    // Needs trailOff from the line above, as the gap is added to it.
    trailOn = trailOff + kTrailOnGap / (speed + kTrailOnGapOffset);
    hookBoost = kHookBoost;
    mapBoostImpulse = kMapBoostImpulse;
    boostImpulse = kBoostImpulse;
    boostForce = kBoostForce;
}

}  // namespace korvex
