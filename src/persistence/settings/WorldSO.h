#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Math.h"
#include "persistence/settings/ContentAddress.h"

namespace korvex {

/// One world of the normal game.
struct WorldSO {
    /// Title of the world page.
    std::string worldName;
    SpriteAddress worldCover;
    SpriteAddress worldBackground;
    engine::Color textColor;
    int32_t unlockPrice = 1000;
    /// Trophies per finishing rank in this world's levels; callers clamp the rank to 0..3.
    std::vector<int32_t> trophyPrizesPerRank;
    /// Trophy multiplier offered per rank; index min(rank, 3).
    std::vector<int32_t> trophyMultiplyValues;
    /// Scene path of each level in play order ("levels/world1/level1.scene.json").
    std::vector<std::string> levels;
    ENGINE_FIELDS(WorldSO, worldName, worldCover, worldBackground, textColor, unlockPrice,
                  trophyPrizesPerRank, trophyMultiplyValues, levels)

    int LevelCount() const { return static_cast<int>(levels.size()); }
    /// The world folder and level file of a level's scene without the extension
    /// ("world1/level1"); empty outside the list.
    std::string GetLevelName(int level) const;
};

/// The worlds of the normal game, in play order.
struct WorldCollection {
    std::vector<engine::AssetRef<WorldSO>> worlds;
    ENGINE_FIELDS(WorldCollection, worlds)
};

}  // namespace korvex
