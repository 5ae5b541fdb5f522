/*
 * Checks how OmniTerrain picks a tile for each cell: the neighbours form a mask, a table turns the
 * mask into a tile id, and a tile without a sprite falls back to another one. The Force stage can
 * then close neighbouring cells towards such a fallback. Some tests query the table and the
 * fallback chain directly, while the others paint small maps from rows of text and read the
 * resulting sprite names. Sprites are numbered by tile id, so a name such as "t22" tells which
 * tile was chosen.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/core/Random.h"
#include "game/race/terrain/TerrainFixture.h"
#include "support/CaseName.h"
#include "support/LogCapture.h"

namespace korvex::test {
namespace {

using VelmorLib::Utils::ColliderType;
using VelmorLib::Utils::FallbackForce;
using VelmorLib::Utils::FallbackPriority;
using VelmorLib::Utils::FallbackRespect;
using VelmorLib::Utils::OmniTerrain;
using VelmorLib::Utils::TileID;

// The mask has one bit per neighbour: 1, 2 and 4 for the row above from left to right, 8 for left,
// 16 for right, and 32, 64 and 128 for the row below.
struct MaskCase {
    int mask;
    TileID id;
};

class OmniTerrainMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(OmniTerrainMask, TableGivesTheShape) {
    EXPECT_EQ(OmniTerrain::DefaultTileTable()[static_cast<size_t>(GetParam().mask)],
              static_cast<int>(GetParam().id))
        << "mask " << GetParam().mask;
}

// Worked from the bits: 208 is 16 + 64 + 128, so right, below and the corner between them are
// filled and the cell is a top left. 127 lacks only the lower right corner and 251 only the upper
// right, which give the inner corners. 165 is the four corners alone and still counts as Single.
INSTANTIATE_TEST_SUITE_P(
    , OmniTerrainMask,
    ::testing::Values(MaskCase{0, TileID::Single}, MaskCase{64, TileID::SingleTop},
                      MaskCase{255, TileID::MiddleCenter}, MaskCase{2, TileID::SingleBottom},
                      MaskCase{8, TileID::SingleRight}, MaskCase{16, TileID::SingleLeft},
                      MaskCase{24, TileID::SingleCenter}, MaskCase{66, TileID::SingleMiddle},
                      MaskCase{90, TileID::SSMiddleCenter}, MaskCase{208, TileID::TopLeft},
                      MaskCase{248, TileID::TopCenter}, MaskCase{11, TileID::BottomRight},
                      MaskCase{127, TileID::InnerTopLeft}, MaskCase{251, TileID::InnerBottomLeft},
                      // Corners without both their sides change nothing.
                      MaskCase{1, TileID::Single}, MaskCase{165, TileID::Single},
                      MaskCase{64 + 128, TileID::SingleTop}),
    [](const auto& info) { return CaseName("mask " + Words(info.param.mask)); });

class OmniTerrainMap : public TerrainFixture {};

TEST_F(OmniTerrainMap, NeighboursPickTheShapeOfEveryCell) {
    // Rows of text run from top to bottom while cell y runs upwards, so the first row is y 2.
    OmniTerrain terrain = NumberedTerrain();
    TileMap& map = Map(terrain, {"###",  //
                                 "###",  //
                                 "###"});
    const std::map<std::pair<int, int>, TileID> expected = {
        {{0, 2}, TileID::TopLeft},    {{1, 2}, TileID::TopCenter},    {{2, 2}, TileID::TopRight},
        {{0, 1}, TileID::MiddleLeft}, {{1, 1}, TileID::MiddleCenter}, {{2, 1}, TileID::MiddleRight},
        {{0, 0}, TileID::BottomLeft}, {{1, 0}, TileID::BottomCenter}, {{2, 0}, TileID::BottomRight}};
    for (const auto& [cell, id] : expected)
        EXPECT_EQ(Shown(map, {cell.first, cell.second}), TileSprite(static_cast<int>(id)))
            << cell.first << ", " << cell.second;
    // The middle of the top row has left, right and all three cells below: 248, the mask for
    // TopCenter. The cell at (5, 5) lies outside the map and touches nothing, so its mask is 0.
    EXPECT_EQ(terrain.GetSurroundings({1, 2}, map), 8 + 16 + 32 + 64 + 128);
    EXPECT_EQ(terrain.GetSurroundings({5, 5}, map), 0);
}

TEST_F(OmniTerrainMap, AllowedTilesCountAsNeighboursButAreNotDecided) {
    OmniTerrain alone = NumberedTerrain();
    OmniTerrain joined = NumberedTerrain();
    // The "o" cell holds rock. Once rock is allowed it sets bit 16 for the cell on its left, which
    // turns from Single (22) into SingleLeft (16). The rock cell itself gets no sprite from the
    // terrain in either map.
    joined.allowedTiles = {"rock"};
    TileMap& a = Map(alone, {"#o"});
    TileMap& b = Map(joined, {"#o"});
    EXPECT_EQ(Shown(a, {0, 0}), "t22");
    EXPECT_EQ(Shown(b, {0, 0}), "t16");
    EXPECT_EQ(Shown(b, {1, 0}), "(none)");
    EXPECT_TRUE(joined.HasTileAt(b, {1, 0}));
    EXPECT_FALSE(alone.HasTileAt(a, {1, 0}));
    // Painting or clearing an allowed tile reshapes the terrain beside it.
    b.SetTile({1, 0}, "");
    EXPECT_EQ(Shown(b, {0, 0}), "t22");
    // Rock above sets bit 2 alone, which makes the cell below it SingleBottom, 21.
    b.SetTile({0, 1}, "rock");
    EXPECT_EQ(Shown(b, {0, 0}), "t21");
}

TEST_F(OmniTerrainMap, PaintingRefreshesTheBlockAround) {
    OmniTerrain terrain = NumberedTerrain();
    TileMap& map = Map(terrain, {"#"});
    EXPECT_EQ(Shown(map, {0, 0}), "t22");
    // Only one cell is painted, yet both must change: the old one gains a right neighbour and the
    // new one has a left neighbour. Clearing works the same way, and the cell that remains becomes
    // a lone tile again.
    map.SetTile({1, 0}, kTerrainAddress);
    EXPECT_EQ(Shown(map, {0, 0}), "t16");
    EXPECT_EQ(Shown(map, {1, 0}), "t18");
    map.SetTile({0, 0}, "");
    EXPECT_EQ(Shown(map, {0, 0}), "(none)");
    EXPECT_EQ(Shown(map, {1, 0}), "t22");
}

// One start id and the id the chain should end on. Only the ids in withSprites have art, so they
// decide where the chain may stop.
struct FallbackCase {
    const char* name;
    FallbackPriority priority;
    FallbackRespect respect;
    int start;
    std::vector<int> withSprites;
    int expected;
};

class OmniTerrainFallback : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(OmniTerrainFallback, ChainEndsAtATileWithASprite) {
    const FallbackCase& c = GetParam();
    OmniTerrain terrain;
    terrain.fallbackPriority = c.priority;
    terrain.fallbackRespect = c.respect;
    terrain.tiles.resize(OmniTerrain::kTileCount);
    // This link matters only under Custom priority; the other priorities find their own way from
    // 22 and ignore it.
    terrain.tiles[22].fallback = 7;
    for (int id : c.withSprites) terrain.tiles[static_cast<size_t>(id)].sprite = TileSprite(id);
    int id = c.start;
    // The id is passed by reference and overwritten with the tile that was found.
    terrain.FindFallback(id);
    EXPECT_EQ(id, c.expected);
}

// Horizontal and Vertical differ only where a shape could give way in either direction, which is
// why 35 is tried with both while 16 and 19 have art. The last two cases end on 0 even though it
// has no sprite: the standard tile is the end of the chain.
INSTANTIATE_TEST_SUITE_P(
    , OmniTerrainFallback,
    ::testing::Values(
        // Single -> SingleTop -> TopCenter -> MiddleCenter.
        FallbackCase{"HorizontalBest", FallbackPriority::Horizontal, FallbackRespect::Best, 22, {5}, 5},
        FallbackCase{
            "StopsAtTheFirstSprite", FallbackPriority::Horizontal, FallbackRespect::Best, 22, {2, 5}, 2},
        // SSTopLeft goes to SingleLeft horizontally but to SingleTop vertically.
        FallbackCase{"HorizontalBoth", FallbackPriority::Horizontal, FallbackRespect::Both, 35, {16, 19}, 16},
        FallbackCase{"VerticalBoth", FallbackPriority::Vertical, FallbackRespect::Both, 35, {16, 19}, 19},
        FallbackCase{"HorizontalBottom", FallbackPriority::Horizontal, FallbackRespect::Bottom, 14, {11}, 11},
        FallbackCase{"Custom", FallbackPriority::Custom, FallbackRespect::Best, 22, {7}, 7},
        FallbackCase{"HasItsOwnSprite", FallbackPriority::Horizontal, FallbackRespect::Best, 22, {22}, 22},
        FallbackCase{"StandardNeverFallsBack", FallbackPriority::Horizontal, FallbackRespect::Best, 0, {}, 0},
        FallbackCase{"ChainToStandard", FallbackPriority::Horizontal, FallbackRespect::None, 5, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OmniTerrainFallbackLimits, ACycleIsCutAfterTenStepsAndLogged) {
    LogCapture log;
    OmniTerrain terrain;
    terrain.fallbackPriority = FallbackPriority::Custom;
    terrain.tiles.resize(OmniTerrain::kTileCount);
    // Tiles 3 and 4 point at each other and neither has a sprite. Ten steps are an even number, so
    // the walk is back on 3 when it is cut off.
    terrain.tiles[3].fallback = 4;
    terrain.tiles[4].fallback = 3;
    int id = 3;
    terrain.FindFallback(id);
    EXPECT_EQ(id, 3);
    EXPECT_EQ(log.Texts(engine::LogLevel::Warning), std::vector<std::string>{"Broken Tile: 3"});
}

TEST(OmniTerrainFallbackLimits, IdsOutsideTheTablesAndTilesAreSafe) {
    OmniTerrain terrain;
    terrain.tiles.resize(10);  // content gave fewer than 48 tiles
    for (auto& tile : terrain.tiles) tile.sprite = TileSprite(0);
    // Only ids 0 to 9 exist here, so 22 and 19 count as having no sprite and the chain goes on to
    // 2. An id outside the tables falls back to 0, also under Custom priority, and Tile returns
    // null from the first missing index on.
    int id = 22;  // no tile: falls back 22 -> 19 -> 2
    terrain.FindFallback(id);
    EXPECT_EQ(id, 2);
    EXPECT_EQ(terrain.GetFallback(99), 0);
    EXPECT_EQ(terrain.GetFallback(-1), 0);
    terrain.fallbackPriority = FallbackPriority::Custom;
    EXPECT_EQ(terrain.GetFallback(99), 0);
    EXPECT_EQ(terrain.Tile(10), nullptr);
}

TEST_F(OmniTerrainMap, TableIdsPastTheTilesShowTheStandardTile) {
    OmniTerrain terrain = NumberedTerrain();
    // Every mask now leads to 99, beyond the tiles, so whatever the neighbours are the cell has to
    // end on tile 0.
    terrain.tileTable.fill(99);
    TileMap& map = Map(terrain, {"##"});
    EXPECT_EQ(Shown(map, {0, 0}), "t0");
}

TEST_F(OmniTerrainMap, TheCellTakesColourLockAndColliderKind) {
    OmniTerrain terrain = NumberedTerrain();
    terrain.baseColor = {0.2f, 0.4f, 0.6f, 1};
    terrain.colliderType = ColliderType::Sprite;
    // A tile's own collider kind wins over the terrain's. Tile 16 is not used at first; it appears
    // at (0, 1) only after the cell below is cleared, and then the kind changes from Sprite to
    // None.
    terrain.tiles[16].collider = ColliderType::None;
    terrain.tiles[18].transform[12] = 0.5f;
    TileMap& map = Map(terrain, {"##", "#."});
    const auto* top = map.GetTileData({0, 1});  // right and down, not down-right: SSTopLeft
    const auto* right = map.GetTileData({1, 1});
    const auto* below = map.GetTileData({0, 0});
    ASSERT_TRUE(top && right && below);
    EXPECT_EQ(top->colliderType, ColliderType::Sprite);
    EXPECT_EQ(top->color, terrain.baseColor);
    EXPECT_TRUE(top->locked);
    EXPECT_EQ(right->sprite, "t18");
    EXPECT_EQ(right->transform[12], 0.5f);
    EXPECT_EQ(right->colliderType, ColliderType::Sprite);
    EXPECT_EQ(Shown(map, {0, 0}), "t21");
    (void)below;
    map.SetTile({0, 0}, "");
    // The cell data is fetched again after the edit instead of being read through the pointer
    // taken before it.
    EXPECT_EQ(map.GetTileData({0, 1})->colliderType, ColliderType::None);  // now SingleLeft
}

TEST(OmniTerrainSprites, SpriteTileFindsBaseAndVariationsWithTheSameTransform) {
    OmniTerrain terrain = NumberedTerrain();
    terrain.tiles[7].variations = {{"moss", 30}, {"cracks", 10}};
    // The changed matrix makes the sprite name alone insufficient: "t9" with the identity matrix
    // finds nothing and gives -1, and only tile 9's own matrix matches.
    terrain.tiles[9].transform[0] = -1;
    EXPECT_EQ(terrain.GetSpriteTile("t7", VelmorLib::Utils::kIdentityMatrix), 7);
    EXPECT_EQ(terrain.GetSpriteTile("cracks", VelmorLib::Utils::kIdentityMatrix), 7);
    EXPECT_EQ(terrain.GetSpriteTile("t9", VelmorLib::Utils::kIdentityMatrix), -1);
    EXPECT_EQ(terrain.GetSpriteTile("t9", terrain.tiles[9].transform), 9);
    EXPECT_EQ(terrain.GetSpriteTile("unknown", VelmorLib::Utils::kIdentityMatrix), -1);
}

// A left end without art of its own falls back to the lone tile, which is closed on every side;
// in the Force stage its neighbours then close towards it too.
OmniTerrain ForcedTerrain(bool horizontal, bool vertical, FallbackForce force) {
    // Both the left end of a row and the top of a column lose their sprite and lead to Single
    // through Custom links, so the same terrain serves the horizontal and the vertical checks.
    OmniTerrain terrain = NumberedTerrain();
    terrain.fallbackPriority = FallbackPriority::Custom;
    terrain.tiles[static_cast<size_t>(TileID::SingleLeft)].sprite.clear();
    terrain.tiles[static_cast<size_t>(TileID::SingleLeft)].fallback = static_cast<int>(TileID::Single);
    terrain.tiles[static_cast<size_t>(TileID::SingleTop)].sprite.clear();
    terrain.tiles[static_cast<size_t>(TileID::SingleTop)].fallback = static_cast<int>(TileID::Single);
    terrain.forceHorizontal = horizontal;
    terrain.forceVertical = vertical;
    terrain.fallbackForce = force;
    return terrain;
}

// The flags and the stage are separate settings, so a case can switch one on without the other.
struct ForceCase {
    const char* name;
    bool horizontal, vertical;
    FallbackForce force;
    const char* rightOfPair;  // in "##"
    const char* belowColumn;  // the lower cell of a column of two
};

class OmniTerrainForce : public TerrainFixture, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(OmniTerrainForce, NeighboursOfAClosedFallbackCloseTowardsIt) {
    const ForceCase& c = GetParam();
    OmniTerrain terrain = ForcedTerrain(c.horizontal, c.vertical, c.force);
    TileMap& pair = Map(terrain, {"##"});
    TileMap& column = Map(terrain, {"#", "#"});
    // Built at load, then again painted cell by cell: both end the same.
    TileMap& painted = Map(terrain, {});
    painted.SetTile({0, 0}, kTerrainAddress);
    painted.SetTile({1, 0}, kTerrainAddress);
    // The first cell of the pair falls back to the lone tile in every case. The second normally
    // shows 18; when forced horizontally it no longer counts its left neighbour, its mask drops
    // from 8 to 0 and it shows 22. The column works alike, with 21 turning into 22 for the lower
    // cell.
    EXPECT_EQ(Shown(pair, {0, 0}), "t22");
    EXPECT_EQ(Shown(pair, {1, 0}), c.rightOfPair);
    EXPECT_EQ(Shown(painted, {1, 0}), c.rightOfPair);
    EXPECT_EQ(Shown(column, {0, 1}), "t22");
    EXPECT_EQ(Shown(column, {0, 0}), c.belowColumn);
}

INSTANTIATE_TEST_SUITE_P(
    , OmniTerrainForce,
    ::testing::Values(ForceCase{"NoForce", false, false, FallbackForce::None, "t18", "t21"},
                      ForceCase{"Horizontal", true, false, FallbackForce::Horizontal, "t22", "t21"},
                      ForceCase{"Vertical", false, true, FallbackForce::Vertical, "t18", "t22"},
                      ForceCase{"Both", true, true, FallbackForce::Both, "t22", "t22"},
                      // Without fallbackForce no Force stage runs, whatever the flags say.
                      ForceCase{"FlagsWithoutStage", true, true, FallbackForce::None, "t18", "t21"}),
    [](const auto& info) { return std::string(info.param.name); });

// A chance is a percentage, and what the variations leave over goes to the tile's own sprite. Two
// at 50 use up all 100, so "t22" may not appear, while a single 25 leaves about 150 of the 200
// cells. The lower bounds sit well below the expected counts to allow for the spread of the draws.
TEST_F(OmniTerrainMap, VariationsAreDrawnByTheirChances) {
    struct Case {
        std::vector<VelmorLib::Utils::TileVariation> variations;
        std::map<std::string, int> atLeast;  // of 200 lone cells
        std::vector<std::string> never;
    } cases[] = {
        {{{"moss", 100}}, {{"moss", 200}}, {"t22"}},
        {{{"moss", 0}}, {{"t22", 200}}, {"moss"}},
        {{{"moss", 50}, {"cracks", 50}}, {{"moss", 70}, {"cracks", 70}}, {"t22"}},
        {{{"moss", 25}}, {{"moss", 25}, {"t22", 120}}, {}},
    };
    for (const Case& c : cases) {
        // Seeding inside the loop gives each case the same draws on every run, whatever the cases
        // before it used up.
        engine::Rng().Seed(5);
        OmniTerrain terrain = NumberedTerrain();
        terrain.tiles[22].variations = c.variations;
        std::string row;
        // The gaps keep each painted cell without neighbours, so all 200 are tile 22 and only the
        // variation differs. They stand at even x, hence 2 * i when reading them back.
        for (int i = 0; i < 200; ++i) row += "#.";
        TileMap& map = Map(terrain, {row});
        std::map<std::string, int> seen;
        for (int i = 0; i < 200; ++i) ++seen[Shown(map, {2 * i, 0})];
        // Indexing the map adds an entry of 0 for a missing sprite, so a sprite listed here must
        // not also be listed in `never`, which checks that no entry exists.
        for (const auto& [sprite, least] : c.atLeast) EXPECT_GE(seen[sprite], least) << sprite;
        for (const auto& sprite : c.never) EXPECT_EQ(seen.count(sprite), 0u) << sprite;
    }
}

}  // namespace
}  // namespace korvex::test
