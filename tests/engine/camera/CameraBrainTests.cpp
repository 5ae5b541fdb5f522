/*
 * Checks how the brain picks a virtual camera and moves the real one to it. The fixture puts a
 * `Camera` and a `CameraBrain` on one object, and tests add virtual cameras, change their priority
 * or lifetime, step whole frames and read the result back. Changes show up after a step, so each
 * check follows one. Blends last one second, which is 60 frames of 1/60 s.
 */
#include "engine/camera/CameraBrain.h"

#include <gtest/gtest.h>

#include "engine/camera/Camera.h"
#include "engine/camera/RenderedFixture.h"
#include "engine/camera/VirtualCamera.h"

namespace {

using engine::Camera;
using engine::CameraBrain;
using engine::Vec2;
using engine::VirtualCamera;

constexpr float kTol = 1e-3f;

class CameraBrainTest : public korvex::test::RenderedFixture {
protected:
    // The base set-up has to run first, since it adds the render system that the tests read the
    // view from.
    void SetUp() override {
        RenderedFixture::SetUp();
        auto& object = Spawn("Main Camera");
        camera_ = object.AddComponent<Camera>();
        brain_ = object.AddComponent<CameraBrain>();
        brain_->defaultBlend = 1;
    }
    // The reference stays valid only while the spawned object lives.
    VirtualCamera& MakeVirtual(const char* name, Vec2 at, float size, int priority) {
        auto& object = Spawn(name);
        object.transform().SetPosition(at);
        auto* v = object.AddComponent<VirtualCamera>();
        v->orthographicSize = size;
        v->priority = priority;
        return *v;
    }
    Vec2 CameraAt() const { return camera_->transform().position2D(); }

