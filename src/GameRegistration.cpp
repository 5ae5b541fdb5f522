#include "GameRegistration.h"

#include "engine/EngineModules.h"
#include "frontend/FrontendRegistration.h"
#include "levelplay/LevelPlayRegistration.h"
#include "online/EmbeddedService.h"
#include "online/PlayfabManager.h"

namespace korvex {

engine::Result<void> InitEngineModules() {
    // The game runs its own service when none is configured; the headless tools, which only
    // race, do not carry it.
    VelmorLib::Playfab::PlayfabManager::SetEmbeddedServiceStarter(&VelmorLib::Playfab::StartEmbeddedService);
    if (auto level = InitLevelPlayModules(); !level) return level;
    return engine::InitModules({RegisterFrontendComponents});
}

}  // namespace korvex
