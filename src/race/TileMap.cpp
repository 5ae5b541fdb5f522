/*
 * Builds a hash map of named cells from the two placement lists on first use and keeps beside it
 * what each terrain cell shows. Tile lookups and edits trigger that build themselves. An edit
 * refreshes the terrains found in the surrounding 3x3 block, while a full pass decides the terrain
 * cells stage by stage; both raise the revision number.
 */
#include "race/TileMap.h"

#include <algorithm>
#include <cmath>

namespace korvex {

using VelmorLib::Utils::OmniTerrain;
using VelmorLib::Utils::RenderStage;
using VelmorLib::Utils::TileData;

void TileMap::Index() const {
    byCell_.clear();
    data_.clear();
    // Set before deciding: the terrain pass looks cells up through GetTile, which would otherwise
    // call Index again without end.
    indexed_ = true;
    // Later entries win, so `tiles` can replace a drawn tile or, with an empty name, remove it.
    for (const auto* list : {&tiled.placements, &tiles})
        for (const auto& t : *list) {
            TileCell cell{t.cell[0], t.cell[1]};
            if (t.name.empty())
                byCell_.erase(cell);
            else
                byCell_[cell] = t.name;
        }
    if (!terrains.empty()) DecideEverything();
    ++revision_;
}

TileCell TileMap::WorldToCell(engine::Vec2 world) const {
    engine::Vec2 local = world - transform().position2D();
    float size = cellSize > 0 ? cellSize : 1;
    // Floor, not truncation, keeps cells left of the origin apart: with size 2, a local x of -0.5
    // gives cell -1, where a plain cast would give 0.
    return {static_cast<int32_t>(std::floor(local.x / size)),
            static_cast<int32_t>(std::floor(local.y / size))};
}

engine::Vec2 TileMap::CellToWorld(TileCell cell) const {
    float size = cellSize > 0 ? cellSize : 1;
    return transform().position2D() + engine::Vec2{cell.x * size, cell.y * size};
}

const std::string* TileMap::GetTile(TileCell cell) const {
    if (!indexed_) Index();
    auto it = byCell_.find(cell);
    return it == byCell_.end() ? nullptr : &it->second;
}

void TileMap::SetTile(TileCell cell, std::string name) {
    if (!indexed_) Index();
    // Every terrain of the block refreshes: the cell's old kind lost a neighbour, its new one
    // gained one, and a plain tile may be one that a terrain around counts as its own.
    std::vector<const OmniTerrain*> around;
    auto gather = [&] {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (const OmniTerrain* t = TerrainAt({cell.x + dx, cell.y + dy}))
                    if (std::find(around.begin(), around.end(), t) == around.end()) around.push_back(t);
    };
    // Runs on the old name first, since a terrain held only by this cell can no longer be found
    // after the change.
    gather();
    if (name.empty())
        byCell_.erase(cell);
    else
        byCell_[cell] = std::move(name);
    // Without this, GetTileData would go on returning the old terrain's result for a plain or
    // empty cell.
    if (!TerrainAt(cell)) data_.erase(cell);
    gather();
    for (const OmniTerrain* terrain : around) terrain->RefreshTile(cell, *this);
    ++revision_;
}

const OmniTerrain* TileMap::TerrainAt(TileCell cell) const {
    const std::string* name = GetTile(cell);
    if (!name) return nullptr;
    for (const auto& terrain : terrains)
        if (terrain && terrain.address() == *name) return terrain.Get();
    return nullptr;
}

const TileData* TileMap::GetTileData(TileCell cell) const {
    if (!indexed_) Index();
    auto it = data_.find(cell);
    return it == data_.end() ? nullptr : &it->second;
}

void TileMap::Decide(TileCell cell, const OmniTerrain& terrain) const {
    TileData& data = data_[cell];
    terrain.GetTileData(cell, *this, data);
    ++revision_;
}

void TileMap::RefreshTile(TileCell cell) {
    if (!indexed_) Index();
    if (const OmniTerrain* terrain = TerrainAt(cell)) Decide(cell, *terrain);
}

void TileMap::DecideAll(RenderStage stage) const {
    // Cells decide in a fixed order so a Force pass (which reads neighbours) and the variation
    // draws repeat from run to run.
    std::vector<TileCell> cells;
    for (const auto& [cell, name] : byCell_) cells.push_back(cell);
    std::sort(cells.begin(), cells.end(),
              [](TileCell a, TileCell b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    for (TileCell cell : cells) {
        const OmniTerrain* terrain = TerrainAt(cell);
        if (!terrain) continue;
        if (stage == RenderStage::Force && terrain->fallbackForce == VelmorLib::Utils::FallbackForce::None)
            continue;
        // The stage is stored on the terrain, which many cells can share, so it returns to
        // Standard after each cell.
        terrain->renderStage = stage;
        Decide(cell, *terrain);
        terrain->renderStage = RenderStage::Standard;
    }
}

void TileMap::DecideEverything() const {
    std::lock_guard lock(OmniTerrain::RefreshLock());
    DecideAll(RenderStage::Standard);
    DecideAll(RenderStage::Force);
    // The first Force pass still meets Standard results in cells it has not reached; this one
    // reads Force results there.
    DecideAll(RenderStage::Force);
}

void TileMap::RefreshAllTiles() {
    if (indexed_)
        DecideEverything();
    else
        Index();
}

// `visit` must not add or remove tiles, as that can invalidate the iteration over the hash map.
void TileMap::ForEachTile(const std::function<void(TileCell, const std::string&)>& visit) const {
    if (!indexed_) Index();
    for (const auto& [cell, name] : byCell_) visit(cell, name);
}

}  // namespace korvex
