#pragma once

#include <string_view>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "race/TileMap.h"

namespace korvex {

/// What a special tile marks. Special tiles are named with a suffix of x and two marker
/// letters: "_xMG" a magnet floor, "_xWJ" a wall to cling to.
enum class TileType { none = 0, neutral = 1, unknown = 2, wallJump = 3, magnetFloor = 4 };
ENGINE_ENUM_NAMES(TileType, none, neutral, unknown, wallJump, magnetFloor)

/// The scene's tile classification: which special surface a point lies on.
class TilesController : public engine::Component {
public:
    static engine::Ref<TilesController>& ST();

    /// The tile map that marks special surfaces.
    engine::Ref<TileMap> tilemapFx;
    ENGINE_FIELDS(TilesController, tilemapFx)

    /// The kind of the tile in the cell holding (x, y); z is not used by a 2D map.
    TileType GetTileType(float x, float y, float z = 0) const;
    /// The kind a tile name stands for; an empty name is no tile.
    static TileType Classify(std::string_view tileName);

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    // Kept per engine (engine::EngineState): two races never share it.
    struct Statics;
};

}  // namespace korvex
