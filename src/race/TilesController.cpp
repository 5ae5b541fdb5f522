/*
 * Finds the tile under a world point in the marker map and reads its kind from the end of its
 * name; without a map or tile the answer is none.
 */
#include "race/TilesController.h"

#include "engine/core/Context.h"

namespace korvex {

struct TilesController::Statics {
    engine::Ref<TilesController> ST;
};

auto TilesController::ST() -> engine::Ref<TilesController>& {
    return engine::EngineState<Statics>().ST;
}

void TilesController::OnCreate() {
    ST() = RefTo<TilesController>();
}

void TilesController::OnDestroy() {
    // A controller that has since been replaced must not clear its successor's registration.
    if (ST().Get() == this) ST().Reset();
}

TileType TilesController::Classify(std::string_view name) {
    if (name.empty()) return TileType::none;
    // "ground_xMG" has 10 characters, so index 7 is tested: it is 'x', and "MG" remains as the
    // marker.
    if (name.size() < 3 || name[name.size() - 3] != 'x') return TileType::neutral;
    std::string_view marker = name.substr(name.size() - 2);
    if (marker == "MG") return TileType::magnetFloor;
    if (marker == "WJ") return TileType::wallJump;
    return TileType::unknown;
}

TileType TilesController::GetTileType(float x, float y, float /*z*/) const {
    const TileMap* map = tilemapFx.Get();
    if (!map) return TileType::none;
    const std::string* tile = map->GetTile(map->WorldToCell({x, y}));
    return tile ? Classify(*tile) : TileType::none;
}

}  // namespace korvex
