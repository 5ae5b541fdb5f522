#include "race/TileMap.h"

#include <cmath>

namespace korvex {

void TileMap::Index() const {
    byCell_.clear();
    for (const auto& t : tiles) {
        TileCell cell{t.cell[0], t.cell[1]};
        if (t.name.empty())
            byCell_.erase(cell);
        else
            byCell_[cell] = t.name;
    }
    indexed_ = true;
}

TileCell TileMap::WorldToCell(engine::Vec2 world) const {
    engine::Vec2 local = world - transform().position2D();
    float size = cellSize > 0 ? cellSize : 1;
    return {static_cast<int32_t>(std::floor(local.x / size)),
            static_cast<int32_t>(std::floor(local.y / size))};
}

const std::string* TileMap::GetTile(TileCell cell) const {
    if (!indexed_) Index();
    auto it = byCell_.find(cell);
    return it == byCell_.end() ? nullptr : &it->second;
}

void TileMap::SetTile(TileCell cell, std::string name) {
    if (!indexed_) Index();
    if (name.empty())
        byCell_.erase(cell);
    else
        byCell_[cell] = std::move(name);
}

}  // namespace korvex
