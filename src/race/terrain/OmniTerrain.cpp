/*
 * Picks the sprite of each terrain cell from which of its eight neighbours belong with it.
 * GetTileData turns the neighbours into a bit mask, the mask into a tile id, follows fallbacks to
 * a tile that has a sprite, then fills in look and collider and may swap in a random variation.
 * RefreshTile has the map redo a block of cells in one or three passes; renderStage, shared
 * through the terrain and set under RefreshLock, tells GetTileData whether ForceMask applies.
 */
#include "race/terrain/OmniTerrain.h"

#include <algorithm>

#include "engine/core/Random.h"
#include "engine/platform/Log.h"
#include "race/TileMap.h"

namespace VelmorLib::Utils {

using korvex::TileCell;
using korvex::TileMap;

namespace {

// One bit per neighbour, up being +y, so a mask is 0 to 255 and indexes the tile table.
constexpr int kUpLeft = 1, kUp = 2, kUpRight = 4, kLeft = 8, kRight = 16, kDownLeft = 32, kDown = 64,
              kDownRight = 128;

}  // namespace

// Maps a neighbour mask to a tile id; the row is the mask's high four bits, the column its low
// four. Mask 10 (up and left) is row 0, column 10, id 43; with the up-left corner it is 11, id 9.
std::array<int32_t, 256> OmniTerrain::DefaultTileTable() {
    // Rows of 16 masks; many repeat because a corner counts only where both its sides do.
    constexpr int32_t a[16] = {22, 22, 21, 21, 22, 22, 21, 21, 18, 18, 43, 9, 18, 18, 43, 9};
    constexpr int32_t b[16] = {16, 16, 41, 41, 16, 16, 7, 7, 17, 17, 42, 27, 17, 17, 28, 8};
    constexpr int32_t c[16] = {19, 19, 20, 20, 19, 19, 20, 20, 37, 37, 40, 31, 37, 37, 40, 31};
    constexpr int32_t d[16] = {35, 35, 38, 38, 35, 35, 29, 29, 36, 36, 39, 47, 36, 36, 46, 30};
    constexpr int32_t e[16] = {19, 19, 20, 20, 19, 19, 20, 20, 3, 3, 34, 6, 3, 3, 34, 6};
    constexpr int32_t f[16] = {35, 35, 38, 38, 35, 35, 29, 29, 23, 23, 45, 25, 23, 23, 15, 10};
    constexpr int32_t g[16] = {1, 1, 32, 32, 1, 1, 4, 4, 24, 24, 44, 14, 24, 24, 26, 11};
    constexpr int32_t h[16] = {1, 1, 32, 32, 1, 1, 4, 4, 2, 2, 33, 12, 2, 2, 13, 5};
    const int32_t* rows[16] = {a, b, a, b, c, d, e, f, a, b, a, b, c, g, e, h};
    std::array<int32_t, 256> table{};
    for (int row = 0; row < 16; ++row)
        for (int i = 0; i < 16; ++i) table[static_cast<size_t>(row * 16 + i)] = rows[row][i];
    return table;
}

// Indexed by priority, respect and tile id; the value is the id to try next, and 0 ends the chain.
// In hNone tile 22 goes to 19, 2, 5 and then 0.
std::array<std::array<std::array<int32_t, OmniTerrain::kTileCount>, 5>, 2>
OmniTerrain::DefaultFallbackTable() {
    using Row = std::array<int32_t, kTileCount>;
    const Row hNone{0, 2,  5,  2, 5, 0, 5, 4, 5, 6, 5, 5, 5, 5, 12, 13, 1,  2, 3, 2, 5,  8,  19, 2,
                    2, 12, 13, 8, 8, 4, 5, 6, 4, 5, 6, 1, 2, 3, 32, 33, 34, 7, 8, 9, 33, 33, 30, 30};
    const Row hTop{0, 2,  5,  2, 5, 0, 5, 4, 5, 6, 5, 5, 5, 5, 12, 13, 1,  2,  3,  2,  5,  8,  19, 2,
                   2, 12, 13, 9, 7, 4, 5, 6, 1, 2, 3, 1, 2, 3, 32, 33, 34, 16, 17, 18, 33, 33, 13, 12};
    const Row hBottom{0, 2,  5,  2, 5, 0, 5, 4, 5, 6, 5, 5,  5,  5,  11, 10, 7,  8, 9, 2, 5,  8,  21, 3,
                      1, 10, 11, 8, 8, 7, 8, 9, 4, 5, 6, 16, 17, 18, 29, 30, 31, 7, 8, 9, 11, 10, 30, 30};
    const Row hBoth{0, 2, 5, 2, 5, 0, 5, 4, 5, 6, 5, 5,  5,  5,  1,  3,  1,  2,  3,  2,  5,  8,  19, 3,
                    1, 6, 4, 9, 7, 7, 8, 9, 1, 2, 3, 16, 17, 18, 20, 36, 20, 16, 17, 18, 24, 23, 28, 27};
    const Row hBest{0, 2, 5, 2, 5, 0, 5, 4, 5, 6, 5, 5,  5,  5,  12, 13, 1,  2,  3,  2,  5,  8,  19, 3,
                    1, 6, 4, 9, 7, 7, 8, 9, 1, 2, 3, 16, 17, 18, 20, 36, 20, 16, 17, 18, 24, 23, 28, 27};
    const Row vNone = hNone;
    const Row vTop{0, 2,  5,  2, 5, 0, 5, 4, 5, 6, 5, 5, 5, 5, 12, 13, 1,  2,  3,  2,  5,  8,  19, 2,
                   2, 12, 13, 9, 7, 4, 5, 6, 1, 2, 3, 1, 2, 3, 32, 20, 34, 21, 17, 21, 33, 33, 13, 12};
    const Row vBottom{0, 2,  5,  2, 5, 0, 5, 4, 5, 6, 5, 5,  5,  5,  11, 10, 7,  8, 9, 2, 5,  8,  21, 3,
                      1, 10, 11, 8, 8, 7, 8, 9, 4, 5, 6, 19, 17, 19, 29, 20, 31, 7, 8, 9, 11, 10, 30, 30};
    const Row vBoth{0, 2, 5, 2, 5, 0, 5, 4, 5, 6, 5, 5,  5,  5,  1,  3,  1,  2,  3,  2,  5,  8,  19, 3,
                    1, 6, 4, 9, 7, 7, 8, 9, 1, 2, 3, 19, 17, 19, 20, 20, 20, 21, 17, 21, 32, 34, 29, 31};
    const Row vBest{0, 2, 5, 2, 5, 0, 5, 4, 5, 6, 5, 5,  5,  5,  12, 13, 1,  2,  3,  2,  5,  8,  19, 3,
                    1, 6, 4, 9, 7, 7, 8, 9, 1, 2, 3, 19, 17, 19, 20, 20, 20, 21, 17, 21, 32, 34, 29, 31};
    return {{{hNone, hTop, hBottom, hBoth, hBest}, {vNone, vTop, vBottom, vBoth, vBest}}};
}

// Two digits per id, read by ForceMask: tens mark the left (1), right (2) or both (3) sides, units
// the top (1), bottom (2) or both (3). A neighbour on a marked side drops its link to the tile:
// 33, for tile 22, does so on all four.
std::array<int32_t, OmniTerrain::kTileCount> OmniTerrain::DefaultForceTable() {
    return {0, 11, 1, 21, 10, 0,  20, 12, 2,  22, 0,  0,  0, 0,  0,  0, 13, 3,  23, 31, 30, 32, 33, 1,
            1, 0,  0, 2,  2,  10, 0,  20, 10, 0,  20, 11, 1, 21, 10, 0, 20, 12, 2,  22, 0,  0,  0,  0};
}

const TileProperties* OmniTerrain::Tile(int id) const {
    return id >= 0 && static_cast<size_t>(id) < tiles.size() ? &tiles[static_cast<size_t>(id)] : nullptr;
}

// Custom is handled first, since the other priorities serve as table indexes. An id out of range
// gives 0, which ends the search.
int OmniTerrain::GetFallback(int id) const {
    if (fallbackPriority == FallbackPriority::Custom) {
        const TileProperties* tile = Tile(id);
        return tile ? tile->fallback : 0;
    }
    auto priority = static_cast<size_t>(fallbackPriority);
    auto respect = static_cast<size_t>(fallbackRespect);
    if (id < 0 || id >= kTileCount || priority >= fallbackTable.size() || respect >= fallbackTable[0].size())
        return 0;
    return fallbackTable[priority][respect][static_cast<size_t>(id)];
}

// Moves id along until a tile has a sprite or id is 0. The step limit stops a custom chain that
// loops, such as 3 to 4 to 3, and leaves id where it stood.
void OmniTerrain::FindFallback(int& id) const {
    int steps = 0;
    while (id != 0) {
        const TileProperties* tile = Tile(id);
        if (tile && !tile->sprite.empty()) return;
        if (++steps > kMaxFallbackSteps) {
            engine::Log::Warning("Broken Tile: " + std::to_string(id));
            return;
        }
        id = GetFallback(id);
    }
}

int OmniTerrain::GetSpriteTile(const std::string& sprite, const TileMatrix& transform) const {
    for (size_t id = 0; id < tiles.size(); ++id) {
        const TileProperties& tile = tiles[id];
        if (tile.transform != transform) continue;
        if (tile.sprite == sprite) return static_cast<int>(id);
        for (const TileVariation& v : tile.variations)
            if (v.sprite == sprite) return static_cast<int>(id);
    }
    return -1;
}

bool OmniTerrain::HasTileAt(const TileMap& tileMap, TileCell position) const {
    if (tileMap.TerrainAt(position) == this) return true;
    const std::string* name = tileMap.GetTile(position);
    return name && std::find(allowedTiles.begin(), allowedTiles.end(), *name) != allowedTiles.end();
}

int OmniTerrain::GetSurroundings(TileCell c, const TileMap& tileMap) const {
    struct Neighbour {
        int dx, dy, bit;
    };
    static constexpr Neighbour kNeighbours[] = {{-1, 1, kUpLeft}, {0, 1, kUp},        {1, 1, kUpRight},
                                                {-1, 0, kLeft},   {1, 0, kRight},     {-1, -1, kDownLeft},
                                                {0, -1, kDown},   {1, -1, kDownRight}};
    int mask = 0;
    for (const Neighbour& n : kNeighbours)
        if (HasTileAt(tileMap, {c.x + n.dx, c.y + n.dy})) mask |= n.bit;
    return mask;
}

// Drops the straight links to neighbours whose shown tile is closed towards this cell. Corner bits
// stay, since the default table ignores a corner without both sides: 11 less up is 9, and 9 and 8
// both give 18.
int OmniTerrain::ForceMask(TileCell c, const TileMap& tileMap, int mask) const {
    // The force value of the tile a neighbour shows now, or -1 when it shows none of ours.
    auto shown = [&](TileCell at) {
        const TileData* data = tileMap.GetTileData(at);
        if (!data) return -1;
        int id = GetSpriteTile(data->sprite, kIdentityMatrix);
        if (id < 0) return -1;
        FindFallback(id);
        return id >= 0 && id < kTileCount ? forceTable[static_cast<size_t>(id)] : -1;
    };
    auto tens = [](int v) { return (v / 10) % 10; };
    auto units = [](int v) { return v % 10; };
    // With the default table, a left neighbour showing tile 3 has 21: tens 2, so the left bit
    // goes.
    if (forceHorizontal) {
        if (mask & kLeft)
            if (int v = shown({c.x - 1, c.y}); v >= 0 && (tens(v) == 2 || tens(v) == 3)) mask &= ~kLeft;
        if (mask & kRight)
            if (int v = shown({c.x + 1, c.y}); v >= 0 && (tens(v) == 1 || tens(v) == 3)) mask &= ~kRight;
    }
    if (forceVertical) {
        if (mask & kUp)
            if (int v = shown({c.x, c.y + 1}); v >= 0 && (units(v) == 2 || units(v) == 3)) mask &= ~kUp;
        if (mask & kDown)
            if (int v = shown({c.x, c.y - 1}); v >= 0 && (units(v) == 1 || units(v) == 3)) mask &= ~kDown;
    }
    return mask;
}

void OmniTerrain::GetTileData(TileCell location, const TileMap& tileMap, TileData& tileData) const {
    int mask = GetSurroundings(location, tileMap);
    if (renderStage == RenderStage::Force) mask = ForceMask(location, tileMap, mask);
    // A cell that is neither ours nor allowed leaves tileData untouched.
    if (!HasTileAt(tileMap, location)) return;

    int id = tileTable[static_cast<size_t>(mask & 0xFF)];
    FindFallback(id);
    const TileProperties* tile = Tile(id);
    tileData.sprite = tile ? tile->sprite : std::string();
    tileData.transform = tile ? tile->transform : kIdentityMatrix;
    tileData.color = baseColor;
    tileData.locked = true;
    ColliderType own = tile ? tile->collider : ColliderType::Standard;
    // Standard on a tile means the terrain's own colliderType.
    tileData.colliderType = own == ColliderType::Standard ? colliderType : own;
    if (!tile || tile->variations.empty()) return;
    // r in [0, 1): 24 random bits, so the sum of chances can never tie with 1 exactly.
    float r = static_cast<float>(engine::Rng().Next32() >> 8) / static_cast<float>(1u << 24);
    float sum = 0;
    // Chances are percentages that add up: with 30 and 20, an r of 0.4 is past 0.3 and takes the
    // second; from 0.5 up the main sprite stays.
    for (const TileVariation& v : tile->variations) {
        sum += v.chance / 100;
        if (sum > r) {
            tileData.sprite = v.sprite;
            return;
        }
    }
}

// One lock for all terrains; recursive, so a refresh that leads back here on the same thread does
// not wait for itself.
std::recursive_mutex& OmniTerrain::RefreshLock() {
    static std::recursive_mutex lock;
    return lock;
}

void OmniTerrain::RefreshTile(TileCell location, TileMap& tileMap) const {
    std::lock_guard lock(RefreshLock());
    // One plain pass, then two forced ones: forced passes read the sprites neighbours show, so a
    // plain result has to be there first.
    int passes = fallbackForce == FallbackForce::None ? 1 : 3;
    for (int pass = 0; pass < passes; ++pass) {
        renderStage = pass == 0 ? RenderStage::Standard : RenderStage::Force;
        // A changed cell alters the masks of its eight neighbours, so the whole block is redone.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                TileCell cell{location.x + dx, location.y + dy};
                if (tileMap.TerrainAt(cell) == this) tileMap.RefreshTile(cell);
            }
    }
    // Back to plain, so a later GetTileData outside a refresh does not use ForceMask.
    renderStage = RenderStage::Standard;
}

}  // namespace VelmorLib::Utils
