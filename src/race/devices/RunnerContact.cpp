/*
 * Answers which runner a collider belongs to and whether that is the player's, and formats content
 * errors for the devices.
 */
#include "race/devices/RunnerContact.h"

#include <string>

#include "engine/content/ContentErrors.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/platform/Log.h"
#include "engine/sprites/ObjectPath.h"
#include "race/Game.h"
#include "race/Stickman.h"

namespace korvex {

Stickman* RunnerOf(engine::Collider& collider) {
    // Searches up the parents, so a collider on a child object of the runner counts as the runner.
    return collider.gameObject().GetComponentInParent<Stickman>();
}

Stickman* PlayerRunnerOf(engine::Collider& collider) {
    Stickman* runner = RunnerOf(collider);
    if (!runner) return nullptr;
    // While a race controller exists, isMainPlayer is ignored: with mainPlayer unset, no runner
    // passes.
    if (Game* game = Game::ST().Get()) return game->mainPlayer.Get() == runner ? runner : nullptr;
    return runner->isMainPlayer ? runner : nullptr;
}

Stickman* PlayerRunner() {
    Game* game = Game::ST().Get();
    return game ? game->mainPlayer.Get() : nullptr;
}

void ContentError(const engine::Component& device, std::string_view type, std::string_view what) {
    engine::ReportContentError(std::string(type) + " on \"" + engine::ObjectPath(device.gameObject()) +
                               "\": " + std::string(what));
}

}  // namespace korvex
