/*
 * Enters the competitor component types in the registry and gives the race a callback through
 * which it can ask for ghosts without calling MPDummy itself.
 */
#include "competitors/CompetitorsRegistration.h"

#include "competitors/BossSO.h"
#include "competitors/BotRegistration.h"
#include "competitors/MPBoss.h"
#include "competitors/MPDummy.h"
#include "competitors/MPRecorder.h"
#include "engine/content/ComponentRegistry.h"
#include "race/RaceChannels.h"

namespace korvex {

// The second template argument is the type's base class, so an MPBoss is entered as a kind of
// MPDummy and an MPDummy as a kind of PlayerEntity.
void RegisterCompetitorComponents(engine::ComponentRegistry& registry) {
    registry.Register<MPRecorder>("MPRecorder");
    registry.Register<MPDummy, PlayerEntity>("MPDummy");
    registry.Register<MPBoss, MPDummy>("MPBoss");
    LinkGhostsToRace();
}

void LinkGhostsToRace() {
    RaceChannels::SetGhostMaker([](const engine::ObjectTemplateRef& competitor, const std::string& recording,
                                   int index, bool loop, float start, float end, const std::string& hat,
                                   const std::string& body, const std::string& trail) -> PlayerEntity* {
        // The recording is an address here, which selects the overload that reads an asset. The
        // race gets null when the recording does not load or the runner cannot be built.
        return MPDummy::CreateDummy(competitor, recording, index, loop, start, end, hat, body, trail);
    });
}

void RegisterCompetitorsSubsystem(engine::ComponentRegistry& registry) {
    RegisterCompetitorComponents(registry);
    RegisterBotComponents(registry);
}

}  // namespace korvex
