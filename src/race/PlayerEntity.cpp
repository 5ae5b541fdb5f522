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
    const float p = map ? map->GetProgress(at.x, at.y) : 0.0f;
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
    return hasFinished ? 11.0f - static_cast<float>(finishedRank) : progress;
}

}  // namespace korvex
