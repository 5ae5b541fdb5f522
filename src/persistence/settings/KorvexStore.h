#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/Fields.h"

namespace korvex {

/// One entry of a store.
struct StoreItem {
    std::string itemId;
    /// In the store's currency: trophies for the skin stores.
    int32_t price = 0;
    /// Empty or a JSON object: "order" sorts the skin shop, "type" ("free", ...) and
    /// "highlight" shape the powerup shop's cards.
    std::string customData;
    ENGINE_FIELDS(StoreItem, itemId, price, customData)
};

/// A store as designed, mirrored by the backend store of the same id ("skins_head", ...).
struct KorvexStore {
    std::string storeId;
    std::string storeName;
    std::string description;
    std::string customData;
    std::vector<StoreItem> items;
    ENGINE_FIELDS(KorvexStore, storeId, storeName, description, customData, items)

    /// The first entry selling `itemId`, or null.
    const StoreItem* FindItem(std::string_view itemId) const {
        for (const StoreItem& item : items)
            if (item.itemId == itemId) return &item;
        return nullptr;
    }
};

}  // namespace korvex
