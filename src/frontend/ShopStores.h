#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "online/AnalyticsManager.h"
#include "persistence/settings/KorvexStore.h"

namespace korvex {

/// A shop's entries: the backend's copy when the facade has cached that store (prices there are
/// the live ones, in trophies), else the designed store of the catalogue. Empty when neither has it.
std::vector<StoreItem> ShopStore(std::string_view storeId);

/// Sends an analytics event when the analytics facade is there; a shop never waits on it.
void SendShopEvent(
    const std::string& name,
    const std::vector<VelmorLib::Analytics::AnalyticsManager::EventParameters>& parameters = {});

/// Writes the live record at once: what a shop grants must survive the program being killed.
void SaveShopNow();

}  // namespace korvex
