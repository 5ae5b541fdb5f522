#pragma once

#include <cstdint>

#include "engine/content/Fields.h"

namespace korvex {

/// Movement tuning of one runner. Only `speed`, `speedMultiplier` and `recoverMultiplier` are
/// designer values; Calculate derives everything else from them.
struct StickSkills {
    /// Speed rating: an editor value for the player's runner, 0.1..0.4 for bots.
    float speed = 0.3f;
    /// 1 unless the pre-race Boost raised it.
    float speedMultiplier = 1;
    /// Scales hit stun and immunity.
    float recoverMultiplier = 1;
    float force = 0;
    float friction = 0;
    /// Trails come on above this speed (fall speed counted in part) and go off at trailOff.
    float trailOn = 0;
    float trailOff = 0;
    float hookBoost = 0;
    float mapBoostImpulse = 0;
    float boostImpulse = 0;
    float boostForce = 0;
    float boostDuration = 0;
    float tyroForce = 0;
    int32_t maxJumps = 0;
    ENGINE_FIELDS(StickSkills, speed, speedMultiplier, recoverMultiplier, force, friction, trailOn, trailOff,
                  hookBoost, mapBoostImpulse, boostImpulse, boostForce, boostDuration, tyroForce, maxJumps)

    /// Sets the derived values from speed and speedMultiplier; call again after changing those.
    void Calculate();
};

}  // namespace korvex
