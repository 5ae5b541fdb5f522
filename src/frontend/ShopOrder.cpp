/*
 * Orders skin store entries by a number read from each entry's customData. SortedByOrder calls
 * SkinOrder once per entry, sorts the resulting pairs and copies the entries out.
 */
#include "frontend/ShopOrder.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

namespace korvex {

int32_t SkinOrder(std::string_view customData) {
    // With exceptions off, broken text parses to a discarded value, which the object check turns
    // away.
    const nlohmann::json data = nlohmann::json::parse(customData, nullptr, false);
    if (!data.is_object()) return kUnorderedSkin;
    auto order = data.find("order");
    if (order == data.end() || !order->is_number_integer()) return kUnorderedSkin;
    // The parser stores non-negative numbers as unsigned; checking before the cast makes
    // 3000000000 give 10000 instead of wrapping to a negative order.
    if (order->is_number_unsigned()) {
        auto value = order->get<uint64_t>();
        return value > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
                   ? kUnorderedSkin
                   : static_cast<int32_t>(value);
    }
    auto value = order->get<int64_t>();
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return kUnorderedSkin;
    return static_cast<int32_t>(value);
}

std::vector<StoreItem> SortedByOrder(std::span<const StoreItem> items) {
    // Each entry's order is parsed once, not at every comparison.
    std::vector<std::pair<int32_t, const StoreItem*>> keyed;
    keyed.reserve(items.size());
    // The pairs point into `items`, so it must stay unchanged until the copy below.
    for (const StoreItem& item : items) keyed.emplace_back(SkinOrder(item.customData), &item);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<StoreItem> sorted;
    sorted.reserve(keyed.size());
    for (const auto& [order, item] : keyed) sorted.push_back(*item);
    return sorted;
}

}  // namespace korvex
