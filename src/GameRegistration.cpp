#include "GameRegistration.h"

#include "engine/EngineModules.h"
#include "frontend/FrontendRegistration.h"
#include "levelplay/LevelPlayRegistration.h"

namespace korvex {

engine::Result<void> InitEngineModules() {
    if (auto level = InitLevelPlayModules(); !level) return level;
    return engine::InitModules({RegisterFrontendComponents});
}

}  // namespace korvex
