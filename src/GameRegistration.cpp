#include "GameRegistration.h"

#include "engine/EngineModules.h"
#include "frontend/FrontendRegistration.h"
#include "hud/LevelModules.h"
#include "levelplay/LevelPlayRegistration.h"
#include "online/PlayfabManager.h"

namespace korvex {

engine::Result<void> InitEngineModules() {
    if (auto level = InitLevelModules(); !level) return level;
    return engine::InitModules(
        {RegisterOnlineComponents, RegisterLevelPlayComponents, RegisterFrontendComponents});
}

}  // namespace korvex
