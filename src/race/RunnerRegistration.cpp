/*
 * Enters the runner's components in the registry under their content names, with Stickman tied to
 * its base type.
 */
#include "race/RunnerRegistration.h"

#include "engine/content/ComponentRegistry.h"
#include "race/MimicBodyTransform.h"
#include "race/PlayerControl.h"
#include "race/StickAnim.h"
#include "race/Stickman.h"
#include "race/TileMap.h"
#include "race/TilesController.h"

namespace korvex {

void RegisterRunnerComponents(engine::ComponentRegistry& registry) {
    // The second type argument names the base, which makes this the one entry here that depends on
    // an earlier registration.
    registry.Register<Stickman, PlayerEntity>("Stickman");
    registry.Register<PlayerControl>("PlayerControl");
    registry.Register<StickAnim>("StickAnim");
    registry.Register<FootstepFunc>("FootstepFunc");
    registry.Register<MimicBodyTransform>("MimicBodyTransform");
    registry.Register<TileMap>("TileMap");
    registry.Register<TilesController>("TilesController");
}

}  // namespace korvex
