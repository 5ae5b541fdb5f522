#include "GameRegistration.h"

#include "race/MapProgress.h"
#include "race/RaceRegistration.h"
#include "race/RunnerRegistration.h"

namespace korvex {

void RegisterGameComponents(engine::ComponentRegistry& registry) {
    RegisterRaceComponents(registry);
    RegisterRunnerComponents(registry);
    RegisterMapProgress(registry);
}

}  // namespace korvex
