#pragma once

#include <cstdint>
#include <string>

namespace VelmorLib::Saving {

/// A stack of one item in the inventory.
struct InventoryItem {
    std::string itemId;
    int32_t amount = 0;

    bool operator==(const InventoryItem&) const = default;
};

}  // namespace VelmorLib::Saving
