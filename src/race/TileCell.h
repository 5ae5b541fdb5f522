#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/content/Fields.h"

namespace korvex {

/// A grid cell of a tile map.
struct TileCell {
    int32_t x = 0;
    int32_t y = 0;
    constexpr bool operator==(const TileCell&) const = default;
};

/// One placed tile, as content lists it: {"cell": [x, y], "name": "ground_xMG"}.
struct TilePlacement {
    std::array<int32_t, 2> cell{};
    std::string name;
    ENGINE_FIELDS(TilePlacement, cell, name)
};

}  // namespace korvex
