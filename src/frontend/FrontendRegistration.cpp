#include "frontend/FrontendRegistration.h"

#include "engine/content/ComponentRegistry.h"
#include "frontend/LevelSelect.h"
#include "frontend/LevelSortManager.h"
#include "frontend/MultiplyPrizePopup.h"

namespace korvex {

void RegisterFrontendComponents(engine::ComponentRegistry& registry) {
    registry.Register<VelmorLib::LevelSelect>("LevelSelect");
    registry.Register<VelmorLib::LSLevel>("LSLevel");
    registry.Register<WorldUI>("WorldUI");
    registry.Register<LevelGroupUI>("LevelGroupUI");
    registry.Register<LevelSortManager>("LevelSortManager");
    registry.Register<MultiplyPrizePopup>("MultiplyPrizePopup");
}

}  // namespace korvex
