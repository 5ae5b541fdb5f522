/*
 * Checks how a virtual camera follows a target: damped movement, the jump to a new target and the
 * lead along its velocity. No brain or real camera takes part, so the tests read the virtual
 * camera's own transform. They move the target, step one frame and compare, because the camera
 * catches up during the step.
 */
#include "engine/camera/VirtualCamera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/EngineFixture.h"

namespace {

using engine::Vec2;
using engine::VirtualCamera;

class VirtualCameraTest : public korvex::test::EngineFixture {
protected:
    VirtualCamera& MakeFollowing(engine::GameObject& target) {
        auto* v = Spawn("Virtual").AddComponent<VirtualCamera>();
        v->follow = target.TransformRef();
        return *v;
    }
    static Vec2 At(const VirtualCamera& v) { return v.transform().position2D(); }
};

TEST_F(VirtualCameraTest, DampingFollowsAMovingTargetWithoutOvershoot) {
    for (float damping : {0.2f, 0.5f, 1.5f}) {
        auto& target = Spawn("Target");
        VirtualCamera& cam = MakeFollowing(target);
        // Only x is damped, so the same run also shows that an undamped axis matches its goal in
        // each frame.
        cam.damping = {damping, 0};
        cam.followOffset = {2, 1};
        engine().StepFrames(1);
        EXPECT_EQ(At(cam), (Vec2{2, 1})) << "starts on its target";

        float previous = At(cam).x;
        // Runs right at 6 units/s with a hop, then stands still.
        for (int frame = 0; frame < 60 + 240; ++frame) {
            // 0.1 units per frame at 60 frames a second is 6 units/s, ending at x = 6. The height
            // switches between 1 and 0 every 10 frames.
            if (frame < 60)
                target.transform().SetPosition(Vec2{0.1f * float(frame + 1), frame % 20 < 10 ? 1.0f : 0.0f});
            engine().StepFrames(1);
            const Vec2 goal = target.transform().position2D() + cam.followOffset;
            // The pair of bounds rules out both overshoot and backward movement, with a small
            // allowance for rounding.
            EXPECT_LE(At(cam).x, goal.x + 1e-4f) << "damping " << damping << ", frame " << frame;
            EXPECT_GE(At(cam).x, previous - 1e-4f) << "damping " << damping << ", frame " << frame;
            EXPECT_EQ(At(cam).y, goal.y) << "no damping on y snaps";
            previous = At(cam).x;
            if (frame == 59) {
                EXPECT_GT(goal.x - At(cam).x, 0.05f) << "damping " << damping << " lags";
            }
        }
        // 99% of the gap goes in `damping` seconds; four seconds of rest close it.
        EXPECT_NEAR(At(cam).x, 6 + 2, 1e-3f) << "damping " << damping;
        engine::Destroy(&target);
        engine::Destroy(&cam.gameObject());
        engine().StepFrames(1);
    }
}

TEST_F(VirtualCameraTest, NewTargetIsShownAtOnce) {
    auto& first = Spawn("First");
    auto& second = Spawn("Second");
    second.transform().SetPosition(Vec2{40, 3});
    VirtualCamera& cam = MakeFollowing(first);
    // Long enough that a damped move over 40 units could not finish in the single frame stepped
    // below.
    cam.damping = {2, 2};
    engine().StepFrames(5);
    EXPECT_EQ(At(cam), (Vec2{0, 0}));

    cam.follow = second.TransformRef();
    engine().StepFrames(1);
    EXPECT_EQ(At(cam), (Vec2{40, 3})) << "crossing to a new target is the brain's blend, not a slow pan";

    engine::Destroy(&second);
    engine().StepFrames(3);
    EXPECT_EQ(At(cam), (Vec2{40, 3})) << "a lost target leaves the camera where it was";
}

TEST_F(VirtualCameraTest, LookaheadLeadsAlongTheTargetsVelocity) {
    auto& target = Spawn("Target");
    VirtualCamera& cam = MakeFollowing(target);
    // Damping would add a lag that eats into the lead being measured.
    cam.damping = {0, 0};
    cam.lookahead = 0.5f;
    engine().StepFrames(1);
    // Three seconds of steady motion come before the check, so it measures the settled lead of 3 *
    // 0.5 = 1.5 units and not the start.
    for (int frame = 1; frame <= 180; ++frame) {
        target.transform().SetPosition(Vec2{0.05f * float(frame), 0});  // 3 units/s
        engine().StepFrames(1);
    }
    EXPECT_NEAR(At(cam).x - target.transform().position2D().x, 3 * 0.5f, 0.01f);
    EXPECT_NEAR(At(cam).y, 0, 1e-4f);
}

}  // namespace
