#include "GameRegistration.h"

#include "engine/EngineModules.h"
#include "hud/LevelModules.h"
#include "online/PlayfabManager.h"

namespace korvex {

engine::Result<void> InitEngineModules() {
    if (auto level = InitLevelModules(); !level) return level;
    return engine::InitModules({RegisterOnlineComponents});
}

}  // namespace korvex
