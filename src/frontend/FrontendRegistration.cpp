#include "frontend/FrontendRegistration.h"

#include "engine/content/ComponentRegistry.h"
#include "frontend/PowerupShopManager.h"
#include "frontend/SkinSelectionManager.h"

namespace korvex {

void RegisterFrontendComponents(engine::ComponentRegistry& registry) {
    registry.Register<SkinSelectionManager>("SkinSelectionManager");
    registry.Register<OfferCard>("OfferCard");
    registry.Register<PowerupShopManager>("PowerupShopManager");
    registry.Register<MultiplyPowerupPopup, VelmorLib::Popup::PopupWindow>("MultiplyPowerupPopup");
}

}  // namespace korvex
