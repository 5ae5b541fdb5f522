#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/Fields.h"
#include "persistence/settings/ContentAddress.h"
#include "persistence/settings/CustomSettingsObject.h"
#include "persistence/settings/KorvexStore.h"

namespace korvex {

/// An item of the catalogue. Polymorphic: a bundle is also an item.
struct CatalogItem {
    std::string itemId;
    std::string displayName;
    /// One of the classes below.
    std::string itemClass;
    TextureAddress itemImage;
    std::string description;
    std::string customData;
    ENGINE_FIELDS(CatalogItem, itemId, displayName, itemClass, itemImage, description, customData)

    CatalogItem() = default;
    CatalogItem(const CatalogItem&) = default;
    CatalogItem& operator=(const CatalogItem&) = default;
    virtual ~CatalogItem() = default;
};

/// One line of a bundle's contents.
struct BundleItem {
    std::string itemId;
    int32_t amount = 0;
    ENGINE_FIELDS(BundleItem, itemId, amount)
};

/// Adding a bundle's id to the inventory adds its contents instead.
struct CatalogBundle : CatalogItem {
    std::vector<BundleItem> items;
    ENGINE_FIELDS(CatalogBundle, itemId, displayName, itemClass, itemImage, description, customData, items)
};

/// The local mirror of the backend catalogue, with the designed stores.
class KorvexCatalog : public VelmorLib::Settings::CustomSettingsObject {
public:
    /// Item classes our content uses; skins are told apart by them.
    static constexpr std::string_view kHatClass = "Hat";
    static constexpr std::string_view kBodyClass = "Body";
    static constexpr std::string_view kTrailClass = "Trail";
    static constexpr std::string_view kPowerupClass = "Powerup";
    static constexpr std::string_view kLevelClass = "Level";
    static constexpr std::string_view kBundleClass = "Bundle";
    /// The bundle a new save starts with.
    static constexpr std::string_view kInitialItems = "initial_items";

    std::vector<CatalogItem> catalogItems;
    std::vector<CatalogBundle> catalogBundles;
    std::vector<engine::AssetRef<KorvexStore>> stores;
    ENGINE_FIELDS(KorvexCatalog, catalogItems, catalogBundles, stores)

    static const VelmorLib::Settings::CustomSettingsAttribute& Attribute();
    /// The process-wide catalogue, or null (logged) when it is missing or invalid.
    static const KorvexCatalog* GetDefaultSettings();
    static engine::Result<void> ValidateDefault(const KorvexCatalog& catalog);

    /// Every plain item in order, then every bundle in order.
    std::vector<const CatalogItem*> GetAllCatalogItems() const;
    /// The first of GetAllCatalogItems with that id, so a plain item wins over a bundle.
    const CatalogItem* GetCatalogItem(std::string_view itemId) const;
    /// The first bundle with that id, or null.
    const CatalogBundle* GetCatalogBundle(std::string_view itemId) const;
    /// The store with that id, or null.
    const KorvexStore* GetStore(std::string_view storeId) const;
};

}  // namespace korvex
