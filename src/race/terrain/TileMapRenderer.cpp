/*
 * Fills one rectangle for each tile in view straight into the draw list, reading the map afresh on
 * every draw, so no copy of it needs updating. The drawer link is connected on enable, again each
 * late frame, and dropped on disable.
 */
#include "race/terrain/TileMapRenderer.h"

#include "engine/render/DrawList.h"
#include "engine/render/View.h"

namespace korvex {

void TileMapRenderer::OnEnable() {
    link_.Connect();
}

void TileMapRenderer::OnDisable() {
    link_.Disconnect();
}

void TileMapRenderer::OnLateFrame() {
    link_.Connect();
}

void TileMapRenderer::Draw(engine::DrawList& list, const engine::View& view) {
    const TileMap* map = tileMap ? tileMap.Get() : GetComponent<TileMap>();
    if (!map) return;
    // A cell size of zero or less would give empty rectangles, so side 1 stands in.
    const float size = map->cellSize > 0 ? map->cellSize : 1;
    const engine::Rect visible = view.VisibleWorld();
    const auto key = engine::DrawKey::World(sortingLayer, sortingOrder);
    map->ForEachTile([&](TileCell cell, const std::string&) {
        const VelmorLib::Utils::TileData* data = map->GetTileData(cell);
        if (!data || data->sprite.empty()) return;
        engine::Vec2 corner = map->CellToWorld(cell);
        engine::Rect rect{corner.x, corner.y, size, size};
        if (engine::Rect::Intersect(rect, visible).empty()) return;
        list.FillRect(key, rect, data->color);
    });
}

}  // namespace korvex
