#include <gtest/gtest.h>

#include "engine/render/DrawList.h"
#include "engine/render/RenderTestSupport.h"
#include "engine/render/View.h"
#include "game/race/terrain/TerrainFixture.h"
#include "race/terrain/TileMapRenderer.h"

namespace korvex::test {
namespace {

using TileMapRendererTest = TerrainFixture;

TEST_F(TileMapRendererTest, CellsThatShowATileAreFilledWithTheirColour) {
    VelmorLib::Utils::OmniTerrain terrain = NumberedTerrain();
    terrain.baseColor = kRed;
    terrain.fallbackPriority = VelmorLib::Utils::FallbackPriority::Custom;
    terrain.tiles[0].sprite.clear();
    terrain.tiles[18].sprite.clear();   // the top right cell falls back to nothing
    TileMap& map = Map(terrain, {"##",  //
                                 "#."});
    auto* renderer = map.gameObject().AddComponent<TileMapRenderer>();

    auto backend = Headless(200, 100);
    ASSERT_TRUE(backend);
    // 10 pixels a unit, world (1, 1) at the middle: cell (x, y) covers pixels 90 + 10x .. and
    // 50 - 10y upwards.
    const engine::View view{{1, 1}, 5, {0, 0, 200, 100}};
    engine::DrawList list;
    renderer->Draw(list, view);
    backend->BeginFrame(kWhite);
    list.Flush(*backend, view);
    engine::Image image = backend->ReadPixels();
    EXPECT_EQ(image.At(95, 45), Px(kRed));     // (0, 1)
    EXPECT_EQ(image.At(105, 45), Px(kWhite));  // (1, 1): no tile to show
    EXPECT_EQ(image.At(95, 55), Px(kRed));     // (0, 0)
    EXPECT_EQ(image.At(105, 55), Px(kWhite));  // empty
    EXPECT_EQ(image.At(85, 45), Px(kWhite));
}

}  // namespace
}  // namespace korvex::test
