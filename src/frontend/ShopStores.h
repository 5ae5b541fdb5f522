#pragma once

#include <string_view>
#include <vector>

#include "persistence/settings/KorvexStore.h"

namespace korvex {

/// A shop's entries: the backend's copy when the facade has cached that store (prices there are
/// the live ones, in trophies), else the designed store of the catalogue. Empty when neither has it.
std::vector<StoreItem> ShopStore(std::string_view storeId);

/// Writes the live record at once: what a shop grants must survive the program being killed.
void SaveShopNow();

}  // namespace korvex
