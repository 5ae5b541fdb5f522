#pragma once

#include <string>
#include <vector>

#include "online/AnalyticsManager.h"

namespace korvex {

/// Sends an analytics event of a level-play screen; a screen started without the game's
/// analytics (on its own, in a tool) sends nothing.
inline void SendScreenEvent(
    const std::string& name,
    const std::vector<VelmorLib::Analytics::AnalyticsManager::EventParameters>& parameters = {}) {
    if (auto* analytics = VelmorLib::Analytics::AnalyticsManager::Instance().Get())
        analytics->SendEvent(name, parameters);
}

}  // namespace korvex
