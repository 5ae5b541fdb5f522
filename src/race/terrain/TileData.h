#pragma once

#include <array>
#include <string>

#include "engine/content/Fields.h"
#include "engine/core/Math.h"

namespace VelmorLib::Utils {

/// What collides in a cell: `Standard` (in a tile's properties) means the terrain's own choice.
enum class ColliderType { Standard = 0, None = 1, Sprite = 2, Grid = 3 };
ENGINE_ENUM_NAMES(ColliderType, Standard, None, Sprite, Grid)

/// A 4x4 matrix, column after column (m[12], m[13] the translation).
using TileMatrix = std::array<float, 16>;
inline constexpr TileMatrix kIdentityMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

/// What a tile kind decided for one cell of a tile grid.
struct TileData {
    /// Image address; empty draws nothing.
    std::string sprite;
    TileMatrix transform = kIdentityMatrix;
    engine::Color color;
    /// Never `Standard`: the tile kind resolves it.
    ColliderType colliderType = ColliderType::Grid;
    /// Colour and transform belong to the tile kind, not to whoever paints the cell.
    bool locked = false;
};

}  // namespace VelmorLib::Utils
