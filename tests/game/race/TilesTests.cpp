/*
 * Pins down two steps of tile lookup: turning a tile's name into its TileType, and turning a world
 * point into the map cell that holds it. The first is a table of names run through the static
 * Classify. The second builds a small TileMap plus a TilesController that reads it through
 * tilemapFx, then asks GetTileType about chosen points.
 */
#include <gtest/gtest.h>

#include <string>

#include "race/TileMap.h"
#include "race/TilesController.h"
#include "support/CaseName.h"
#include "support/EngineFixture.h"

namespace korvex::test {
namespace {

struct NamedTile {
    const char* name;
    TileType type;
};

class TilesClassify : public ::testing::TestWithParam<NamedTile> {};

TEST_P(TilesClassify, NameSuffixGivesTheKind) {
    EXPECT_EQ(TilesController::Classify(GetParam().name), GetParam().type) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    , TilesClassify,
    ::testing::Values(NamedTile{"metal_xMG", TileType::magnetFloor}, NamedTile{"xMG", TileType::magnetFloor},
                      NamedTile{"brick_xWJ", TileType::wallJump}, NamedTile{"xWJ", TileType::wallJump},
                      // The marker letters count only behind an x.
                      NamedTile{"metal_MG", TileType::neutral}, NamedTile{"brick_yWJ", TileType::neutral},
                      NamedTile{"MG", TileType::neutral}, NamedTile{"xM", TileType::neutral},
                      NamedTile{"grass", TileType::neutral},
                      // Case matters: markers are capitals after a small x.
                      NamedTile{"metal_XMG", TileType::neutral}, NamedTile{"metal_xmg", TileType::unknown},
                      NamedTile{"spike_xAB", TileType::unknown}, NamedTile{"xWM", TileType::unknown},
                      NamedTile{"", TileType::none}),
    [](const auto& info) { return *info.param.name ? std::string(info.param.name) : std::string("NoName"); });

class TilesMapTest : public EngineFixture {
protected:
    // Each cell starts at origin + cell * cellSize: with 0.5 and {10, 4}, cell {2, -3} covers x 11
    // to 11.5 and y 2.5 to 3.
    TilesController& Controller(float cellSize, engine::Vec2 origin) {
        auto& mapObject = Spawn("Tilemap FX");
        mapObject.transform().SetPosition(origin);
        auto* map = mapObject.AddComponent<TileMap>();
        map->cellSize = cellSize;
        map->tiles = {
            {{0, 0}, "metal_xMG"}, {{-1, 0}, "brick_xWJ"}, {{2, -3}, "grass"}, {{3, 1}, "metal_xQQ"}};
        auto* controller = Spawn("Tiles").AddComponent<TilesController>();
        controller->tilemapFx = map->RefTo<TileMap>();
        return *controller;
    }
};

// Point 9.99 gives (9.99 - 10) / 0.5 = -0.02, which must floor to cell -1; truncation would give
// cell 0 and the wrong tile.
TEST_F(TilesMapTest, PointsReadTheCellThatHoldsThem) {
    TilesController& tiles = Controller(0.5f, {10, 4});
    EXPECT_EQ(TilesController::ST().Get(), &tiles);
    struct Case {
        engine::Vec2 point;
        TileType type;
    } cases[] = {
        {{10, 4}, TileType::magnetFloor},          // the cell's lower left corner belongs to it
        {{10.49f, 4.49f}, TileType::magnetFloor},  // and everything short of the next cell
        {{10.5f, 4}, TileType::none},
        {{9.99f, 4.2f}, TileType::wallJump},  // negative cells round down
        {{9.5f, 4}, TileType::wallJump},
        {{9.49f, 4}, TileType::none},
        {{11.2f, 2.6f}, TileType::neutral},
        {{11.5f, 4.5f}, TileType::unknown},
        {{10.2f, 3.99f}, TileType::none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tiles.GetTileType(c.point.x, c.point.y, 0), c.type) << c.point.x << ", " << c.point.y;
}

TEST_F(TilesMapTest, WithoutATileMapEveryPointIsNone) {
    auto* controller = Spawn("Tiles").AddComponent<TilesController>();
    EXPECT_EQ(controller->GetTileType(0, 0, 0), TileType::none);
    engine::Destroy(&controller->gameObject());
    // Destruction takes effect with the frame step, so ST() is checked after it.
    engine().StepFrames(1);
    EXPECT_FALSE(TilesController::ST());
}

TEST_F(TilesMapTest, TilesSetAtRunTimeAreRead) {
    TilesController& tiles = Controller(1, {0, 0});
    tiles.tilemapFx->SetTile({5, 5}, "glass_xWJ");
    // An empty name clears the cell, so its point reads none again.
    tiles.tilemapFx->SetTile({0, 0}, "");
    EXPECT_EQ(tiles.GetTileType(5.5f, 5.5f, 0), TileType::wallJump);
    EXPECT_EQ(tiles.GetTileType(0.5f, 0.5f, 0), TileType::none);
}

}  // namespace
}  // namespace korvex::test
