/*
 * Hangs, welds, slides and reels small balls on joints and checks how far they can move while
 * joined and after release. Apart from the first and last tests, which use a joint as it is
 * created, the usual pattern is to disable the joint, set its fields and enable it again so that
 * it is built from them. Tests then step frames and measure distances from an anchor or along an
 * axis. Physics runs at 50 steps a second against 60 frames, so 30 frames are 25 steps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Body.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CircleCollider.h"
#include "engine/physics/DistanceJoint.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/PhysicsTestSupport.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/SliderJoint.h"
#include "support/LogCapture.h"

namespace {

using namespace engine;
using korvex::test::PhysicsDriver;
using korvex::test::Spawn;

// A dynamic unit ball: falls unless a joint holds it.
Body& Ball(GameObject& o) {
    auto* body = o.AddComponent<Body>();
    o.AddComponent<CircleCollider>()->SetRadius(0.25f);
    return *body;
}

using PhysicsJointTest = korvex::test::PhysicsFixture;

TEST_F(PhysicsJointTest, FixedJointHoldsTheBodyWhereItWasAndLetsGoWhenDisabled) {
    GameObject& o = Spawn("Grip", {2, 3});
    Ball(o);
    auto* grip = o.AddComponent<FixedJoint>();
    EXPECT_TRUE(grip->IsConnected());
    // No connected body was given, so the grip holds to the world, and the anchor was taken from
    // where the ball stood.
    EXPECT_EQ(grip->connectedAnchor, Vec2(2, 3));
    engine.StepFrames(120);
    EXPECT_NEAR(o.transform().position().x, 2, 0.01f);
    EXPECT_NEAR(o.transform().position().y, 3, 0.01f);
    EXPECT_NEAR(o.transform().rotation(), 0, 0.1f);
    grip->SetEnabled(false);
    engine.StepFrames(30);
    // Half a second of free fall is over a unit, so 2.5 is passed clearly.
    EXPECT_LT(o.transform().position().y, 2.5f);
}

TEST_F(PhysicsJointTest, FixedJointWeldsTwoBodies) {
    GameObject& a = Spawn("A", {0, 5});
    Body& bodyA = Ball(a);
    GameObject& b = Spawn("B", {1, 5});
    Ball(b);
    auto* weld = b.AddComponent<FixedJoint>();
    weld->connectedBody = bodyA.RefTo<Body>();
    // The joint was first made without a partner. Switching it off and on rebuilds it with the
    // connected body just assigned.
    weld->SetEnabled(false);
    weld->SetEnabled(true);
    // A alone is pushed, so B keeps its distance only if the weld carries it along. The distance
    // is measured because the pair may turn.
    bodyA.SetVelocity({3, 0});
    engine.StepFrames(60);
    Vec2 d = b.transform().position2D() - a.transform().position2D();
    EXPECT_NEAR(d.Length(), 1, 0.01f);
    // Nothing ties the pair to the world, so both must still fall.
    EXPECT_LT(a.transform().position().y, 4);
}

TEST_F(PhysicsJointTest, SliderMovesOnlyAlongItsAxisAndReleasesWhenDisabled) {
    GameObject& rider = Spawn("Rider", {0, 5});
    Body& body = Ball(rider);
    auto* slider = rider.AddComponent<SliderJoint>();
    slider->SetEnabled(false);
    slider->angle = -20;  // a zip line going down to the right
    slider->autoConfigureConnectedAnchor = false;
    slider->anchor = {0, 1};
    // The anchor is one unit above the ball at {0, 5}, which is {0, 6} in the world. Both anchors
    // coincide, so the joint starts without a jerk.
    slider->connectedAnchor = {0, 6};
    slider->SetEnabled(true);
    Vec2 axis = math::Direction(-20);
    // Swapping the axis components and negating one gives the direction at right angles to it.
    body.AddForce(Vec2(-axis.y, axis.x) * 10, ForceMode::Impulse);  // pushed off the line: holds
    body.AddForce(axis * 5, ForceMode::Impulse);
    engine.StepFrames(60);
    Vec2 moved = rider.transform().position2D() - Vec2(0, 5);
    EXPECT_GT(Vec2::Dot(moved, axis), 1);
    // The cross product with the unit axis is the distance off the line, and the dot product the
    // distance along it.
    EXPECT_NEAR(Vec2::Cross(axis, moved), 0, 0.01f);
    EXPECT_NEAR(slider->translation(), Vec2::Dot(moved, axis), 0.01f);

    slider->SetEnabled(false);
    Vec2 released = rider.transform().position2D();
    engine.StepFrames(30);
    Vec2 after = rider.transform().position2D() - released;
    EXPECT_GT(std::fabs(Vec2::Cross(axis, after)), 0.5f) << "off the axis once free";
}

TEST_F(PhysicsJointTest, SliderMotorAndLimitsApply) {
    GameObject& cart = Spawn("Cart", {0, 0});
    Body& body = Ball(cart);
    // Without gravity the motor is the sole drive, so its speed gives the position: 2 * 0.5 s = 1.
    body.gravityScale = 0;
    auto* slider = cart.AddComponent<SliderJoint>();
    slider->SetEnabled(false);
    slider->useMotor = true;
    slider->motorSpeed = 2;
    slider->useLimits = true;
    slider->lowerTranslation = -1;
    slider->upperTranslation = 1.5f;
    slider->SetEnabled(true);
    engine.StepFrames(30);  // 25 steps, 0.5 s
    EXPECT_NEAR(cart.transform().position().x, 1, 0.05f);
    // Another second would carry the cart to 3, but the upper limit holds it at 1.5.
    engine.StepFrames(60);
    EXPECT_NEAR(cart.transform().position().x, 1.5f, 0.02f);
    slider->motorSpeed = -2;  // written directly: reaches the joint next step
    // Two seconds at -2 could cover 4 units; the cart needs 2.5 to reach the lower limit and stops
    // there.
    engine.StepFrames(120);
    EXPECT_NEAR(cart.transform().position().x, -1, 0.02f);
}

TEST_F(PhysicsJointTest, RopeKeepsItsMaximumButAllowsSlack) {
    GameObject& o = Spawn("Hooked", {0, 4});
    Ball(o);
    auto* rope = o.AddComponent<DistanceJoint>();
    rope->SetEnabled(false);
    rope->autoConfigureConnectedAnchor = false;
    rope->connectedAnchor = {0, 5};
    rope->autoConfigureDistance = false;
    rope->distance = 3;
    rope->maxDistanceOnly = true;
    rope->SetEnabled(true);
    // A quarter second of falling adds about 0.3 to the starting distance of 1, so the rope is
    // still slack, well short of 3.
    engine.StepFrames(15);
    float slack = Vec2::Distance(o.transform().position2D(), {0, 5});
    EXPECT_GT(slack, 1.1f);
    EXPECT_LT(slack, 2.9f);
    float longest = 0;
    for (int i = 0; i < 120; ++i) {
        engine.StepFrames(1);
        // Looking after each frame catches a brief overshoot when the rope pulls tight, which a
        // single look at the end would miss.
        longest = std::max(longest, Vec2::Distance(o.transform().position2D(), {0, 5}));
    }
    EXPECT_NEAR(longest, 3, 0.02f);
    EXPECT_NEAR(rope->currentDistance(), 3, 0.02f);
}

TEST_F(PhysicsJointTest, RigidDistanceHoldsBothWays) {
    GameObject& o = Spawn("Rod", {0, 4});
    Ball(o);
    auto* rod = o.AddComponent<DistanceJoint>();
    rod->SetEnabled(false);
    rod->autoConfigureConnectedAnchor = false;
    rod->connectedAnchor = {0, 5};
    rod->SetEnabled(true);
    // The distance was left to be measured on enabling: from {0, 4} to the anchor at {0, 5} is 1.
    EXPECT_NEAR(rod->distance, 1, 1e-5f);
    engine.StepFrames(60);
    EXPECT_NEAR(Vec2::Distance(o.transform().position2D(), {0, 5}), 1, 0.01f);
    o.GetComponent<Body>()->SetVelocity({0, 5});  // pushed toward the anchor: the rod does not give
    // Unhindered, the ball would come about 0.17 closer in two frames, far more than the 0.02
    // allowed.
    engine.StepFrames(2);
    EXPECT_NEAR(Vec2::Distance(o.transform().position2D(), {0, 5}), 1, 0.02f);
}

TEST_F(PhysicsJointTest, DistanceWrittenEveryStepReelsTheRopeIn) {
    GameObject& o = Spawn("Hooked", {0, 2});
    Ball(o);
    auto* rope = o.AddComponent<DistanceJoint>();
    rope->SetEnabled(false);
    rope->autoConfigureConnectedAnchor = false;
    rope->connectedAnchor = {0, 5};
    rope->maxDistanceOnly = true;
    rope->SetEnabled(true);
    ASSERT_NEAR(rope->distance, 3, 1e-5f);
    // Runs with the physics steps, not the frames. The floor of 1 is not reached in this test.
    o.AddComponent<PhysicsDriver>()->step = [rope] {
        rope->distance = std::max(rope->distance - 0.02f, 1.0f);
    };
    engine.StepFrames(60);  // 50 steps: 3 - 1 = 2
    EXPECT_NEAR(Vec2::Distance(o.transform().position2D(), {0, 5}), 2, 0.03f);
}

TEST_F(PhysicsJointTest, JointWaitsForItsBodies) {
    GameObject& o = Spawn("Late", {0, 3});
    // Has to exist before the joint is added, because the warning is given at that moment.
    korvex::test::LogCapture log;
    auto* grip = o.AddComponent<FixedJoint>();
    EXPECT_FALSE(grip->IsConnected());
    ASSERT_EQ(log.Texts(LogLevel::Warning).size(), 1u);
    EXPECT_NE(log.Texts(LogLevel::Warning)[0].find("\"Late\" has no Body"), std::string::npos);
    Ball(o);
    // Adding the body connects the waiting joint at once, before any frame is stepped.
    EXPECT_TRUE(grip->IsConnected());
    o.GetComponent<Body>()->SetEnabled(false);
    EXPECT_FALSE(grip->IsConnected());
    // The joint dropped out with its body and must come back by itself; nothing here touches the
    // joint again.
    o.GetComponent<Body>()->SetEnabled(true);
    engine.StepFrames(2);
    EXPECT_TRUE(grip->IsConnected());
    engine.StepFrames(30);
    // Shows that the restored joint really holds: in the half second just stepped a free ball
    // would have dropped by more than a unit.
    EXPECT_NEAR(o.transform().position().y, 3, 0.01f);
}

}  // namespace
