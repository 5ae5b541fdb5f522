/*
 * Fills a component registry with the race's types, each under a string name; the full
 * registration adds the controller and runner base first, then hands the same registry to the
 * runner, device, map, terrain and weapon registrations in turn.
 */
#include "race/RaceRegistration.h"

#include "engine/content/ComponentRegistry.h"
#include "race/FinishLine.h"
#include "race/Game.h"
#include "race/MapCheckpoint.h"
#include "race/MapProgress.h"
#include "race/PlayerEntity.h"
#include "race/ReferenceHolder.h"
#include "race/RunnerRegistration.h"
#include "race/SharedParticles.h"
#include "race/StartPistol.h"
#include "race/StatsTracker.h"
#include "race/UpdateManager.h"
#include "race/devices/DeviceRegistration.h"
#include "race/terrain/TerrainRegistration.h"
#include "race/weapons/WeaponRegistration.h"

namespace korvex {

void RegisterRaceComponents(engine::ComponentRegistry& registry) {
    // PlayerEntity may already be in the registry when this runs; the names below go in unchecked,
    // so call this once per registry.
    if (!registry.Find("PlayerEntity")) registry.Register<PlayerEntity>("PlayerEntity");
    registry.Register<Game>("Game");
    registry.Register<UpdateManager>("UpdateManager");
    registry.Register<FinishLine>("FinishLine");
    registry.Register<MapCheckpoint>("MapCheckpoint");
    registry.Register<StatsTracker>("StatsTracker");
    registry.Register<ReferenceHolder>("ReferenceHolder");
    registry.Register<SharedParticles>("SharedParticles");
    registry.Register<StartPistol>("StartPistol");
}

void RegisterRaceSubsystem(engine::ComponentRegistry& registry) {
    // Stays first: it puts PlayerEntity in the registry before the runner types derived from it.
    RegisterRaceComponents(registry);
    RegisterRunnerComponents(registry);
    RegisterDeviceComponents(registry);
    RegisterMapProgress(registry);
    RegisterTerrainComponents(registry);
    RegisterHookAndWeaponComponents(registry);
}

}  // namespace korvex
