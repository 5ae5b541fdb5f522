/*
 * Ties the catalogue to the default-settings loader and answers id lookups by scanning its vectors
 * from the front. The first match wins, and no match gives null. The pointers returned lead into
 * the catalogue's own vectors or to the store assets it refers to.
 */
#include "persistence/settings/KorvexCatalog.h"

#include "engine/content/FieldCodecs.h"
#include "persistence/settings/SettingsValidation.h"

namespace korvex {

const VelmorLib::Settings::CustomSettingsAttribute& KorvexCatalog::Attribute() {
    static const VelmorLib::Settings::CustomSettingsAttribute attribute{
        "_Korvex Catalog", {}, "KorvexCatalog"};
    return attribute;
}

const KorvexCatalog* KorvexCatalog::GetDefaultSettings() {
    return CustomSettingsObject::GetDefaultSettings<KorvexCatalog>();
}

engine::Result<void> KorvexCatalog::ValidateDefault(const KorvexCatalog& catalog) {
    return ValidateCatalog(catalog, DisplayOfAddress(DefaultAddress(Attribute())));
}

std::vector<const CatalogItem*> KorvexCatalog::GetAllCatalogItems() const {
    // These pointers aim into the two vectors, so they hold only while neither vector is changed.
    std::vector<const CatalogItem*> all;
    all.reserve(catalogItems.size() + catalogBundles.size());
    for (const CatalogItem& item : catalogItems) all.push_back(&item);
    for (const CatalogBundle& bundle : catalogBundles) all.push_back(&bundle);
    return all;
}

const CatalogItem* KorvexCatalog::GetCatalogItem(std::string_view itemId) const {
    for (const CatalogItem& item : catalogItems)
        if (item.itemId == itemId) return &item;
    return GetCatalogBundle(itemId);
}

const CatalogBundle* KorvexCatalog::GetCatalogBundle(std::string_view itemId) const {
    for (const CatalogBundle& bundle : catalogBundles)
        if (bundle.itemId == itemId) return &bundle;
    return nullptr;
}

const KorvexStore* KorvexCatalog::GetStore(std::string_view storeId) const {
    // An unset reference is passed over before its id is read; ValidateCatalog reports it as "no
    // store".
    for (const auto& store : stores)
        if (store && store->storeId == storeId) return store.Get();
    return nullptr;
}

}  // namespace korvex
