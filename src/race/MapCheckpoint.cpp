/*
 * Numbers a checkpoint by its sibling order and reports the main player's entry to the Game.
 */
#include "race/MapCheckpoint.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "race/Game.h"

namespace korvex {

void MapCheckpoint::OnCreate() {
    checkpointNumber = gameObject().siblingIndex();
}

bool MapCheckpoint::IsLast() const {
    const engine::GameObject* parent = gameObject().parent();
    // With 5 children, index 4 is last; without a parent it counts as last.
    return !parent || gameObject().siblingIndex() + 1 == static_cast<int>(parent->childCount());
}

void MapCheckpoint::OnTriggerEnter(engine::Collider& other) {
    Game* game = Game::ST().Get();
    if (!game || !game->mainPlayer) return;
    // The collider may sit on a child of the runner.
    const PlayerEntity* runner = other.gameObject().GetComponentInParent<PlayerEntity>();
    if (runner && game->mainPlayer.Get() == runner) game->MarkCheckpoint(checkpointNumber, IsLast());
}

}  // namespace korvex
