/*
 * Checks the backgrounds that follow the camera: the position formula by itself, the two kinds of
 * ParallaxElement, the background quad that sets the camera's zoom, and the tiled sky whose
 * texture stays fixed to the world. The component tests share an order of steps: spawn the camera,
 * set the fields, step one frame so that the components take their starting state, and only then
 * move the camera and step again. The expected numbers depend on the 1280 x 720 test screen.
 */
#include <gtest/gtest.h>

#include "engine/camera/Camera.h"
#include "engine/sprites/SpriteRenderer.h"
#include "race/ReferenceHolder.h"
#include "race/terrain/Parallax.h"
#include "support/EngineFixture.h"

namespace korvex::test {
namespace {

using engine::Vec2;

// On each axis the result is camera + (origin - camera) * factor * direction. With the camera at x
// 10 and the origin at 2, factor 0.5 gives 10 - 4 = 6 and factor 2 gives 10 - 16 = -6. A direction
// of 0 removes the lag on that axis, so y stays at the camera's 4.
TEST(ParallaxPosition, FactorsAndDirectionsMixCameraAndOrigin) {
    struct Case {
        float factor;
        Vec2 direction;
        Vec2 expected;
    } cases[] = {
        {0, {1, 1}, {10, 4}},       // rides with the camera
        {1, {1, 1}, {2, 1}},        // stays where it was
        {0.5f, {1, 1}, {6, 2.5f}},  // halfway
        {0.5f, {1, 0}, {6, 4}},     // follows the camera up and down, lags only sideways
        {2, {1, 1}, {-6, -2}},      // moves against the camera
    };
    for (const Case& c : cases) {
        Vec2 p = ParallaxPosition({10, 4}, {2, 1}, c.direction, c.factor);
        EXPECT_FLOAT_EQ(p.x, c.expected.x) << c.factor;
        EXPECT_FLOAT_EQ(p.y, c.expected.y) << c.factor;
    }
}

class ParallaxTest : public EngineFixture {
protected:
    engine::Camera& CameraAt(Vec2 at) {
        auto& o = Spawn("Main Camera");
        o.transform().SetPosition(at);
        return *o.AddComponent<engine::Camera>();
    }
};

TEST_F(ParallaxTest, ElementsFollowTheCameraAtTheirMoment) {
    auto& camera = CameraAt({0, 0});
    auto& hills = Spawn("Hills");
    hills.transform().SetPosition(engine::Vec3(4, 2, 5));
    auto* game = hills.AddComponent<ParallaxElement>();
    game->factor = 0.5f;
    auto& clouds = Spawn("Clouds");
    clouds.transform().SetPosition(Vec2{0, 6});
    auto* library = clouds.AddComponent<VelmorLib::Parallax::ParallaxElement>();
    library->factor = 0.25f;
    library->direction = {1, 0};
    library->offset = {0, 1};
    library->updateMode = VelmorLib::Parallax::UpdateMode::Fixed;
    // This frame has to come before the camera moves, because it records each element's
    // originalPos, the point from which the later shift is measured.
    engine().StepFrames(1);
    EXPECT_EQ(game->originalPos, (Vec2{4, 2}));
    EXPECT_EQ(library->originalPos, (Vec2{0, 6}));

    camera.transform().SetPosition(Vec2{8, 2});
    engine().StepFrames(1);
    // Hills: 8 + (4 - 8) * 0.5 = 6, and y stays 2 because camera and origin agree there. The z of
    // 5 is reset to 0. Clouds: 8 + (0 - 8) * 0.25 = 6 across, while y follows the camera's 2 plus
    // the offset of 1.
    EXPECT_FLOAT_EQ(hills.transform().position().x, 6);
    EXPECT_FLOAT_EQ(hills.transform().position().y, 2);
    EXPECT_FLOAT_EQ(hills.transform().position().z, 0);
    EXPECT_FLOAT_EQ(clouds.transform().position().x, 6);
    EXPECT_FLOAT_EQ(clouds.transform().position().y, 3);
}

TEST_F(ParallaxTest, BackgroundQuadRegistersAndZoomsForTheScreen) {
    auto& camera = CameraAt({0, 0});
    auto& quad = Spawn("Background", &camera.gameObject());
    auto* renderer = quad.AddComponent<engine::SpriteRenderer>();
    auto* background = quad.AddComponent<BGParallax>();
    engine().StepFrames(1);
    EXPECT_EQ(ReferenceHolder::parallaxController().Get(), background);
    EXPECT_EQ(background->myCam, &camera);
    EXPECT_EQ(renderer->sortingLayer, kBackgroundSortingLayer);
    EXPECT_FLOAT_EQ(camera.orthographicSize, 8);  // 1280 x 720 is wider than 1.77
    // Below an aspect of 1.77 the size grows from 8 so that the view keeps its width, here to
    // about 10.62. The aspect is held at 1.33 or more, so a square screen gets about 10.65 and no
    // further growth.
    EXPECT_FLOAT_EQ(BGParallax::OrthographicSizeFor(4.0f / 3.0f), 1.77f / (4.0f / 3.0f) * 8);
    EXPECT_FLOAT_EQ(BGParallax::OrthographicSizeFor(1.0f), 1.77f / 1.33f * 8);
}

TEST_F(ParallaxTest, TiledBackgroundCoversThreeViewsAndAnchorsItsTextureToTheWorld) {
    auto& camera = CameraAt({0, 0});
    camera.orthographicSize = 5;
    auto& quad = Spawn("Sky", &camera.gameObject());
    quad.SetActive(false);  // as content does: fields first, then the object comes alive
    quad.AddComponent<engine::SpriteRenderer>();
    auto* sky = quad.AddComponent<VelmorLib::UI::TiledBackground>();
    sky->sortingLayer = "Background";
    quad.SetActive(true);
    engine().StepFrames(1);
    const float aspect = 1280.0f / 720.0f;
    // The height is three times the orthographic size of 5, and the width is that height times the
    // screen's aspect.
    EXPECT_FLOAT_EQ(sky->imageScale.x, 15 * aspect);
    EXPECT_FLOAT_EQ(sky->imageScale.y, 15);
    EXPECT_FLOAT_EQ(quad.transform().localScale().y, 15);
    EXPECT_EQ(quad.GetComponent<engine::SpriteRenderer>()->sortingLayer, kBackgroundSortingLayer);

    camera.transform().SetPosition(Vec2{20, 1});
    engine().StepFrames(1);
    // The texture coordinates equal the world positions of the quad's edges: left at 20 minus half
    // the width, bottom at 1 - 7.5 = -6.5. As the quad moves with the camera they shift by the
    // same amount, which keeps the pattern still in the world.
    const float a = 20 - sky->imageScale.x / 2, b = 1 - 7.5f;
    EXPECT_FLOAT_EQ(sky->listUVs[0].x, a);
    EXPECT_FLOAT_EQ(sky->listUVs[0].y, b);
    EXPECT_FLOAT_EQ(sky->listUVs[1].x, a + sky->imageScale.x);
    EXPECT_FLOAT_EQ(sky->listUVs[3].y, b + 15);
}

}  // namespace
}  // namespace korvex::test
