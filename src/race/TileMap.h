#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "race/TileCell.h"
#include "race/terrain/OmniTerrain.h"
#include "race/terrain/TileData.h"
#include "race/terrain/TiledMap.h"

namespace korvex {

/// A sparse grid of named tiles. Cell (0, 0) spans [0, cellSize) on both axes from the object's
/// position; the map neither scales nor turns with its object.
///
/// A cell named with the address of one of `terrains` holds that terrain, which decides what
/// the cell shows and how it collides (its TileData); plain tiles show nothing of their own.
class TileMap : public engine::Component {
public:
    float cellSize = 1;
    std::vector<TilePlacement> tiles;
    /// Tiles drawn in the Tiled editor, placed before `tiles` (which may override them).
    TiledLayerSource tiled;
    /// The auto-tiling terrains cells may name.
    std::vector<engine::AssetRef<VelmorLib::Utils::OmniTerrain>> terrains;
    ENGINE_FIELDS(TileMap, cellSize, tiles, tiled, terrains)

    /// The cell holding a world point.
    TileCell WorldToCell(engine::Vec2 world) const;
    /// The world position of a cell's lower left corner.
    engine::Vec2 CellToWorld(TileCell cell) const;
    /// Name of the tile in `cell`, or nullptr when the cell is empty.
    const std::string* GetTile(TileCell cell) const;
    /// Places (or with an empty name, removes) a tile; terrain cells around it are refreshed.
    void SetTile(TileCell cell, std::string name);

    /// The terrain in `cell`, or null for an empty cell or a plain tile.
    const VelmorLib::Utils::OmniTerrain* TerrainAt(TileCell cell) const;
    /// What a terrain cell shows; null for other cells.
    const VelmorLib::Utils::TileData* GetTileData(TileCell cell) const;
    /// Asks the cell's terrain to decide the cell again.
    void RefreshTile(TileCell cell);
    /// Every terrain cell decided from scratch: all in the Standard stage, then the Force stage
    /// (twice, as a refresh does) for terrains that use it.
    void RefreshAllTiles();
    /// Calls `visit` for every placed tile, in no particular order.
    void ForEachTile(const std::function<void(TileCell, const std::string&)>& visit) const;
    /// Changes whenever a tile or what a terrain cell shows changes.
    uint64_t revision() const { return revision_; }

private:
    struct CellHash {
        size_t operator()(const TileCell& c) const {
            return std::hash<uint64_t>()((static_cast<uint64_t>(static_cast<uint32_t>(c.x)) << 32) |
                                         static_cast<uint32_t>(c.y));
        }
    };
    void Index() const;
    void DecideAll(VelmorLib::Utils::RenderStage stage) const;
    void DecideEverything() const;
    void Decide(TileCell cell, const VelmorLib::Utils::OmniTerrain& terrain) const;

    // Built from `tiles` on first use, so maps made in code answer without going live.
    mutable std::unordered_map<TileCell, std::string, CellHash> byCell_;
    mutable std::unordered_map<TileCell, VelmorLib::Utils::TileData, CellHash> data_;
    mutable bool indexed_ = false;
    mutable uint64_t revision_ = 0;
};

}  // namespace korvex
