/*
 * Derives a runner's tuning from its speed ratings; speed 0.3 with multiplier 1 gives force 18,
 * trailOff 15.775 and trailOn about 25.1.
 */
#include "race/StickSkills.h"

namespace korvex {

void StickSkills::Calculate() {
    friction = 1.35f;
    maxJumps = 2;
    boostDuration = 0.5f;
    tyroForce = 8;
    force = speedMultiplier * (10 * speed + 15);
    trailOff = 6.75f * speed + 13.75f;
    trailOn = trailOff + 9 / (speed + 0.666f);
    hookBoost = 10;
    mapBoostImpulse = 13.5f;
    boostImpulse = 10;
    boostForce = 25;
}

}  // namespace korvex
