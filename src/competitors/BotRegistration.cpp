/*
 * Enters the bot components into the registry, each under a string that is independent of its
 * class name, so renaming a class need not change its entry.
 */
#include "competitors/BotRegistration.h"

#include "competitors/BotAreas.h"
#include "competitors/BotCameras.h"
#include "competitors/BotPath.h"
#include "competitors/SmartDummy.h"
#include "engine/content/ComponentRegistry.h"

namespace korvex {

void RegisterBotComponents(engine::ComponentRegistry& registry) {
    registry.Register<SmartDummy, Stickman>("SmartDummy");
    registry.Register<StillDummy>("StillDummy");
    registry.Register<DrawPlayerPath>("DrawPlayerPath");
    registry.Register<PathNode>("PathNode");
    registry.Register<BotPath>("BotPath");
    // Entered before RedirectPath and BotWallJump, which name it as their second type.
    registry.Register<IAAreaRect>("IAAreaRect");
    registry.Register<RedirectPath, IAAreaRect>("RedirectPath");
    registry.Register<BotWallJump, IAAreaRect>("BotWallJump");
    registry.Register<BotSpectator>("BotSpectator");
    registry.Register<BotCameraFollower>("BotCameraFollower");
}

}  // namespace korvex
