#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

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

/// A sparse grid of named tiles. Cell (0, 0) spans [0, cellSize) on both axes from the object's
/// position; the map neither scales nor turns with its object.
class TileMap : public engine::Component {
public:
    float cellSize = 1;
    std::vector<TilePlacement> tiles;
    ENGINE_FIELDS(TileMap, cellSize, tiles)

    /// The cell holding a world point.
    TileCell WorldToCell(engine::Vec2 world) const;
    /// Name of the tile in `cell`, or nullptr when the cell is empty.
    const std::string* GetTile(TileCell cell) const;
    /// Places (or with an empty name, removes) a tile.
    void SetTile(TileCell cell, std::string name);

private:
    struct CellHash {
        size_t operator()(const TileCell& c) const {
            return std::hash<uint64_t>()((static_cast<uint64_t>(static_cast<uint32_t>(c.x)) << 32) |
                                         static_cast<uint32_t>(c.y));
        }
    };
    void Index() const;

    // Built from `tiles` on first use, so maps made in code answer without going live.
    mutable std::unordered_map<TileCell, std::string, CellHash> byCell_;
    mutable bool indexed_ = false;
};

}  // namespace korvex
