/*
 * Turns the figure's animation events into sounds, with footsteps skipped while the HUD reports a
 * pause.
 */
#include "race/StickAnim.h"

#include <algorithm>
#include <cmath>

#include "race/RaceChannels.h"
#include "race/Stickman.h"

namespace korvex {

void StickAnim::Footstep() {
    const RaceChannels& links = RaceChannels::Get();
    if (links.hudIsPaused && links.hudIsPaused()) return;
    Stickman* runner = stickman.Get();
    // Speed is signed, so -0.4 gives volume 0.4; other runners pass 0.
    float volume =
        runner && runner->isMainPlayer ? std::min(std::fabs(runner->GetCurrentSpeed()), 1.0f) : 0.0f;
    links.Play3DSFX("footsteps", transform(), volume);
}

void StickAnim::PlayerArrive() {
    RaceChannels::Get().PlaySFX("player_arrive", 1);
}

}  // namespace korvex
