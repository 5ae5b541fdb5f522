/*
 * Handles a diamond or star being touched by the player's runner, ignoring other colliders. Each
 * sets its flag first, so a second contact counts nothing, then tells the race controller, if
 * there is one, and reports a pickup event.
 */
#include "race/devices/Pickups.h"

#include "engine/core/Engine.h"
#include "race/Game.h"
#include "race/RaceChannels.h"
#include "race/Stickman.h"
#include "race/devices/RunnerContact.h"

namespace korvex {

void Diamond::OnTriggerEnter(engine::Collider& other) {
    Stickman* player = PlayerRunnerOf(other);
    if (taken_ || !player) return;
    taken_ = true;
    engine::Destroy(&gameObject());
    // Played at the runner, because the diamond itself has just been destroyed.
    RaceChannels::Get().Play3DSFX("collected_item", player->transform());
    if (Game* game = Game::ST().Get()) game->CollectDiamond();
    Game::Report(RunnerEvent::Kind::Pickup, *player, "diamond");
}

void CollectableStar::OnTriggerEnter(engine::Collider& other) {
    Stickman* player = PlayerRunnerOf(other);
    if (collected || !player) return;
    collected = true;
    Game::Report(RunnerEvent::Kind::Pickup, *player, "star");
    if (engine::ParticleSystem* ps = particles.Get()) {
        // Detached so the burst outlives the star's look.
        ps->gameObject().SetParent(nullptr, true);
        ps->Play();
    }
    if (Game* game = Game::ST().Get()) game->CollectStar(gameObject());
    // The star's object stays in the scene and only swaps its look, so its own transform can place
    // the sound below.
    if (engine::GameObject* uncollected = starUncollectedObject.Get()) uncollected->SetActive(false);
    if (engine::GameObject* look = starCollectedObject.Get()) look->SetActive(true);
    RaceChannels::Get().Play3DSFX("star_pick", transform());
}

}  // namespace korvex
