/*
 * Checks the conversion between world and screen, the choice of the main camera and the view it
 * hands to the renderer. The first two run on the plain engine fixture, where the camera falls
 * back to a 1280x720 frame. The last uses the rendered fixture, whose 160x90 frame changes the
 * scale and lets a drawn pixel be read back.
 */
#include "engine/camera/Camera.h"

#include <gtest/gtest.h>

#include "engine/camera/RenderedFixture.h"
#include "support/EngineFixture.h"

namespace {

using engine::Camera;
using engine::Vec2;

constexpr float kTol = 1e-3f;

// `world` and `screen` name the same point, so one row tests both directions.
struct ScreenCase {
    Vec2 cameraAt;
    float size;
    Vec2 world;
    Vec2 screen;
};

class CameraTest : public korvex::test::EngineFixture {
protected:
    Camera& MakeCamera(Vec2 at, float size) {
        auto& object = Spawn("Main Camera");
        object.transform().SetPosition(at);
        auto* camera = object.AddComponent<Camera>();
        camera->orthographicSize = size;
        return *camera;
    }
};

// Screen y grows downwards. At size 5 a unit is 72 pixels, so world (1, 1) lands at 640 + 72 = 712
// and 360 - 72 = 288. At size 2.5 it is 144 pixels.
TEST_F(CameraTest, ConvertsBetweenScreenAndWorld) {
    // No render system: a 1280x720 frame, so pixels per unit are 720 / (2 * size).
    const ScreenCase cases[] = {
        {{0, 0}, 5, {0, 0}, {640, 360}},
        {{0, 0}, 5, {1, 1}, {712, 288}},
        {{0, 0}, 5, {5 * 16.0f / 9.0f, 5}, {1280, 0}},
        {{10, -3}, 2.5f, {10, -3}, {640, 360}},
        {{10, -3}, 2.5f, {11, -2}, {784, 216}},
        {{0, 0}, 10, {-2, 0.5f}, {568, 342}},
    };
    for (const ScreenCase& c : cases) {
        Camera& camera = MakeCamera(c.cameraAt, c.size);
        const Vec2 screen = camera.WorldToScreen(c.world);
        EXPECT_NEAR(screen.x, c.screen.x, kTol) << "world (" << c.world.x << ", " << c.world.y << ")";
        EXPECT_NEAR(screen.y, c.screen.y, kTol) << "world (" << c.world.x << ", " << c.world.y << ")";
        const Vec2 back = camera.ScreenToWorld(c.screen);
        EXPECT_NEAR(back.x, c.world.x, kTol);
        EXPECT_NEAR(back.y, c.world.y, kTol);
        // Removes the camera and steps a frame, so cameras do not pile up from row to row.
        engine::Destroy(&camera.gameObject());
        engine().StepFrames(1);
    }
}

TEST_F(CameraTest, MainIsTheEarliestEnabled) {
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera& first = MakeCamera({0, 0}, 5);
    Camera& second = MakeCamera({3, 0}, 5);
    EXPECT_EQ(Camera::Main(), &first);
    // Disabling gives up the place in the order, and enabling again joins at the back.
    first.SetEnabled(false);
    EXPECT_EQ(Camera::Main(), &second);
    first.SetEnabled(true);
    EXPECT_EQ(Camera::Main(), &second) << "coming back does not take over";
    // No frame is stepped before the check, so the doomed camera must be skipped while it still
    // exists.
    engine::Destroy(&second.gameObject());
    EXPECT_EQ(Camera::Main(), &first) << "one being destroyed is passed over at once";
    engine().StepFrames(3);  // and nothing needs a render system
    EXPECT_EQ(Camera::Main(), &first);
}

// Moves its object during the frame, before any late frame.
class Slide : public engine::Component {
protected:
    void OnFrame() override { transform().SetPosition(transform().position2D() + Vec2{1, 0}); }
};

class CameraRenderTest : public korvex::test::RenderedFixture {};

TEST_F(CameraRenderTest, MainCameraWritesTheViewAfterEverythingMoved) {
    auto& object = Spawn("Main Camera");
    auto* camera = object.AddComponent<Camera>();
    camera->orthographicSize = 3;
    camera->backgroundColor = korvex::test::kBlack;
    // A second enabled camera with another size: a half height of 9 in the view would mean that it
    // had overwritten the main one.
    auto* other = Spawn("Second").AddComponent<Camera>();
    other->orthographicSize = 9;

    object.transform().SetPosition(Vec2{3, -2});
    // Starts at x = 3 and slides by 1 during the frame, so a view written too early would show 3
    // instead of 4.
    object.AddComponent<Slide>();
    engine().StepFrames(1);
    EXPECT_EQ(render().view().centre, (Vec2{4, -2})) << "the move of this very frame is shown";
    EXPECT_EQ(render().view().halfHeight, 3);
    EXPECT_EQ(render().clearColor(), korvex::test::kBlack);
    EXPECT_EQ(Frame().At(5, 5), korvex::test::Px(korvex::test::kBlack));
    // Conversions use the render system's frame: 90 pixels over 6 units.
    const Vec2 px = camera->WorldToScreen({5, -2});
    // 15 pixels per unit: the point is 1 unit right of the centre, so 80 + 15 = 95, and level with
    // it, so 45.
    EXPECT_NEAR(px.x, 95, kTol);
    EXPECT_NEAR(px.y, 45, kTol);
}

}  // namespace
