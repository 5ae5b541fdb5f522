#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "persistence/settings/KorvexStore.h"

namespace korvex {

/// Where an entry without a readable "order" sorts: after everything designers numbered below it.
inline constexpr int32_t kUnorderedSkin = 10000;

/// The integer "order" member of a skin-store entry's customData. Text that is not a JSON object,
/// or an "order" that is missing, not an integer or outside 32 bits, gives kUnorderedSkin.
int32_t SkinOrder(std::string_view customData);

/// The entries by SkinOrder, ascending; entries of equal order keep the store's order.
std::vector<StoreItem> SortedByOrder(std::span<const StoreItem> items);

}  // namespace korvex
