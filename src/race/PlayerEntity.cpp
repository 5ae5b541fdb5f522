#include "race/PlayerEntity.h"

#include "engine/core/GameObject.h"
#include "race/Game.h"
#include "race/MapProgress.h"

namespace korvex {

void PlayerEntity::RefreshProgress() {
    if (hasFinished) {
        progress = 1;
        return;
    }
    const MapProgress* map = MapProgress::ST().Get();
    const Game* game = Game::ST().Get();
    const engine::Vec2 at = transform().position2D();
    float p = map ? map->GetProgress(at.x, at.y) : 0.0f;
    // Where a lap course starts a little past its finish line, the stretch between the two lies at
    // the end of the map: a runner that has just counted a lap is at the start of the next one,
    // not at its end, until it reaches the start of the map.
    if (justCountedLap_) {
        if (p < 0.5f)
            justCountedLap_ = false;
        else
            p = 0;
    }
    progress = MapProgress::RaceProgress(p, hasKey, lapCount, game ? game->totalLaps : 0);
}

void PlayerEntity::HitPlayer(PlayerEntity* /*owner*/, const std::string& /*cause*/) {}

void PlayerEntity::HitRecover() {}

void PlayerEntity::NextLap() {
    const Game* game = Game::ST().Get();
    NextLap(game ? game->RaceTimeNow() : Game::gameTime());
}

void PlayerEntity::NextLap(float raceTime) {
    ++lapCount;
    Game* game = Game::ST().Get();
    justCountedLap_ = true;
    if (!game || lapCount < game->totalLaps) return;

    finishTime = raceTime;
    game->PlaceFinisher(*this);
    if (game->mainPlayer.Get() == this) {
        game->LevelFinished();
    } else {
        gameObject().SetActive(false);
    }
    OnPlayerFinished();
    hasFinished = true;
    game->UpdatePlayerRank();
}

void PlayerEntity::GetSkin(std::string& hat, std::string& body, std::string& trail) const {
    hat = hat_skin;
    body = body_skin;
    trail = trailId;
}

float PlayerEntity::GetProgress() const {
    // Rank 0 gives 11, rank 2 gives 9.
    return hasFinished ? 11.0f - static_cast<float>(finishedRank) : progress;
}

}  // namespace korvex
