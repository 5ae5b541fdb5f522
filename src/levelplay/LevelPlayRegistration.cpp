#include "levelplay/LevelPlayRegistration.h"

#include "engine/EngineModules.h"
#include "engine/content/ComponentRegistry.h"
#include "hud/LevelModules.h"
#include "levelplay/GameOverNovo.h"
#include "levelplay/LeaderboardEntryUI.h"
#include "levelplay/LeaderboardManager.h"
#include "levelplay/ResultsPreview.h"
#include "levelplay/UnifiedGameController.h"
#include "online/PlayfabManager.h"
#include "persistence/save/SaveGameManager.h"

namespace korvex {

void RegisterLevelPlayComponents(engine::ComponentRegistry& registry) {
    registry.Register<UnifiedGameController>("UnifiedGameController");
    registry.Register<LeaderboardEntryUI>("LeaderboardEntryUI");
    registry.Register<GameOverNovo>("GameOverNovo");
    registry.Register<LeaderboardManager>("LeaderboardManager");
    registry.Register<ResultsPreview>("ResultsPreview");
    // The board and results scenes hold the save manager so that they run on their own too;
    // whoever registers it first, registers it.
    if (!registry.Find("SaveGameManager"))
        registry.Register<VelmorLib::Saving::SaveGameManager>("SaveGameManager");
}

engine::Result<void> InitLevelPlayModules() {
    if (auto level = InitLevelModules(); !level) return level;
    return engine::InitModules({RegisterOnlineComponents, RegisterLevelPlayComponents});
}

}  // namespace korvex
