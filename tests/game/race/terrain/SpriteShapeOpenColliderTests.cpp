#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GameRegistration.h"
#include "engine/content/Content.h"
#include "engine/physics/ChainCollider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/sprites/SpriteShape.h"
#include "game/race/terrain/TerrainFixture.h"
#include "race/terrain/SpriteShapeOpenCollider.h"

namespace korvex::test {
namespace {

using engine::Vec2;
using Points = std::vector<Vec2>;

void ExpectNear(const Points& actual, const Points& expected, const char* name) {
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-4f) << name << " vertex " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-4f) << name << " vertex " << i;
    }
}

TEST(OpenPathBand, VerticesFollowThePath) {
    struct Case {
        const char* name;
        Points path;
        float d, e;
        Points band;
    } cases[] = {
        {"segment with extents",
         {{0, 0}, {2, 0}},
         0.1f,
         0.5f,
         {{-0.5f, 0.1f}, {2.5f, 0.1f}, {2.5f, -0.1f}, {-0.5f, -0.1f}}},
        // Right along the ground, then straight up a wall: the wall side is vertical, which a
        // slope form cannot hold.
        {"up a wall",
         {{0, 0}, {2, 0}, {2, 2}},
         0.1f,
         0,
         {{0, 0.1f}, {1.9f, 0.1f}, {1.9f, 2}, {2.1f, 2}, {2.1f, -0.1f}, {0, -0.1f}}},
        {"vertical only", {{0, 0}, {0, -3}}, 0.25f, 0, {{0.25f, 0}, {0.25f, -3}, {-0.25f, -3}, {-0.25f, 0}}},
        // Straight on through a middle point: parallel sides add nothing.
        {"straight through",
         {{0, 0}, {1, 0}, {3, 0}},
         0.1f,
         0,
         {{0, 0.1f}, {3, 0.1f}, {3, -0.1f}, {0, -0.1f}}},
        // An exact turn back has parallel sides too.
        {"turn back", {{0, 0}, {2, 0}, {1, 0}}, 0.1f, 0, {{0, 0.1f}, {1, -0.1f}, {1, 0.1f}, {0, -0.1f}}},
        // 45 degrees up: the sides meet d * tan(22.5) before and after the corner.
        {"bend",
         {{0, 0}, {1, 0}, {2, 1}},
         0.1f,
         0,
         {{0, 0.1f},
          {1 - 0.1f * std::tan(22.5f * engine::math::kDegToRad), 0.1f},
          {2 - 0.1f / std::sqrt(2.0f), 1 + 0.1f / std::sqrt(2.0f)},
          {2 + 0.1f / std::sqrt(2.0f), 1 - 0.1f / std::sqrt(2.0f)},
          {1 + 0.1f * std::tan(22.5f * engine::math::kDegToRad), -0.1f},
          {0, -0.1f}}},
        {"repeated points",
         {{0, 0}, {0, 0}, {2, 0}, {2, 0}},
         0.1f,
         0,
         {{0, 0.1f}, {2, 0.1f}, {2, -0.1f}, {0, -0.1f}}},
        {"one point", {{1, 1}}, 0.1f, 0, {}},
        {"no points", {}, 0.1f, 0, {}},
    };
    for (const Case& c : cases) ExpectNear(OpenPathBand(c.path, c.d, c.e), c.band, c.name);
}

TEST(OpenPathBand, AHairpinsSpikeIsCapped) {
    // Nearly straight back: the crossing of the outer sides lies far past the turn.
    Points path{{0, 0}, {10, 0}, {0, 0.2f}};
    Points band = OpenPathBand(path, 0.1f, 0);
    ASSERT_EQ(band.size(), 6u);
    EXPECT_LE(Vec2::Distance(band[1], {10, 0}), SpriteShapeOpenCollider::kMiterLimit * 0.1f + 1e-4f);
    EXPECT_LE(Vec2::Distance(band[4], {10, 0}), SpriteShapeOpenCollider::kMiterLimit * 0.1f + 1e-4f);
}

using SpriteShapeOpenColliderTest = TerrainFixture;

TEST_F(SpriteShapeOpenColliderTest, TheBandIsSolidAndFollowsTheShape) {
    auto& ledge = Spawn("Ledge");
    ledge.SetLayer(engine::Layers::kScenario);
    ledge.transform().SetPosition(Vec2{5, 0});
    auto* shape = ledge.AddComponent<engine::SpriteShape>();
    shape->spline.points = {{{0, 0}, {}, {}}, {{4, 0}, {}, {}}, {{4, 3}, {}, {}}};
    auto* chain = ledge.AddComponent<engine::ChainCollider>();
    auto* band = ledge.AddComponent<SpriteShapeOpenCollider>();
    band->polygonDistance = 0.2f;
    band->offset = {0, 1};
    engine().StepFrames(1);

    auto& world = engine::PhysicsWorld::Current();
    const uint32_t scenario = engine::LayerMask::Layer(engine::Layers::kScenario);
    auto top = world.RayCastFirst({7, 5}, {0, -1}, 10, scenario);
    ASSERT_TRUE(top);
    EXPECT_NEAR(top->point.y, 1.2f, 1e-3f);
    // Solid inside: a point in the band is inside the chain loop.
    EXPECT_EQ(world.OverlapPoint({7, 1}, scenario), chain);
    EXPECT_EQ(world.OverlapPoint({7, 2}, scenario), nullptr);
    auto wall = world.RayCastFirst({7, 3}, {1, 0}, 5, scenario);
    ASSERT_TRUE(wall);
    EXPECT_NEAR(wall->point.x, 8.8f, 1e-3f);

    // Moving a point moves the band; switched off, it stays as it was.
    shape->spline.points[2].position = {4, 6};
    engine().StepFrames(1);
    EXPECT_EQ(world.OverlapPoint({9, 6}, scenario), chain);
    band->updateCollider = false;
    shape->spline.points[1].position = {4, -5};
    engine().StepFrames(1);
    EXPECT_EQ(world.OverlapPoint({7, 1}, scenario), chain);
}

}  // namespace
}  // namespace korvex::test
