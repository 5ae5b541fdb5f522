/*
 * Registers the race, competitor, interface and HUD component types in a single InitModules call
 * and hands its result straight back.
 */
#include "hud/LevelModules.h"

#include "competitors/CompetitorsRegistration.h"
#include "engine/EngineModules.h"
#include "hud/HUD.h"
#include "race/RaceRegistration.h"
#include "ui/UiRegistration.h"

namespace korvex {

engine::Result<void> InitLevelModules() {
    return engine::InitModules(
        {RegisterRaceSubsystem, RegisterCompetitorsSubsystem, RegisterUiSubsystem, RegisterHudComponents});
}

}  // namespace korvex
