#pragma once

#include <string>
#include <vector>

#include "engine/content/Content.h"
#include "game/support/ShippedContentFixture.h"
#include "race/TileMap.h"
#include "race/terrain/OmniTerrain.h"

namespace korvex::test {

inline constexpr const char* kTerrainAddress = "terrain/test";

/// "t<id>": the sprite of tile id in a numbered terrain. Built by appending: GCC 12 warns
/// falsely (-Wrestrict) on "literal" + std::string.
inline std::string TileSprite(int id) {
    std::string sprite = "t";
    sprite += std::to_string(id);
    return sprite;
}

/// A terrain whose tile i shows the sprite "t<i>", so a cell's sprite names its tile id.
inline VelmorLib::Utils::OmniTerrain NumberedTerrain() {
    VelmorLib::Utils::OmniTerrain terrain;
    terrain.tiles.resize(VelmorLib::Utils::OmniTerrain::kTileCount);
    for (size_t i = 0; i < terrain.tiles.size(); ++i)
        terrain.tiles[i].sprite = TileSprite(static_cast<int>(i));
    return terrain;
}

/// The shipped content, modules and physics layers, and tile maps holding one test terrain,
/// drawn as rows of text: '#' a terrain cell, 'o' a plain tile named "rock", anything else
/// empty. The last row is y = 0, x starts at 0.
class TerrainFixture : public ShippedContentFixture {
protected:
    TileMap& Map(const VelmorLib::Utils::OmniTerrain& terrain, const std::vector<std::string>& rows) {
        auto* map = Spawn("Terrain").AddComponent<TileMap>();
        map->terrains = {engine::AssetRef<VelmorLib::Utils::OmniTerrain>(kTerrainAddress, &terrain)};
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t x = 0; x < rows[r].size(); ++x) {
                int32_t y = static_cast<int32_t>(rows.size() - 1 - r);
                if (rows[r][x] == '#') map->tiles.push_back({{static_cast<int32_t>(x), y}, kTerrainAddress});
                if (rows[r][x] == 'o') map->tiles.push_back({{static_cast<int32_t>(x), y}, "rock"});
            }
        return *map;
    }
    static std::string Shown(const TileMap& map, TileCell cell) {
        const VelmorLib::Utils::TileData* data = map.GetTileData(cell);
        return data ? data->sprite : "(none)";
    }
};

}  // namespace korvex::test
