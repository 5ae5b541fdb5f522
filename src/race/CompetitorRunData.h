#pragma once

#include <cstdint>
#include <string>

#include "persistence/settings/ContentAddress.h"

namespace korvex {

/// One row of the final standings.
struct CompetitorRunData {
    /// 0 is first.
    int32_t rank = 0;
    std::string playerName;
    std::string playfabId;
    int32_t diamonds = 0;
    int32_t totalDiamonds = 0;
    /// Seconds.
    float time = 0;
    float bestTime = 0;
    bool isPlayer = false;
    SpriteAddress playerHead;
    /// Negative on ranks that lose trophies.
    int32_t trophies = 0;
    bool stillRunning = false;
};

}  // namespace korvex
