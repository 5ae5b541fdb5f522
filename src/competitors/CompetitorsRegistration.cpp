#include "competitors/CompetitorsRegistration.h"

#include "competitors/BossSO.h"
#include "competitors/MPBoss.h"
#include "competitors/MPDummy.h"
#include "competitors/MPRecorder.h"
#include "engine/content/ComponentRegistry.h"

namespace korvex {

void RegisterCompetitorComponents(engine::ComponentRegistry& registry) {
    registry.Register<MPRecorder>("MPRecorder");
    registry.Register<MPDummy, PlayerEntity>("MPDummy");
    registry.Register<MPBoss, MPDummy>("MPBoss");
}

}  // namespace korvex
