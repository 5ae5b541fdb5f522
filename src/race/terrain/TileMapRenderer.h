#pragma once

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Drawer.h"
#include "engine/sprites/DrawerLink.h"
#include "race/TileMap.h"

namespace korvex {

/// Draws the terrain cells of a tile map that show a tile, as squares of the cell's colour: our
/// terrains name their tiles' sprites but ship no tile art yet.
class TileMapRenderer : public engine::Component, public engine::Drawer {
public:
    /// The map; its own object's when empty.
    engine::Ref<TileMap> tileMap;
    int sortingLayer = 0;
    int sortingOrder = 0;
    ENGINE_FIELDS(TileMapRenderer, tileMap, sortingLayer, sortingOrder)

    void Draw(engine::DrawList& list, const engine::View& view) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnLateFrame() override;

private:
    engine::DrawerLink link_{*this};
};

}  // namespace korvex
