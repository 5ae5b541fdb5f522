/*
 * Ties the online components, from the backend facade to the popups, to the names the component
 * registry knows them by.
 */
#include "engine/content/ComponentRegistry.h"
#include "online/AnalyticsManager.h"
#include "online/AppRestarter.h"
#include "online/FeedbackPopup.h"
#include "online/HouseAds.h"
#include "online/MobileAdManager.h"
#include "online/MultiplyPrizePopup.h"
#include "online/PlayerPrefsSync.h"
#include "online/PlayfabManager.h"
#include "online/SettingsPopups.h"

namespace korvex {

// Each string is the class name without its namespace. The registry is given only the type and
// this string, so a renamed class can keep its old string, and content that refers to the string
// is unaffected by the rename.
void RegisterOnlineComponents(engine::ComponentRegistry& registry) {
    registry.Register<VelmorLib::Playfab::PlayfabManager>("PlayfabManager");
    registry.Register<VelmorLib::Playfab::PlayerPrefsSync>("PlayerPrefsSync");
    registry.Register<VelmorLib::Playfab::AppRestarter>("AppRestarter");
    registry.Register<VelmorLib::Analytics::AnalyticsManager>("AnalyticsManager");
    registry.Register<VelmorLib::Ads::MobileAdManager>("MobileAdManager");
    registry.Register<VelmorLib::Ads::HouseAdAdapter>("HouseAdAdapter");
    // AdsMiddleware derives from HouseAdAdapter but needs its own entry: under the base's name its
    // override, which completes interstitials without showing a card, would not be used.
    registry.Register<VelmorLib::Ads::AdsMiddleware>("AdsMiddleware");
    registry.Register<VelmorLib::Ads::HouseAdPopup>("HouseAdPopup");
    registry.Register<VelmorLib::Playfab::FeedbackPopup>("FeedbackPopup");
    // The menu's free trophies and the results' multiplied trophies both offer it.
    registry.Register<korvex::MultiplyPrizePopup>("MultiplyPrizePopup");
    registry.Register<VelmorLib::Playfab::SettingsPopup>("SettingsPopup");
    registry.Register<VelmorLib::Playfab::NicknamePopup>("NicknamePopup");
}

}  // namespace korvex
