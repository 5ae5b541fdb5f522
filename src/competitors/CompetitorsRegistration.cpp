#include "competitors/CompetitorsRegistration.h"

#include "competitors/BossSO.h"
#include "competitors/BotRegistration.h"
#include "competitors/MPBoss.h"
#include "competitors/MPDummy.h"
#include "competitors/MPRecorder.h"
#include "engine/content/ComponentRegistry.h"
#include "race/RaceLinks.h"

namespace korvex {

void RegisterCompetitorComponents(engine::ComponentRegistry& registry) {
    registry.Register<MPRecorder>("MPRecorder");
    registry.Register<MPDummy, PlayerEntity>("MPDummy");
    registry.Register<MPBoss, MPDummy>("MPBoss");
    LinkGhostsToRace();
}

void LinkGhostsToRace() {
    RaceLinks& links = RaceLinks::Get();
    links.createDummy = [](const engine::ObjectTemplateRef& competitor, const std::string& recording,
                           int index, bool loop, float start, float end, const std::string& hat,
                           const std::string& body, const std::string& trail) -> PlayerEntity* {
        return MPDummy::CreateDummy(competitor, recording, index, loop, start, end, hat, body, trail);
    };
    links.enableIceBlock = [](PlayerEntity& runner) {
        if (auto* ghost = dynamic_cast<MPDummy*>(&runner)) ghost->EnableIceBlock();
    };
    links.isGhost = [](const PlayerEntity& runner) {
        return dynamic_cast<const MPDummy*>(&runner) != nullptr;
    };
}

void RegisterCompetitorsSubsystem(engine::ComponentRegistry& registry) {
    RegisterCompetitorComponents(registry);
    RegisterBotComponents(registry);
}

}  // namespace korvex