    Camera* camera_ = nullptr;
    CameraBrain* brain_ = nullptr;
};

// The winner is created between the other two, so neither first nor last in creation order could
// explain the choice. With no earlier camera to leave, there is nothing to blend from.
TEST_F(CameraBrainTest, FirstChoiceIsACutToTheHighestPriority) {
    MakeVirtual("Low", {-5, 0}, 4, 10);
    VirtualCamera& high = MakeVirtual("High", {6, 2}, 7, 20);
    MakeVirtual("Middle", {0, 9}, 3, 15);
    engine().StepFrames(1);
    EXPECT_EQ(brain_->ActiveVirtualCamera(), &high);
    EXPECT_FALSE(brain_->IsBlending());
    EXPECT_EQ(CameraAt(), (Vec2{6, 2}));
    EXPECT_EQ(camera_->orthographicSize, 7);
    EXPECT_EQ(render().view().centre, (Vec2{6, 2}))
        << "the brain's move reaches the render view the same frame";
    EXPECT_EQ(render().view().halfHeight, 7);
}

TEST_F(CameraBrainTest, RaisedPriorityBlendsPositionAndSizeEasedInAndOut) {
    VirtualCamera& a = MakeVirtual("A", {0, 0}, 5, 20);
    VirtualCamera& b = MakeVirtual("B", {10, -4}, 9, 10);
    engine().StepFrames(1);
    ASSERT_EQ(brain_->ActiveVirtualCamera(), &a);

    b.priority = 100;
    engine().StepFrames(1);
    EXPECT_EQ(brain_->ActiveVirtualCamera(), &b);
    EXPECT_TRUE(brain_->IsBlending());
    EXPECT_EQ(CameraAt(), (Vec2{0, 0})) << "a blend starts where the view was";

    // Frames of 1/60 s into a 1 s blend, and the smoothstep of that fraction.
    struct Point {
        int frames;
        float eased;
    };
    // Smoothstep is 3t² - 2t³. At 15 frames t is 0.25, giving 0.1875 - 0.03125 = 0.15625, so x is
    // 1.5625, y is -0.625 and the size is 5.625.
    const Point points[] = {{15, 0.15625f}, {30, 0.5f}, {45, 0.84375f}};
    int stepped = 0;
    for (const Point& p : points) {
        // `frames` counts from the start of the blend, so only the difference is stepped.
        engine().StepFrames(p.frames - stepped);
        stepped = p.frames;
        EXPECT_TRUE(brain_->IsBlending());
        EXPECT_NEAR(CameraAt().x, 10 * p.eased, kTol) << p.frames << " frames in";
        EXPECT_NEAR(CameraAt().y, -4 * p.eased, kTol) << p.frames << " frames in";
        EXPECT_NEAR(camera_->orthographicSize, 5 + 4 * p.eased, kTol) << p.frames << " frames in";
    }
    // The end is compared exactly: a finished blend must land on the camera and not merely near
    // it.
    engine().StepFrames(60 - stepped);
    EXPECT_FALSE(brain_->IsBlending());
    EXPECT_EQ(CameraAt(), (Vec2{10, -4}));
    EXPECT_EQ(camera_->orthographicSize, 9);
}

TEST_F(CameraBrainTest, TiesGoToTheOneEnabledOrRaisedLast) {
    VirtualCamera& a = MakeVirtual("A", {0, 0}, 5, 10);
    VirtualCamera& b = MakeVirtual("B", {5, 0}, 5, 10);
    engine().StepFrames(1);
    EXPECT_EQ(brain_->ActiveVirtualCamera(), &b) << "enabled last";

    a.priority = 11;
    engine().StepFrames(1);
    EXPECT_EQ(brain_->ActiveVirtualCamera(), &a);
    // Lowering must not count as a new claim, or the order of the tie would change here.
    a.priority = 10;
    engine().StepFrames(1);
    EXPECT_EQ(brain_->ActiveVirtualCamera(), &a) << "raised last, so it keeps the tie when lowered back";

    // Off and on again with no frame between still has to move `b` to the front of the tie.
    b.SetEnabled(false);
    b.SetEnabled(true);
    engine().StepFrames(1);
    EXPECT_EQ(brain_->ActiveVirtualCamera(), &b) << "enabled again, so newest";
}

TEST_F(CameraBrainTest, DestroyedVirtualCameraDropsOut) {
    VirtualCamera& stays = MakeVirtual("Stays", {-3, 0}, 5, 10);
    VirtualCamera& goes = MakeVirtual("Goes", {3, 0}, 5, 50);
    engine().StepFrames(1);
    ASSERT_EQ(brain_->ActiveVirtualCamera(), &goes);

    // Taken before the destruction, because `goes` must not be used once the frame has run. The
    // ref can still be tested then, and turns false.
    engine::Ref<engine::GameObject> gone = goes.gameObject().RefTo();
    engine::Destroy(&goes.gameObject());
    engine().StepFrames(1);
    EXPECT_FALSE(gone);
    EXPECT_EQ(brain_->ActiveVirtualCamera(), &stays);
    EXPECT_TRUE(brain_->IsBlending()) << "the view moves over from where the lost camera had it";
    // The blend is at its first frame, so the view has not left the lost camera's position.
    EXPECT_EQ(CameraAt(), (Vec2{3, 0}));
    engine().StepFrames(60);
    EXPECT_FALSE(brain_->IsBlending());
    EXPECT_EQ(CameraAt(), (Vec2{-3, 0}));

    engine::Destroy(&stays.gameObject());
    engine().StepFrames(2);
    EXPECT_EQ(brain_->ActiveVirtualCamera(), nullptr);
    EXPECT_EQ(CameraAt(), (Vec2{-3, 0})) << "with none left the view stays put";
}

TEST_F(CameraBrainTest, BlendFollowsTheCameraItLeavesAndFreezesWithTime) {
    // The outgoing camera keeps tracking its moving target, so the blend starts from a live view.
    auto& runner = Spawn("Runner");
    VirtualCamera& chase = MakeVirtual("Chase", {0, 0}, 5, 20);
    chase.follow = runner.TransformRef();
    // Without damping the chase camera sits exactly on the runner, which keeps the expected
    // midpoint simple.
    chase.damping = {0, 0};
    VirtualCamera& fixed = MakeVirtual("Fixed", {0, 10}, 5, 10);
    engine().StepFrames(1);

    fixed.priority = 30;
    engine().StepFrames(1);
    ASSERT_TRUE(brain_->IsBlending());
    for (int i = 0; i < 30; ++i) {
        runner.transform().SetPosition(runner.transform().position2D() + Vec2{1, 0});
        engine().StepFrames(1);
    }
    // Halfway through the blend: halfway between where the runner is now and the fixed camera.
    EXPECT_NEAR(CameraAt().x, 30 * 0.5f, kTol);
    EXPECT_NEAR(CameraAt().y, 5, kTol);

    engine::Time::SetScale(0);
    const Vec2 frozen = CameraAt();
    // Two seconds' worth of frames would finish the blend if it ran on unscaled time.
    engine().StepFrames(120);
    EXPECT_TRUE(brain_->IsBlending());
    EXPECT_EQ(CameraAt(), frozen);
}

}  // namespace
