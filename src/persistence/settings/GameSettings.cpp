/*
 * Loads the game settings and the catalogue, then gives the save code a way to look up what a
 * bundle contains. The lookup is installed only after both loads succeed, so a failure leaves any
 * earlier one in place.
 */
#include "persistence/settings/GameSettings.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/FieldCodecs.h"
#include "engine/platform/Log.h"
#include "persistence/save/KorvexSave.h"

namespace korvex {

namespace {

using BundleContents = std::map<std::string, std::vector<VelmorLib::Saving::InventoryItem>, std::less<>>;

void InstallBundleLookup(const KorvexCatalog& catalog) {
    auto contents = std::make_shared<BundleContents>();
    for (const CatalogBundle& bundle : catalog.catalogBundles) {
        // The first bundle with an id is the one the save expands, as GetCatalogBundle finds it.
        if (contents->count(bundle.itemId)) continue;
        // Creates the entry even for a bundle without items, so it is found as an empty list
        // rather than null, and a later bundle with the same id is still skipped.
        auto& items = (*contents)[bundle.itemId];
        for (const BundleItem& item : bundle.items) items.push_back({item.itemId, item.amount});
    }
    // The lambda shares ownership of the map, so the lists it points to live as long as the
    // installed function and do not depend on the catalogue object.
    KorvexSave::SetBundleLookup(
        [contents](std::string_view itemId) -> const std::vector<VelmorLib::Saving::InventoryItem>* {
            auto it = contents->find(itemId);
            return it == contents->end() ? nullptr : &it->second;
        });
}

}  // namespace

engine::Result<const KorvexSettings*> LoadGameSettings() {
    // The settings' own check loads and checks the catalogue too, so its failure lists the
    // problems of both.
    auto settings = VelmorLib::Settings::CustomSettingsObject::LoadDefaultSettings<KorvexSettings>();
    if (!settings) return engine::Failure(settings.error());
    auto catalog = VelmorLib::Settings::CustomSettingsObject::LoadDefaultSettings<KorvexCatalog>();
    if (!catalog) return engine::Failure(catalog.error());
    InstallBundleLookup(*catalog.value());
    const KorvexSettings& s = *settings.value();
    engine::Log::Info("Settings loaded: " + std::to_string(s.WorldCount()) + " worlds, " +
                      std::to_string(s.levels.size()) + " levels, " + std::to_string(s.powerups.size()) +
                      " powerups, " + std::to_string(catalog.value()->catalogItems.size()) +
                      " catalogue items");
    return settings.value();
}

}  // namespace korvex
