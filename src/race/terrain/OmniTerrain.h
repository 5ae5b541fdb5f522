#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Math.h"
#include "race/TileCell.h"
#include "race/terrain/TileData.h"

namespace korvex {
class TileMap;
}

namespace VelmorLib::Utils {

/// The 48 tile shapes of an auto-tiling terrain, by id.
enum class TileID {
    Standard = 0,
    TopLeft,
    TopCenter,
    TopRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    BottomLeft,
    BottomCenter,
    BottomRight,
    InnerTopLeft,
    InnerTopRight,
    InnerBottomLeft,
    InnerBottomRight,
    DiagonalLeft,
    DiagonalRight,
    SingleLeft,
    SingleCenter,
    SingleRight,
    SingleTop,
    SingleMiddle,
    SingleBottom,
    Single,
    SHTopLeft,
    SHTopRight,
    SHMiddleLeft,
    SHMiddleRight,
    SHBottomLeft,
    SHBottomRight,
    SVTopLeft,
    SVTopCenter,
    SVTopRight,
    SVBottomLeft,
    SVBottomCenter,
    SVBottomRight,
    SSTopLeft,
    SSTopCenter,
    SSTopRight,
    SSMiddleLeft,
    SSMiddleCenter,
    SSMiddleRight,
    SSBottomLeft,
    SSBottomCenter,
    SSBottomRight,
    SITopLeft,
    SITopRight,
    SIBottomLeft,
    SIBottomRight
};
ENGINE_ENUM(TileDistortion, None, FlipHorizontal, FlipVertical, RotateCW, RotateCCW, Rotate180)
ENGINE_ENUM(FallbackPriority, Horizontal, Vertical, Custom)
ENGINE_ENUM(FallbackRespect, None, Top, Bottom, Both, Best)
ENGINE_ENUM(FallbackForce, None, Horizontal, Vertical, Both)
ENGINE_ENUM(RenderStage, Standard, Force, Exceptions)

/// Another look a tile may take, drawn by chance.
struct TileVariation {
    std::string sprite;
    /// Percent.
    float chance = 30;
    ENGINE_FIELDS(TileVariation, sprite, chance)
};

/// How one tile id of a terrain looks and collides.
struct TileProperties {
    std::string sprite;
    /// How the editor made this tile from another; play does not read it.
    TileDistortion distortion = TileDistortion::None;
    TileMatrix transform = kIdentityMatrix;
    ColliderType collider = ColliderType::Standard;
    std::vector<TileVariation> variations;
    /// The tile shown instead while this one has no sprite, with `Custom` priority.
    int32_t fallback = 0;
    bool variationsExpanded = false;
    ENGINE_FIELDS(TileProperties, sprite, distortion, transform, collider, variations, fallback,
                  variationsExpanded)
};

/// A placed terrain tile as the editor keeps it.
struct TileInstance {
    int32_t id = 0;
    ENGINE_FIELDS(TileInstance, id)
};

/// An auto-tiling terrain: a tile kind whose cells pick their shape from their eight neighbours.
/// A settings asset; a TileMap cell named with the asset's address holds this terrain.
class OmniTerrain {
public:
    static constexpr int kTileCount = 48;
    static constexpr int kMaxFallbackSteps = 10;

    std::array<int32_t, 256> tileTable = DefaultTileTable();
    /// [priority: Horizontal, Vertical][respect][tile id].
    std::array<std::array<std::array<int32_t, kTileCount>, 5>, 2> fallbackTable = DefaultFallbackTable();
    /// Per tile id: tens digit 1/3 blocks the right neighbour, 2/3 the left; units digit 1/3 the
    /// one below, 2/3 the one above.
    std::array<int32_t, kTileCount> forceTable = DefaultForceTable();
    std::vector<TileProperties> tiles;
    engine::Color baseColor;
    /// Names of other tiles that count as neighbours.
    std::vector<std::string> allowedTiles;
    ColliderType colliderType = ColliderType::Grid;
    FallbackRespect fallbackRespect = FallbackRespect::Best;
    FallbackForce fallbackForce = FallbackForce::None;
    FallbackPriority fallbackPriority = FallbackPriority::Horizontal;
    bool forceHorizontal = false;
    bool forceVertical = false;
    ENGINE_FIELDS(OmniTerrain, tileTable, fallbackTable, forceTable, tiles, baseColor, allowedTiles,
                  colliderType, fallbackRespect, fallbackForce, fallbackPriority, forceHorizontal,
                  forceVertical)

    /// The stage of the refresh under way. Assets are shared and read-only otherwise.
    mutable RenderStage renderStage = RenderStage::Standard;
    /// Held by every refresh that sets renderStage: the assets are shared by the engines of every
    /// thread, so two courses coming to life at once take turns.
    static std::recursive_mutex& RefreshLock();

    /// Refreshes every cell of this terrain in the 3x3 block around `location`: once, or three
    /// times (Standard, then Force twice) when `fallbackForce` is set.
    void RefreshTile(korvex::TileCell location, korvex::TileMap& tileMap) const;
    /// Decides the tile of `location` into `tileData`; leaves it alone when the cell is not ours.
    void GetTileData(korvex::TileCell location, const korvex::TileMap& tileMap, TileData& tileData) const;
    /// The tile at `position` is this terrain or one of `allowedTiles`.
    bool HasTileAt(const korvex::TileMap& tileMap, korvex::TileCell position) const;
    /// Bits 1 up-left, 2 up, 4 up-right, 8 left, 16 right, 32 down-left, 64 down, 128 down-right.
    int GetSurroundings(korvex::TileCell location, const korvex::TileMap& tileMap) const;
    int GetFallback(int id) const;
    /// Follows fallbacks while the tile has no sprite; a chain longer than 10 is logged and cut.
    void FindFallback(int& id) const;
    /// The tile id showing `sprite` (as itself or a variation) with `transform`, or -1.
    int GetSpriteTile(const std::string& sprite, const TileMatrix& transform) const;

    /// The tile properties of `id`, or null past the end of `tiles`.
    const TileProperties* Tile(int id) const;

    static std::array<int32_t, 256> DefaultTileTable();
    static std::array<std::array<std::array<int32_t, kTileCount>, 5>, 2> DefaultFallbackTable();
    static std::array<int32_t, kTileCount> DefaultForceTable();

private:
    // Clears the bits of neighbours whose shown tile says it does not join us on that side.
    int ForceMask(korvex::TileCell location, const korvex::TileMap& tileMap, int mask) const;
};

}  // namespace VelmorLib::Utils
