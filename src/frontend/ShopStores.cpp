/*
 * Gives the shops their entries and wraps two services they share, analytics and saving, so that a
 * missing manager is simply skipped. ShopStore asks the online facade first, converting its
 * entries, and turns to the catalogue only when the facade has no copy of that store.
 */
#include "frontend/ShopStores.h"

#include "engine/platform/Log.h"
#include "online/PlayfabManager.h"
#include "persistence/save/SaveGameManager.h"
#include "persistence/settings/KorvexCatalog.h"

namespace korvex {

namespace {

using VelmorLib::Playfab::PlayfabManager;

// Null means either an id with no backend store or a store the facade does not hold; ShopStore
// treats both alike.
const std::vector<VelmorLib::Playfab::StoreItem>* FacadeStore(const PlayfabManager& facade,
                                                              std::string_view storeId) {
    if (storeId == "skins_head") return facade.GetHatSkinStore();
    if (storeId == "skins_body") return facade.GetBodySkinStore();
    if (storeId == "skins_trail") return facade.GetTrailSkinStore();
    if (storeId == "powerup_store") return facade.GetPowerupStore();
    if (storeId == "powerup_offers") return facade.GetOffersStore();
    if (storeId == "freebies") return facade.GetFreebiesStore();
    return nullptr;
}

}  // namespace

std::vector<StoreItem> ShopStore(std::string_view storeId) {
    std::vector<StoreItem> items;
    if (PlayfabManager* facade = PlayfabManager::Instance().Get())
        if (const auto* cached = FacadeStore(*facade, storeId)) {
            for (const auto& entry : *cached) {
                // An entry without a price in this currency costs 0.
                auto price = entry.virtualCurrencyPrices.find(PlayfabManager::kCurrency);
                items.push_back({entry.itemId, price == entry.virtualCurrencyPrices.end() ? 0 : price->second,
                                 entry.customData});
            }
            // A cached store is final even when empty: neither the catalogue nor the warning is
            // reached.
            return items;
        }
    if (const KorvexCatalog* catalog = KorvexCatalog::GetDefaultSettings())
        if (const KorvexStore* store = catalog->GetStore(storeId)) items = store->items;
    if (items.empty()) engine::Log::Warning("Loja \"" + std::string(storeId) + "\" sem itens");
    return items;
}

void SendShopEvent(const std::string& name,
                   const std::vector<VelmorLib::Analytics::AnalyticsManager::EventParameters>& parameters) {
    if (auto* analytics = VelmorLib::Analytics::AnalyticsManager::Instance().Get())
        analytics->SendEvent(name, parameters);
}

void SaveShopNow() {
    // A failed save is only logged; callers get no result.
    if (auto* manager = VelmorLib::Saving::SaveGameManager::Instance())
        if (auto saved = manager->SaveGame(); !saved) engine::Log::Error("Loja: " + saved.error());
}

}  // namespace korvex
