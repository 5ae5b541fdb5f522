#pragma once

#include <string_view>

namespace engine {
class Collider;
class Component;
}  // namespace engine

namespace korvex {

class Stickman;

/// The runner (player or bot) a collider belongs to, or null.
Stickman* RunnerOf(engine::Collider& collider);
/// The player's runner when the collider is part of it, else null. The player's runner is the
/// race controller's mainPlayer; without a race controller, a runner marked isMainPlayer.
/// Keys, doors, pickups and the player-only devices count nobody else, bots and ghosts included.
Stickman* PlayerRunnerOf(engine::Collider& collider);
/// The race's player runner, or null.
Stickman* PlayerRunner();

/// Logs a content error about `device` as `<type> on "<object path>": <what>`.
void ContentError(const engine::Component& device, std::string_view type, std::string_view what);

}  // namespace korvex
