#include "GameRegistration.h"

#include "competitors/CompetitorsRegistration.h"
#include "engine/EngineModules.h"
#include "hud/HUD.h"
#include "online/PlayfabManager.h"
#include "race/RaceRegistration.h"
#include "ui/UiRegistration.h"

namespace korvex {

engine::Result<void> InitEngineModules() {
    return engine::InitModules({RegisterRaceSubsystem, RegisterCompetitorsSubsystem, RegisterUiSubsystem,
                                RegisterHudComponents, RegisterOnlineComponents});
}

}  // namespace korvex
