/*
 * Checks the hook from its angle rules up to a full swing. The first tests ask a single point
 * about its entry sector and exit angle; the later ones put a runner on the ground, feed it fire
 * input and step the physics until the rope attaches, reels in, lets go or fails. A controller is
 * spawned before each test, and points join its list while frames run, so a lookup needs at least
 * one frame after a point is made. Tests that need the runner to hang still pin its body.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/physics/Body.h"
#include "engine/physics/DistanceJoint.h"
#include "game/race/RunnerScene.h"
#include "race/Stickman.h"
#include "race/hook/HookController.h"
#include "race/hook/HookPoint.h"
#include "support/LogCapture.h"

namespace korvex::test {
namespace {

using engine::Vec2;

/// Holds a body still, whatever pushes it: a swing that has stalled.
class Pin : public engine::Component {
protected:
    // Only the velocity is cleared, in each physics step; the position is left alone, so a test
    // can still move a pinned runner through its transform.
    void OnPhysicsStep() override {
        if (auto* body = GetComponent<engine::Body>()) body->SetVelocity({0, 0});
    }
};

class HookTest : public RunnerScene {
protected:
    void SetUp() override {
        RunnerScene::SetUp();
        controller = Spawn("Hooks").AddComponent<HookController>();
    }

    /// A hook ring at `at` with its point; fields are the designer's.
    HookPoint& Point(Vec2 at, Vec2 enterAngle, float exitAngle = 340, Vec2 exitDistance = {2, 5},
                     float enterDistance = 8, bool bothWays = false) {
        engine::GameObject& ring = Spawn("Hook Ring");
        ring.transform().SetPosition(at);
        ring.AddComponent<HookBase>();
        // The point is a child of the ring because it needs a HookBase to belong to; one spawned
        // alone is destroyed in its first frame.
        auto* point = Spawn("Hook Point", &ring).AddComponent<HookPoint>();
        point->enterAngle = enterAngle;
        point->exitAngle = exitAngle;
        point->exitDistance = exitDistance;
        point->enterDistance = enterDistance;
        point->checkBothWays = bothWays;
        // Must come after the fields are set: facingSign, enterAngleRef and enterAngleRange are
        // derived from enterAngle, and tests read them without stepping a frame.
        point->Setup();
        return *point;
    }

    /// Where the runner's rope starts: the hand, 1.2 above the feet.
    static Vec2 Root(const Stickman& r) { return Feet(r) + Vec2(0, 1.2f); }

    HookController* controller = nullptr;
};

// --- entry sector and exit ---------------------------------------------------------------------

struct SectorCase {
    const char* name;
    // Two bounds in degrees. Their order says which way the runner must face; the arc itself is
    // the same for {200, 340} and {340, 200}.
    Vec2 enterAngle;
    Vec2 offset;  // runner minus point
    bool inside;
};

class HookSector : public HookTest, public ::testing::WithParamInterface<SectorCase> {};

TEST_P(HookSector, IsPointInside) {
    const SectorCase& c = GetParam();
    // The reach is 5 here, so the distance cases sit on both sides of it: 5 is still inside, 5.01
    // is not.
    HookPoint& p = Point({10, 10}, c.enterAngle, 340, {2, 5}, 5);
    EXPECT_EQ(p.IsPointInside(Vec2(10, 10) + c.offset), c.inside);
}

// An offset by angle, counterclockwise from the positive x axis: At(270, 3) is 3 units straight
// below and At(180, 3) is 3 to the left.
Vec2 At(float degrees, float distance) {
    return engine::math::Direction(degrees) * distance;
}

// The empty first argument leaves the suite without a prefix. The lambda turns each case name into
// a test name, so the names must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(, HookSector,
                         ::testing::Values(SectorCase{"Below", {200, 340}, At(270, 3), true},
                                           SectorCase{"ExactlyAtTheDistance", {200, 340}, At(270, 5), true},
                                           SectorCase{"BeyondTheDistance", {200, 340}, At(270, 5.01f), false},
                                           // Offsets along the axes give exact angles.
                                           SectorCase{"ArcStartIncluded", {180, 270}, {-3, 0}, true},
                                           SectorCase{"ArcEndExcluded", {180, 270}, {0, -3}, false},
                                           SectorCase{"Above", {200, 340}, At(90, 3), false},
                                           // Swapped bounds: the same arc, for runners facing left.
                                           SectorCase{"SwappedBelow", {340, 200}, At(270, 3), true},
                                           SectorCase{"SwappedAbove", {340, 200}, At(90, 3), false},
                                           // The shorter arc between the bounds, across 0 degrees.
                                           SectorCase{"AcrossZero", {330, 30}, At(0, 3), true},
                                           SectorCase{"AcrossZeroOutside", {330, 30}, At(180, 3), false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HookTest, FacingSignFollowsTheOrderOfTheBounds) {
    EXPECT_EQ(Point({0, 0}, {200, 340}).facingSign, 1);
    EXPECT_EQ(Point({0, 0}, {340, 200}).facingSign, -1);
    HookPoint& p = Point({0, 0}, {340, 200});
    // Swapping the bounds doesn't move the arc: it still starts at 200 and spans 340 - 200 = 140
    // degrees, while facingSign keeps the order.
    EXPECT_FLOAT_EQ(p.enterAngleRef, 200);
    EXPECT_FLOAT_EQ(p.enterAngleRange, 140);
}

struct ExitCase {
    const char* name;
    Vec2 enterAngle;
    float exitAngle;
    float runnerAngle;  // seen from the point
    bool exits;
};

class HookExit : public HookTest, public ::testing::WithParamInterface<ExitCase> {};

// A right-facing point lets go once the runner's angle has passed exitAngle going up, a
// left-facing one going down. Angles wrap: with the exit at 330, a runner at 10 stands at 370, 40
// degrees past it. The point is at the origin, so the offset from At() is also the runner's
// position.
TEST_P(HookExit, ShouldExit) {
    const ExitCase& c = GetParam();
    HookPoint& p = Point({0, 0}, c.enterAngle, c.exitAngle);
    EXPECT_EQ(p.ShouldExit(At(c.runnerAngle, 4)), c.exits);
}

INSTANTIATE_TEST_SUITE_P(, HookExit,
                         ::testing::Values(ExitCase{"RightBeforeExit", {200, 340}, 330, 300, false},
                                           ExitCase{"RightPastExit", {200, 340}, 330, 335, true},
                                           ExitCase{"RightFarPast", {200, 340}, 330, 10, true},
                                           ExitCase{"RightAtEntry", {200, 340}, 330, 220, false},
                                           ExitCase{"LeftBeforeExit", {340, 200}, 210, 250, false},
                                           ExitCase{"LeftPastExit", {340, 200}, 210, 205, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HookTest, RegistryPicksTheFirstRegisteredPointTheRunnerMayThrowAt) {
    HookPoint& first = Point({0, 5}, {200, 340});
    HookPoint& second = Point({1, 5}, {200, 340});
    HookPoint& leftOnly = Point({-1, 5}, {340, 200});
    HookPoint& both = Point({-2, 5}, {340, 200}, 340, {2, 5}, 8, true);
    // One frame lets the points register. All four are near enough to a runner at the origin, so
    // facing and order of registration decide between them.
    Frames(1);
    ASSERT_EQ(controller->hookPoints.size(), 4u);
    EXPECT_EQ(controller->GetHookInRange({0, 0}, 1), &first);
    EXPECT_EQ(controller->GetHookInRange({0, 0}, -1), &leftOnly);
    // Two ways for a point to go: here the whole ring is destroyed and its child goes with it,
    // below only the point. Neither may be found afterwards.
    engine::Destroy(&first.gameObject().parent()->transform().gameObject());
    engine::Destroy(&leftOnly.gameObject());
    Frames(1);
    EXPECT_EQ(controller->GetHookInRange({0, 0}, 1), &second);
    // The second point comes earlier in the list but faces right, so a query for the left passes
    // over it.
    EXPECT_EQ(controller->GetHookInRange({0, 0}, -1), &both);
    // From y = 50 the points at y = 5 are at least 45 away, far beyond their reach of 8.
    EXPECT_EQ(controller->GetHookInRange({0, 50}, 1), nullptr);
}

TEST_F(HookTest, RingLightsWhileARunnerIsInRangeAndHoldsWhileHooked) {
    Ground(-20, 40);
    Stickman& r = Runner({0, 0});
    HookPoint& p = Point({2, 5}, {200, 340}, 340, {2, 6});
    engine::GameObject& ring = *p.gameObject().parent();
    auto* anim = ring.AddComponent<engine::Animator>();
    anim->controller = "anim/hook_ring";
    auto* look = ring.AddComponent<engine::ShapeRenderer>();
    // Starts fully transparent, so an alpha above 0 later on can only come from the ring lighting
    // up.
    look->fillColor.a = 0;
    HookBase* base = ring.GetComponent<HookBase>();
    base->myAnim = anim->RefTo<engine::Animator>();
    base->ring = look->RefTo<engine::ShapeRenderer>();
    r.gameObject().AddComponent<Pin>();
    Frames(2);
    EXPECT_TRUE(anim->GetBool("In Range"));
    EXPECT_EQ(r.hookInRange.Get(), &p);
    EXPECT_GT(look->fillColor.a, 0) << "the ring glows";

    r.FireInput(true);
    ASSERT_LT(FramesUntil([&] { return r.isHooked; }, 20), 20);
    Frames(1);
    EXPECT_TRUE(anim->GetBool("Hooked"));
    EXPECT_FLOAT_EQ(look->fillColor.a, 1);
    r.FireInput(false);
    // Both flags are read without a frame in between: the interrupt itself has to clear them, even
    // though the runner still stands within reach.
    r.HookInterrupt();
    EXPECT_FALSE(anim->GetBool("Hooked"));
    EXPECT_FALSE(anim->GetBool("In Range"));

    // 32 units to the left of the point, so the runner's own reference to it must be dropped too.
    r.transform().SetPosition(Vec2(-30, 0));
    Frames(2);
    EXPECT_EQ(r.hookInRange.Get(), nullptr);
}

TEST_F(HookTest, PointWithoutABaseIsDestroyedBeforeItRegisters) {
    LogCapture log;
    Spawn("Lonely").AddComponent<HookPoint>();
    Frames(1);
    EXPECT_TRUE(controller->hookPoints.empty());
    EXPECT_EQ(engine::FindObjectsOfType<HookPoint>().size(), 0u);
    auto errors = log.Texts(engine::LogLevel::Error);
    EXPECT_NE(std::find(errors.begin(), errors.end(), "Lonely doesn't have a base."), errors.end());
}

// --- throw, attachment and swing through the physics ------------------------------------------

TEST_F(HookTest, GroundedAttachKicksEightByEightAndHoldsTheRopeAtItsLength) {
    Ground(-20, 40);
    Stickman& r = Runner({0, 0});
    HookPoint& p = Point({3, 6}, {200, 340});
    Frames(5);
    // The kick checked below is the one for a runner on the ground, so the frames before this let
    // it land first.
    ASSERT_TRUE(r.isGrounded);
    Vec2 root = Root(r);
    float rope = Vec2::Distance(root, {3, 6});
    r.FireInput(true);
    int frames = FramesUntil([&] { return r.isHooked; }, 20);
    // 80 units per second in 0.02 s frames.
    EXPECT_EQ(frames, static_cast<int>(std::ceil(rope / 1.6f)));
    EXPECT_EQ(p.facingSign, 1);
    EXPECT_NEAR(Velocity(r).x, 8, 0.05);
    EXPECT_NEAR(Velocity(r).y, 8, 0.05);
    EXPECT_EQ(r.jumpCount, 1);
    EXPECT_EQ(r.hookTarget.Get(), &p);
    EXPECT_NEAR(r.myDistanceJoint->distance, rope, 0.02);
    EXPECT_TRUE(r.myDistanceJoint->enabled());
    EXPECT_EQ(Count("hook_grab"), 1);
}

TEST_F(HookTest, RopeAtTheRootAttachesAtOnce) {
    Ground(-20, 40);
    Stickman& r = Runner({0, 0});
    Frames(5);
    // The point sits on the hand: a rope of length 0, held at the shortest length.
    Point(Root(r), {200, 340}, 340, {2, 5});
    Frames(1);
    r.FireInput(true);
    Frames(1);
    EXPECT_TRUE(r.isHooked);
    // The floor is the x of exitDistance, 2 here.
    EXPECT_FLOAT_EQ(r.myDistanceJoint->distance, 2);
    // A rope of length 0 has no direction, and dividing by its length would turn the tip position
    // into NaN.
    EXPECT_TRUE(std::isfinite(r.hookTipPosition.x) && std::isfinite(r.hookTipPosition.y));
}

TEST_F(HookTest, ReelInStopsAtTheShortestLength) {
    Ground(-20, 40);
    Stickman& r = Runner({0, 0});
    Frames(5);
    Vec2 root = Root(r);
    // 6.8 of rope, reeled in above 6.5 and never below it: one 0.2 step from 6.6 would overshoot.
    Point(root + Vec2(0, 6.8f), {200, 340}, 340, {6.5f, 6.5f});
    r.FireInput(true);
    ASSERT_LT(FramesUntil([&] { return r.isHooked; }, 20), 20);
    std::vector<float> lengths;
    // Sampled before each step, so the length at the moment of attachment is included. The cap
    // ends the loop if the rope is never let go.
    while (r.isHooked && lengths.size() < 60) {
        lengths.push_back(r.myDistanceJoint->distance);
        Frames(1);
    }
    ASSERT_GE(lengths.size(), 3u);
    // Read from the back the lengths must ascend, so in time order none is longer than the one
    // before; equal neighbours are allowed.
    EXPECT_TRUE(std::is_sorted(lengths.rbegin(), lengths.rend())) << "the rope never lengthens";
    EXPECT_GE(*std::min_element(lengths.begin(), lengths.end()), 6.5f - 1e-4f);
    EXPECT_NEAR(lengths.back(), 6.5f, 1e-4f);
}

TEST_F(HookTest, StalledSwingLetsGoJustAfterTwoTenths) {
    Ground(-20, 40);
    Stickman& r = Runner({0, 0});
    Frames(5);
    Point(Root(r) + Vec2(0, 5), {200, 340}, 340, {2, 6});
    r.gameObject().AddComponent<Pin>();
    r.FireInput(true);
    ASSERT_LT(FramesUntil([&] { return r.isHooked; }, 20), 20);
    float attached = r.hookTime;
    // Released before the wait, so that no new throw follows when the rope lets go.
    r.FireInput(false);
    // The result isn't checked here because the times below cover it: a rope still held after 60
    // frames of 0.02 s is at 1.2 s and breaks the upper limit.
    FramesUntil([&] { return !r.isHooked; }, 60);
    float released = engine::Time::GameTime();
    EXPECT_GT(released - attached, 0.2f);
    EXPECT_LE(released - attached, 0.2f + 2 * engine::Time::kFixedStep);
    EXPECT_FALSE(r.isHooking);
    EXPECT_FALSE(r.myDistanceJoint->enabled());
    EXPECT_TRUE(r.hookStopped);
}

TEST_F(HookTest, SamePointRefusedForASecondAnotherTakenAtOnce) {
    Ground(-20, 40);
    Stickman& r = Runner({0, 0});
    Frames(5);
    HookPoint& p = Point(Root(r) + Vec2(0, 4), {200, 340}, 340, {2, 6});
    r.gameObject().AddComponent<Pin>();
    r.FireInput(true);
    ASSERT_LT(FramesUntil([&] { return r.isHooked; }, 20), 20);
    float attached = r.hookTime;
    r.HookInterrupt();
    Frames(1);
    EXPECT_FALSE(r.isHooking) << "the point just left is refused";
    // Fire is still held from above, so the throw starts by itself as soon as the point is
    // accepted again.
    FramesUntil([&] { return r.isHooking; }, 80);
    // The second counts from the attachment, not from the release: hookTime was read when the rope
    // took hold.
    EXPECT_GT(engine::Time::GameTime() - attached, 1.0f);
    EXPECT_EQ(r.hookTarget.Get(), &p);

    r.HookInterrupt();
    HookPoint& other = Point(Root(r) + Vec2(0.5f, 4), {200, 340}, 340, {2, 6});
    // With the old point gone the target can only be the new one, and two frames are far too short
    // for the one-second wait to have run out.
    engine::Destroy(&p.gameObject());
    Frames(2);
    EXPECT_TRUE(r.isHooking);
    EXPECT_EQ(r.hookTarget.Get(), &other);
}

TEST_F(HookTest, ThrowAtADestroyedPointFails) {
    Ground(-20, 40);
    Stickman& r = Runner({0, 0});
    Frames(5);
    HookPoint& p = Point(Root(r) + Vec2(3, 5), {200, 340});
    r.FireInput(true);
    // The rope needs about 5.8 / 1.6, so 4 frames, to arrive. After one frame the throw is still
    // in flight, which is when the point has to vanish.
    Frames(1);
    ASSERT_TRUE(r.isHooking);
    ASSERT_FALSE(r.isHooked);
    // Released first, so that the button can't start another throw or puff and the count below
    // stays with this one failure.
    r.FireInput(false);
    engine::Destroy(&p.gameObject());
    Frames(2);
    EXPECT_FALSE(r.isHooking);
    EXPECT_FALSE(r.isHooked);
    EXPECT_EQ(Count("hook_fail"), 1);
}

struct FailCase {
    const char* name;
    bool onWall;
    bool onZipLine;
    int puffs;
};

class HookFail : public HookTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(HookFail, HeldButtonWithNoPointShowsAPuffAtMostEveryThreeTenths) {
    const FailCase& c = GetParam();
    Ground(-20, 40);
    Stickman& r = Runner({0, 0});
    // Past the first 0.3 s of the race, so the first press may puff.
    Frames(20);
    r.FireInput(true);
    // 0.5 s held: puffs at 0 and 0.32 (frames are 0.02 s), unless on a wall or a zip line.
    for (int i = 0; i < 25; ++i) {
        // Set again before each frame, since the runner's own update may overwrite them.
        r.isWall = c.onWall;
        r.isTyro = c.onZipLine;
        Frames(1);
    }
    // 25 frames last 0.5 s, and after puffs at 0 and 0.32 the next would be due only at 0.64, so
    // the count on the ground is 2.
    EXPECT_EQ(Count("hook_fail"), c.puffs);
    EXPECT_FALSE(r.isHooking);
}

INSTANTIATE_TEST_SUITE_P(, HookFail,
                         ::testing::Values(FailCase{"Ground", false, false, 2},
                                           FailCase{"Wall", true, false, 0},
                                           FailCase{"ZipLine", false, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HookTest, FailedThrowPuffHidesItselfWhenItsAnimationEnds) {
    Ground(-20, 40);
    Stickman& r = Runner({0, 0});
    Frames(20);
    ASSERT_TRUE(r.failHookParent);
    engine::GameObject& puff = r.failHookParent->gameObject();
    EXPECT_FALSE(puff.activeSelf());
    r.FireInput(true);
    Frames(1);
    // Released after one frame, so that a second puff can't restart the animation being timed.
    r.FireInput(false);
    EXPECT_TRUE(puff.activeSelf());
    EXPECT_TRUE(r.failHookParent->IsInState("FailHook"));
    FramesUntil([&] { return !puff.activeSelf(); }, 60);
    EXPECT_FALSE(puff.activeSelf());
    // 0.35 s is 17.5 frames of 0.02 s, so the end can't fall exactly on a frame; hence the
    // tolerance of two steps.
    EXPECT_NEAR(engine::Time::GameTime() - r.failTimer, 0.35f, 2 * engine::Time::kFixedStep);
}

TEST_F(HookTest, JumpLetsGoOfTheRopeAndLeavesTwoJumps) {
    Ground(-20, 40);
    Stickman& r = Runner({0, 0});
    Frames(5);
    Point(Root(r) + Vec2(2, 5), {200, 340}, 340, {2, 6});
    r.FireInput(true);
    ASSERT_LT(FramesUntil([&] { return r.isHooked; }, 20), 20);
    // Fire is let go before the jump, so that the runner can't throw a new rope once the jump has
    // freed it.
    r.FireInput(false);
    Frames(12);
    Press(r);
    EXPECT_FALSE(r.isHooked);
    EXPECT_FALSE(r.isHooking);
    EXPECT_EQ(r.jumpCount, 1) << "the release reset the count; the jump took one";
}

}  // namespace
}  // namespace korvex::test
