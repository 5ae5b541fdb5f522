/*
 * Binds the front end's component classes to the names content uses for them.
 * RegisterFrontendComponents puts them all into the registry it is handed and keeps no state of
 * its own.
 */
#include "frontend/FrontendRegistration.h"

#include "engine/content/ComponentRegistry.h"
#include "frontend/InitialLoader.h"
#include "frontend/LevelSelect.h"
#include "frontend/LevelSortManager.h"
#include "frontend/MainMenuManager.h"
#include "frontend/PowerupShopManager.h"
#include "frontend/SkinSelectionManager.h"
#include "persistence/save/SaveGameManager.h"

namespace korvex {

// An entry already present for SaveGameManager stands. The other names are registered without a
// look-up, so a second call on the same registry would register them again.
void RegisterFrontendComponents(engine::ComponentRegistry& registry) {
    // The save holder is the persistence layer's; the first scene, which makes it, is ours.
    if (!registry.Find("SaveGameManager"))
        registry.Register<VelmorLib::Saving::SaveGameManager>("SaveGameManager");
    registry.Register<InitialLoader>("InitialLoader");
    registry.Register<MainMenuManager>("MainMenuManager");
    // The name leaves out the namespace, so VelmorLib and korvex types are listed alike.
    registry.Register<VelmorLib::LevelSelect>("LevelSelect");
    registry.Register<VelmorLib::LSLevel>("LSLevel");
    registry.Register<WorldUI>("WorldUI");
    registry.Register<LevelGroupUI>("LevelGroupUI");
    registry.Register<LevelSortManager>("LevelSortManager");
    registry.Register<SkinSelectionManager>("SkinSelectionManager");
    registry.Register<OfferCard>("OfferCard");
    registry.Register<PowerupShopManager>("PowerupShopManager");
    registry.Register<MultiplyPowerupPopup, VelmorLib::Popup::PopupWindow>("MultiplyPowerupPopup");
}

}  // namespace korvex
