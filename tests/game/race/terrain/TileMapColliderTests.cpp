#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameRegistration.h"
#include "engine/content/Content.h"
#include "engine/content/SceneManager.h"
#include "engine/physics/Body.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/ChainCollider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/race/terrain/TerrainFixture.h"
#include "race/terrain/TileMapCollider.h"
#include "race/terrain/TileOutline.h"

namespace korvex::test {
namespace {

using engine::Vec2;
using VelmorLib::Utils::OmniTerrain;
using Loop = std::vector<Vec2>;

float SignedArea(const Loop& loop) {
    float area = 0;
    for (size_t i = 0; i < loop.size(); ++i) area += Vec2::Cross(loop[i], loop[(i + 1) % loop.size()]);
    return area / 2;
}

TEST(TileOutline, UnionsBecomeOneLoopPerBoundaryWithCornersOnly) {
    struct Case {
        const char* name;
        std::vector<TileCell> cells;
        std::vector<Loop> loops;
    } cases[] = {
        {"lone cell", {{0, 0}}, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}},
        // A strip of five is one edge along its top: no seams between cells.
        {"strip", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, {{{0, 0}, {5, 0}, {5, 1}, {0, 1}}}},
        {"step", {{0, 0}, {1, 0}, {1, 1}}, {{{0, 0}, {2, 0}, {2, 2}, {1, 2}, {1, 1}, {0, 1}}}},
        // Cells meeting only at a corner stay two loops.
        {"diagonal", {{0, 0}, {1, 1}}, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}}},
        {"ring",
         {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}},
         {{{0, 0}, {3, 0}, {3, 3}, {0, 3}}, {{1, 1}, {1, 2}, {2, 2}, {2, 1}}}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TileOutlines(c.cells, 1), c.loops) << c.name;
        for (const Loop& loop : TileOutlines(c.cells, 1)) EXPECT_NE(SignedArea(loop), 0) << c.name;
    }
    // Solid ground runs counter-clockwise, a hole clockwise; the cell size scales it all.
    auto ring = TileOutlines(cases[4].cells, 0.5f);
    ASSERT_EQ(ring.size(), 2u);
    EXPECT_FLOAT_EQ(SignedArea(ring[0]), 9 * 0.25f);
    EXPECT_FLOAT_EQ(SignedArea(ring[1]), -0.25f);
}

class TileMapColliderTest : public TerrainFixture {
protected:
    std::vector<engine::ChainCollider*> Chains(TileMap& map) {
        std::vector<engine::ChainCollider*> chains;
        map.gameObject().GetComponentsInChildren(chains);
        return chains;
    }
};

TEST_F(TileMapColliderTest, SolidCellsBecomeChainLoopsOnTheScenarioLayer) {
    OmniTerrain terrain = NumberedTerrain();
    TileMap& map = Map(terrain, {"......",  //
                                 "######",  //
                                 "######"});
    map.cellSize = 0.5f;
    map.transform().SetPosition(Vec2{10, 0});
    map.gameObject().SetTag("Magnet");
    map.gameObject().AddComponent<TileMapCollider>();
    engine().StepFrames(1);

    auto chains = Chains(map);
    ASSERT_EQ(chains.size(), 1u);
    EXPECT_EQ(chains[0]->gameObject().layer(), engine::Layers::kScenario);
    EXPECT_EQ(chains[0]->gameObject().tag(), "Magnet");
    EXPECT_EQ(chains[0]->points, (Loop{{0, 0}, {3, 0}, {3, 1}, {0, 1}}));

    auto& world = engine::PhysicsWorld::Current();
    auto hit = world.RayCastFirst({11, 3}, {0, -1}, 5, engine::LayerMask::Layer(engine::Layers::kScenario));
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, 1, 1e-4f);

    // Painting a cell above reshapes the loop at the next step.
    map.SetTile({0, 2}, kTerrainAddress);
    engine().StepFrames(3);
    chains = Chains(map);
    ASSERT_EQ(chains.size(), 1u);
    EXPECT_EQ(chains[0]->points.size(), 6u);
    hit = world.RayCastFirst({10.25f, 3}, {0, -1}, 5, engine::LayerMask::Layer(engine::Layers::kScenario));
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, 1.5f, 1e-4f);
}

TEST_F(TileMapColliderTest, ABodyRollsAcrossTheJoinsOfAStripWithoutCatching) {
    OmniTerrain terrain = NumberedTerrain();
    TileMap& map = Map(terrain, {std::string(40, '#')});
    map.gameObject().AddComponent<TileMapCollider>();
    auto& box = Spawn("Crate");
    box.transform().SetPosition(Vec2{2, 1.26f});
    auto* body = box.AddComponent<engine::Body>();
    auto* collider = box.AddComponent<engine::BoxCollider>();
    collider->SetSize({0.5f, 0.5f});
    collider->SetFriction(0);
    engine().StepFrames(1);
    body->SetVelocity({6, 0});
    float slowest = 6;
    for (int i = 0; i < 120; ++i) {
        engine().StepFrames(1);
        if (box.transform().position().x > 30) break;
        slowest = std::min(slowest, body->velocity().x);
    }
    // Without friction nothing should slow it; a seam between cells would catch its corner.
    EXPECT_GT(box.transform().position().x, 10);
    EXPECT_GT(slowest, 5.5f);
    EXPECT_LT(std::abs(body->velocity().y), 0.5f);
}

TEST_F(TileMapColliderTest, TheTiledCourseBuildsItsGroundBridgeAndCullingGroup) {
    engine::SceneManager scenes(engine());
    auto loaded = scenes.LoadScene("levels/world1/level5.scene.json");
    ASSERT_TRUE(loaded) << loaded.error();
    engine().StepFrames(1);
    engine::GameObject* terrain = engine().activeScene().Find("Terrain");
    ASSERT_NE(terrain, nullptr);
    auto* map = terrain->GetComponent<TileMap>();
    auto* collider = terrain->GetComponent<TileMapCollider>();
    ASSERT_TRUE(map && collider);
    // Flat ground, two steps up and down and a dip: one loop whatever the number of cells.
    auto loops = collider->Loops();
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0].size(), 16u);
    // The surface cell at x = 10 (the map starts at -16) is the middle of a top edge; one below it
    // is inside the ground.
    const auto* surface = map->GetTileData(map->WorldToCell({10.5f, -0.5f}));
    const auto* inside = map->GetTileData(map->WorldToCell({10.5f, -1.5f}));
    ASSERT_TRUE(surface && inside);
    EXPECT_EQ(surface->sprite.rfind("grass/TopCenter", 0), 0u) << surface->sprite;
    EXPECT_EQ(inside->sprite, "grass/MiddleCenter");
    auto hit = engine::PhysicsWorld::Current().RayCastFirst(
        {45, 5}, {0, -1}, 10, engine::LayerMask::Layer(engine::Layers::kScenario));
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, 2, 1e-4f);
    // The bridge over the dip is its band, not the default square of its chain.
    hit = engine::PhysicsWorld::Current().RayCastFirst({75, 5}, {0, -1}, 10,
                                                       engine::LayerMask::Layer(engine::Layers::kScenario));
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, 0.1f, 1e-4f);
    // The boost pad waits, switched off, for the player far behind.
    engine::GameObject* pads = engine().activeScene().Find("Level/Boost Pad Group/Objects");
    ASSERT_NE(pads, nullptr);
    EXPECT_FALSE(pads->activeSelf());
    engine().SetActiveScene(std::make_unique<engine::Scene>("Empty"));
    engine().StepFrames(1);
}

}  // namespace
}  // namespace korvex::test
