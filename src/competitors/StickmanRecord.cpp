#include "competitors/MPRecord.h"
#include "engine/core/Time.h"
#include "race/Game.h"
#include "race/Stickman.h"

namespace korvex {

MPRecord Stickman::GetRecord() {
    // A lap (in a race with laps) or the key pickup (without) is marked once, on the next sample.
    bool event = false;
    const Game* game = Game::ST().Get();
    if (game && game->totalLaps != 0) {
        if (lapEvent) {
            lapEvent = false;
            event = true;
        }
    } else if (keyTaken && !keyTakenRecorded) {
        keyTakenRecorded = true;
        event = true;
    }

    MPRecord r;
    r.mapBoost = tookMapBoost;
    tookMapBoost = false;
    r.position = transform().position2D();
    r.facingLeft = facingLeft;
    r.grounded = isGrounded;
    r.tyro = isTyro;
    r.wall = isWall;
    r.boosting = isBoosting;
    r.hook = isHooking;
    r.trail = trailEnabled;
    r.jump = isJumping && engine::Time::GameTime() - timeJump < 0.15f;
    r.hookPos = hookTipPosition;
    r.animationSpeed = myAnim ? myAnim->GetFloat("Speed") : 0.0f;
    r.invulnerable = isImmune || event;
    r.dizzy = isHit || event;
    r.time = 0;
    return r;
}

}  // namespace korvex
