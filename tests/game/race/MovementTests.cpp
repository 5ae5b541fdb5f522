/*
 * Checks the runner's movement rules one at a time in small scenes built from boxes and trigger
 * areas. A test lays the ground, places a runner, lets it settle, then sets an input and steps
 * frames until the state it wants appears. Inputs hold until they are set again, so a single
 * MovementInput call drives a whole run. Sound counts pile up within a test and serve as a second
 * witness that an action happened exactly once. Variants of a rule are rows of a parameter table
 * that carry their own expected results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/particles/TrailRenderer.h"
#include "engine/physics/CapsuleCollider.h"
#include "game/race/RunnerScene.h"
#include "race/Game.h"
#include "race/TileMap.h"
#include "race/TilesController.h"
#include "support/CaseName.h"

namespace korvex::test {
namespace {

using engine::Vec2;

/// Origin of a runner standing on ground whose top is y = 0: the capsule reaches 0.1 below it.
constexpr float kStand = 0.1f;
// State changes only on a step, so a measured time can overshoot its rule by up to one step. The
// upper bounds below allow one and a half, the lower ones only rounding error.
constexpr float kStep = engine::Time::kFixedStep;

class MovementTest : public RunnerScene {
protected:
    /// A runner on flat ground, settled and past the first 0.3 s in which probes and jumps wait.
    Stickman& Standing(float x = 0, float groundTo = 40) {
        Ground(-40, groundTo);
        Stickman& r = Runner({x, kStand});
        // At 0.02 s a frame this is 0.4 s, which clears the 0.3 s wait.
        Frames(20);
        return r;
    }
    // The clock behind the runner's own time stamps, such as timeJump and timeGripOff, so the two
    // can be subtracted.
    static float Now() { return engine::Time::GameTime(); }
    bool InState(const Stickman& r, const char* state, int layer = 0) const {
        return r.myAnim->IsInState(state, layer);
    }
};

// --- jumps -----------------------------------------------------------------------------------

TEST_F(MovementTest, GroundJumpClimbsAboutThreeAndAHalfAndTheDoubleJumpAsMuchAgain) {
    Stickman& r = Standing();
    ASSERT_TRUE(r.isGrounded);
    // Forgets whatever was played while the runner settled; otherwise the landing count at the end
    // could not be held to exactly one.
    sounds.clear();
    float y0 = Feet(r).y;
    Press(r);
    EXPECT_TRUE(r.Jumped());
    EXPECT_EQ(r.jumpCount, 1);
    EXPECT_NEAR(Velocity(r).y, 14.2f, 0.01f);
    EXPECT_TRUE(InState(r, "Jump"));
    EXPECT_EQ(Count("jump"), 1);
    float apex = y0;
    // The condition doubles as a recorder: it runs after each frame, keeps the greatest height and
    // stops once the runner no longer rises.
    FramesUntil([&] {
        apex = std::max(apex, Feet(r).y);
        return Velocity(r).y <= 0;
    });
    EXPECT_GT(apex - y0, 3.0f);
    EXPECT_LT(apex - y0, 4.0f);

    // Pressed at the top of the first jump, where the two climbs add up in full. That is why the
    // second apex is also measured from y0 and lies between 6 and 7.5.
    Press(r);
    EXPECT_TRUE(r.Jumped());
    EXPECT_EQ(r.jumpCount, 2);
    EXPECT_EQ(Count("jump2"), 1);
    EXPECT_TRUE(InState(r, "Jump 2"));
    float apex2 = apex;
    FramesUntil([&] {
        apex2 = std::max(apex2, Feet(r).y);
        return Velocity(r).y <= 0;
    });
    EXPECT_GT(apex2 - y0, 6.0f);
    EXPECT_LT(apex2 - y0, 7.5f);

    // Both spent: a third press in the air does nothing.
    Press(r);
    EXPECT_FALSE(r.Jumped());
    EXPECT_LT(Velocity(r).y, 0);
    EXPECT_EQ(r.jumpCount, 2);
    FramesUntil([&] { return r.isGrounded; });
    // Landing is what gives both jumps back.
    EXPECT_EQ(r.jumpCount, 0);
    EXPECT_EQ(Count("landing"), 1);
    EXPECT_FALSE(r.isJumping);
}

TEST_F(MovementTest, JumpsAreAtLeastTwoTenthsApart) {
    Stickman& r = Standing();
    Press(r);
    ASSERT_TRUE(r.Jumped());
    float first = r.timeJump;
    r.JumpInput(true);  // held down: asks again every frame
    // The wait ends on the frame of the second jump, whose time has by then replaced the first in
    // timeJump. That is why `first` is copied beforehand.
    FramesUntil([&] { return r.jumpCount == 2; }, 50);
    r.JumpInput(false);
    EXPECT_EQ(r.jumpCount, 2);
    EXPECT_GT(r.timeJump - first, 0.2f - 1e-4f);
    // With steps of 0.02 s the gap has to lie between 0.2 and 0.23 s.
    EXPECT_LT(r.timeJump - first, 0.2f + 1.5f * kStep);
}

TEST_F(MovementTest, RunningOffAnEdgeLeavesOneJump) {
    // The ground ends at x = 3, a short run from the start.
    Stickman& r = Standing(0, 3);
    r.MovementInput(1);
    FramesUntil([&] { return !r.isGrounded; });
    ASSERT_FALSE(r.isGrounded);
    EXPECT_FALSE(r.isJumping);
    EXPECT_TRUE(InState(r, "Fall"));
    // Leaving the ground without a jump does not touch the count; the first press in the air takes
    // it from 0 straight to 2.
    EXPECT_EQ(r.jumpCount, 0);
    Press(r);
    EXPECT_TRUE(r.Jumped()) << "the one air jump";
    EXPECT_EQ(r.jumpCount, 2) << "the ground jump counts as spent";
    EXPECT_EQ(Count("jump2"), 1);
    // 0.3 s is more than the least gap between jumps, so the refusal that follows comes from the
    // count and not from the timing.
    Frames(15);
    Press(r);
    EXPECT_FALSE(r.Jumped());
}

struct LedgeCase {
    bool ledge;
    bool jumps;
};

class MovementLedge : public MovementTest, public ::testing::WithParamInterface<LedgeCase> {};

// A ledge in reach in front of the head gives one more jump when both are spent.
TEST_P(MovementLedge, LedgeInReachAllowsAThirdJump) {
    Ground(-40, 40);
    if (GetParam().ledge) Box("Ledge", {3, 3.65f}, {4, 7.3f});  // side at x = 1, top at y = 7.3
    // Starts a quarter unit from the ledge's side and pushes towards it, so the side stays in
    // front of the runner all the way up.
    Stickman& r = Runner({0.75f, kStand});
    Frames(20);
    r.MovementInput(1);
    Press(r);
    FramesUntil([&] { return Velocity(r).y <= 0; });
    Press(r);
    ASSERT_EQ(r.jumpCount, 2);
    ASSERT_TRUE(r.Jumped());
    float doubleJump = r.timeJump;
    // The 0.2 s must pass in both cases, or the spacing rule would refuse the press whether or not
    // a ledge is there. With a ledge the wait goes on until the runner has noticed it.
    FramesUntil([&] { return Now() > doubleJump + 0.2f && (r.canGripJump || !GetParam().ledge); }, 30);
    EXPECT_EQ(r.canGripJump, GetParam().ledge);
    Press(r);
    EXPECT_EQ(r.Jumped(), GetParam().jumps);
    EXPECT_EQ(r.jumpCount, GetParam().jumps ? 3 : 2);
}

INSTANTIATE_TEST_SUITE_P(, MovementLedge, ::testing::Values(LedgeCase{true, true}, LedgeCase{false, false}),
                         [](const auto& info) {
                             return std::string(info.param.ledge ? "LedgeInReach" : "NoLedge");
                         });

// Two runners on the same spot (runners pass through each other) play the same script, the second
// `kLag` frames later, so the second lands exactly kLag frames after the first; its press can then
// be placed any number of frames before its landing.
struct BufferCase {
    int framesBeforeLanding;
    bool jumps;
};

class MovementBuffer : public MovementTest, public ::testing::WithParamInterface<BufferCase> {};

// The first runner serves as a forecast. Its landing frame tells when the second will land, which
// a single runner could not know before it happens. The lag must exceed the largest
// framesBeforeLanding, or the press would fall in the past.
TEST_P(MovementBuffer, JumpPressedBeforeLandingWaitsTwoTenths) {
    constexpr int kLag = 60;
    Ground(-40, 40);
    Stickman& a = Runner({0, kStand});
    Stickman& b = Runner({0, kStand});
    // The second runner gets the same presses at frames 80 and 100.
    const std::set<int> script = {20, 40};  // ground jump, then the double jump near its top
    int landing = -1, pressB = -1, bLanding = -1, bJump = -1;
    // Runs 30 frames past the second landing, so a jump that comes too late is caught as well.
    for (int frame = 0; frame < 400 && (bLanding < 0 || frame < bLanding + 30); ++frame) {
        // Reads off the jumps already made, so that the check at the end of the loop reports only
        // one caused by the late press.
        if (frame == pressB) b.Jumped();
        a.JumpInput(script.count(frame) > 0);
        b.JumpInput(script.count(frame - kLag) > 0 || frame == pressB);
        bool aWasGrounded = a.isGrounded;
        bool bWasGrounded = b.isGrounded;
        Frames(1);
        // Frames up to 40 are skipped, so contacts before the double jump do not count. Only the
        // change from air to ground does.
        if (frame > 40 && landing < 0 && a.isGrounded && !aWasGrounded) {
            landing = frame;
            // If the first lands at frame 90, the second lands at 150, and a press 7 frames before
            // that goes in at 143.
            pressB = landing + kLag - GetParam().framesBeforeLanding;
        }
        if (frame > 40 + kLag && bLanding < 0 && b.isGrounded && !bWasGrounded) bLanding = frame;
        if (pressB >= 0 && frame >= pressB && bJump < 0 && b.Jumped()) bJump = frame;
    }
    ASSERT_GE(landing, 0);
    ASSERT_GT(pressB, 40 + kLag) << "the press comes after both jumps";
    ASSERT_EQ(bLanding, landing + kLag) << "the twins must move alike";
    if (GetParam().jumps) {
        EXPECT_EQ(bJump, bLanding + 1) << "performed right after landing";
        // One ground jump for each runner plus the one that waited; double jumps play "jump2" and
        // are not in this count.
        EXPECT_EQ(Count("jump"), 3);
    } else {
        EXPECT_EQ(bJump, -1);
        EXPECT_TRUE(b.isGrounded);
        EXPECT_EQ(Count("jump"), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(, MovementBuffer,
                         ::testing::Values(BufferCase{7, true},    // 0.14 s before landing
                                           BufferCase{9, true},    // 0.18 s
                                           BufferCase{11, false},  // 0.22 s: lost
                                           BufferCase{13, false}),
                         [](const auto& info) {
                             return CaseName("pressed " + Words(info.param.framesBeforeLanding) +
                                             " frames before landing");
                         });

// --- zip lines -------------------------------------------------------------------------------

struct ZipCase {
    // In degrees. A positive angle lifts the right end, so the ride goes left; a level line is
    // ridden to the right.
    float rotation;
    bool left;
};

class MovementZipLine : public MovementTest {
protected:
    /// A 12-unit zip line centred 4 above the runner's start.
    engine::GameObject& ZipLine(float rotation) {
        engine::GameObject& line = Spawn("Zip Line");
        line.SetLayer(engine::Layers::kPassthrough);
        line.transform().SetPosition(Vec2(0, 4));
        line.transform().SetRotation(rotation);
        line.transform().SetLocalScale(Vec2(12, 1));
        // The scale stretches this to 12 by 0.1, turned about its centre.
        line.AddComponent<engine::BoxCollider>()->SetSize({1, 0.1f});
        return line;
    }
    /// Jumps up to the line and waits for the grab.
    void Grab(Stickman& r) {
        Frames(20);
        Press(r);
        // The feet need to climb only about 2, as the hands are that far above them, so a single
        // jump reaches the line.
        FramesUntil([&] { return r.isTyro; }, 60);
        ASSERT_TRUE(r.isTyro);
    }
};

class MovementZip : public MovementZipLine, public ::testing::WithParamInterface<ZipCase> {};

TEST_P(MovementZip, RideGoesDownTheLineAndLetsGoAtItsEnd) {
    const ZipCase& c = GetParam();
    Ground(-40, 40);
    ZipLine(c.rotation);
    Stickman& r = Runner({0, kStand});
    Grab(r);
    EXPECT_EQ(r.tyroLeft, c.left);
    // Tilting shortens the reach along x: at 10 degrees it is 6 * 0.985 = 5.91, so the ride ends
    // at x = -5.91.
    float half = 6 * std::cos(c.rotation * engine::math::kDegToRad);
    EXPECT_NEAR(r.tyroEndX, c.left ? -half : half, 1e-4);
    // Grabbing the line leaves the count at 1, so one air jump is still there after letting go.
    EXPECT_EQ(r.jumpCount, 1);
    EXPECT_TRUE(r.mySliderJoint->IsConnected());
    EXPECT_EQ(Count("tyro_swiping"), 1);
    EXPECT_TRUE(InState(r, "Tyro"));
    // Hanging by the hands: the line runs 2 above the feet.
    auto lineHeightAt = [&](float x) {
        // The top face of the line, half its thickness above the centre line. At 10 degrees and x
        // = -3 it is 4.05 - 0.53 = 3.52, which puts the feet near 1.52.
        return 4 + 0.05f + x * std::tan(c.rotation * engine::math::kDegToRad);
    };
    Frames(5);
    EXPECT_NEAR(Feet(r).y + 2, lineHeightAt(Feet(r).x), 0.1f);

    float lastX = Feet(r).x;
    int frames = FramesUntil(
        [&] {
            // Compared with the frame before and not with the start, so even a brief slip
            // backwards fails.
            float x = Feet(r).x;
            EXPECT_TRUE(c.left ? x <= lastX + 1e-4f : x >= lastX - 1e-4f) << "rides one way";
            lastX = x;
            return !r.isTyro;
        },
        300);
    // FramesUntil returns the frames it ran, and the full 300 would mean the runner did not let
    // go.
    EXPECT_LT(frames, 300);
    EXPECT_FALSE(r.mySliderJoint->IsConnected());
    EXPECT_TRUE(c.left ? Feet(r).x < r.tyroEndX : Feet(r).x > r.tyroEndX);
    EXPECT_NEAR(Feet(r).x, r.tyroEndX, 1.0f);
    // The release is stamped with the time of the very frame in which the wait ended.
    EXPECT_FLOAT_EQ(r.timeGripOff, Now());
}

INSTANTIATE_TEST_SUITE_P(, MovementZip,
                         ::testing::Values(ZipCase{10, true}, ZipCase{-10, false}, ZipCase{0, false}),
                         [](const auto& info) { return CaseName("rotation " + Words(info.param.rotation)); });

TEST_F(MovementZipLine, JumpOnTheLineLetsGoWithoutAJump) {
    Ground(-40, 40);
    ZipLine(0);
    Stickman& r = Runner({0, kStand});
    Grab(r);
    // The result is dropped on purpose: it clears the jump that reached the line, so the check
    // after the next press sees only a new one.
    r.Jumped();
    Frames(10);
    Press(r);
    EXPECT_FALSE(r.isTyro);
    EXPECT_FALSE(r.Jumped());
    EXPECT_LT(Velocity(r).y, 1);
    // The press waits 0.2 s, but no jump is allowed for 0.25 s after the line.
    float released = r.timeGripOff;
    // The two limits overlap so that the press runs out first: it is dropped after 0.2 s while
    // jumping stays barred until 0.25 s. Letting go therefore cannot turn into a jump by itself.
    while (Now() - released <= 0.25f + 1e-4f) {
        EXPECT_EQ(r.movJump, Now() - r.movJumpTime <= 0.2f + 1e-4f);
        Frames(1);
        EXPECT_FALSE(r.Jumped()) << "at " << Now() - released;
    }
    EXPECT_FALSE(r.movJump);
    // Then the air jump left by the line is there.
    ASSERT_FALSE(r.isGrounded);
    Press(r);
    EXPECT_TRUE(r.Jumped());
    EXPECT_EQ(r.jumpCount, 2);
}

// --- walls -----------------------------------------------------------------------------------

enum class WallMark { tag, tile, none };

struct WallCase {
    WallMark mark;
    bool assist;
};

class MovementWall : public MovementTest, public ::testing::WithParamInterface<WallCase> {
protected:
    /// A wall 10 high whose face is at x = 3.
    void Wall(WallMark mark) {
        Box("Wall", {3.5f, 5}, {1, 10}, mark == WallMark::tag ? "WallJump" : "Untagged");
        // In the tile case the box stays untagged, so a cling can come only from the tile map.
        if (mark != WallMark::tile) return;
        auto* map = Spawn("Tilemap FX").AddComponent<TileMap>();
        for (int y = 0; y < 10; ++y) map->tiles.push_back({{3, y}, "brick_xWJ"});
        auto* tiles = Spawn("Tiles").AddComponent<TilesController>();
        tiles->tilemapFx = map->RefTo<TileMap>();
    }
};

TEST_P(MovementWall, RunnerClingsToMarkedWallsAndJumpsOffTheOtherWay) {
    const WallCase& c = GetParam();
    Ground(-40, 40);
    Wall(c.mark);
    Stickman& r = Runner({0, kStand});
    r.wallJumpAssist = c.assist;
    Frames(20);
    r.MovementInput(1);
    Frames(5);
    Press(r);
    // Contact is made in the air, after a short run-up and a jump.
    int frames = FramesUntil([&] { return r.isWall; }, 60);
    if (c.mark == WallMark::none) {
        // The full 60 frames passed without the condition coming true.
        EXPECT_EQ(frames, 60) << "an unmarked wall is only in the way";
        EXPECT_FALSE(r.isWall);
        return;
    }
    ASSERT_TRUE(r.isWall);
    EXPECT_FALSE(r.wallLeft);
    EXPECT_TRUE(InState(r, "Wall"));
    // On the wall the command presses into it and the figure looks away from it.
    Frames(1);
    EXPECT_EQ(r.movHorizontal, 1);
    // A negative x scale mirrors the figure to the left, although the command still points right.
    EXPECT_LT(r.myVisual->localScale().x, 0);
    EXPECT_EQ(r.airTime, 0);
    Frames(4);
    EXPECT_TRUE(r.isWall) << "still clinging";

    // Taken before the press, because the push off depends on it.
    float vy = Velocity(r).y;
    Press(r);
    EXPECT_FALSE(r.isWall);
    EXPECT_TRUE(r.Jumped());
    EXPECT_NEAR(Velocity(r).x, -16, 0.5f);
    // Half of the old vertical speed is cancelled and 10 is added: sliding down at -2 gives -2 +
    // 10 + 1 = 9.
    EXPECT_NEAR(Velocity(r).y, vy + 10 - 0.5f * vy, 1.0f);
    EXPECT_EQ(Count("walljump"), 1);
    EXPECT_EQ(r.wallOffFacing, -1);
    // The stick still points at the wall.
    for (int i = 0; i < 20; ++i) {
        // 20 frames are 0.4 s, inside the 0.5 s for which the assist overrides the stick. No new
        // MovementInput is sent, so the stick value is still 1.
        Frames(1);
        EXPECT_EQ(r.movHorizontal, c.assist ? -1 : 1) << "frame " << i;
    }
    if (c.assist) {
        // Waits one step beyond the limit, so rounding cannot leave the check on the wrong side of
        // it.
        FramesUntil([&] { return Now() - r.wallJumpOffTime >= 0.5f + kStep; }, 30);
        Frames(1);
        EXPECT_EQ(r.movHorizontal, 1) << "the stick counts again after 0.5 s";
    }
}

INSTANTIATE_TEST_SUITE_P(, MovementWall,
                         ::testing::Values(WallCase{WallMark::tag, true}, WallCase{WallMark::tile, true},
                                           WallCase{WallMark::tag, false}, WallCase{WallMark::none, true}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             const char* mark = p.mark == WallMark::tag    ? "Tagged"
                                                : p.mark == WallMark::tile ? "Tiled"
                                                                           : "Unmarked";
                             return std::string(mark) + (p.assist ? "WallWithAssist" : "WallWithoutAssist");
                         });

// --- slopes ----------------------------------------------------------------------------------

struct SlopeCase {
    float degrees;
    bool facingLeft;
    // The tangent of the angle, positive when the ground rises ahead. The same 30 degree ramp
    // therefore reads 0.577 facing right and -0.577 facing left.
    float slope;
};

class MovementSlope : public MovementTest, public ::testing::WithParamInterface<SlopeCase> {};

TEST_P(MovementSlope, GroundRaysReadTheSlopeInTheFacingDirection) {
    const SlopeCase& c = GetParam();
    // The block is 4 thick, so its centre lies 2 below the face along the face's normal: at 30
    // degrees that is (1, -1.73).
    float a = c.degrees * engine::math::kDegToRad;
    // A block whose top face runs through the origin at the given angle.
    Box("Ramp", {2 * std::sin(a), -2 * std::cos(a)}, {60, 4}, "Untagged", c.degrees);
    // Dropped from just above the face, so the first contact takes place near the origin.
    Stickman& r = Runner({0, 0.4f});
    r.facingLeft = c.facingLeft;
    r.SetInputBlocked(true);  // no drive: only the first grounded frames are read
    FramesUntil([&] { return r.isGrounded; }, 60);
    ASSERT_TRUE(r.isGrounded);
    EXPECT_NEAR(r.groundSlope, c.slope, 0.03f);
}

INSTANTIATE_TEST_SUITE_P(, MovementSlope,
                         ::testing::Values(SlopeCase{0, false, 0}, SlopeCase{20, false, 0.364f},
                                           SlopeCase{30, false, 0.577f}, SlopeCase{30, true, -0.577f},
                                           SlopeCase{-30, false, -0.577f}, SlopeCase{45, false, 1}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return CaseName(Words(p.degrees) + " degrees facing " +
                                             (p.facingLeft ? "left" : "right"));
                         });

// --- speed, trails, boosts -------------------------------------------------------------------

TEST_F(MovementTest, RunningTopsOutBelowTheTrailAndBrakesWithNoCommand) {
    Stickman& r = Standing(-35, 60);
    r.MovementInput(1);
    Frames(200);
    float top = Velocity(r).x;
    // The speed at which a steady drive of `force` is balanced by a drag of `friction` times the
    // speed.
    EXPECT_NEAR(top, r.skills.force / r.skills.friction, 0.2f);
    EXPECT_LT(top, r.skills.trailOff);
    EXPECT_FALSE(r.trailEnabled);
    r.MovementInput(0);
    FramesUntil([&] { return Velocity(r).x < 0.05f; }, 100);
    EXPECT_LT(Velocity(r).x, 0.05f);
    EXPECT_GT(Velocity(r).x, -0.05f) << "braking stops, it does not reverse";
}

TEST_F(MovementTest, TrailsComeOnAboveTrailOnAndGoOffAtTrailOffAfterATenth) {
    Stickman& r = Standing(-39, 200);
    engine::GameObject& trailObject = Spawn("Trail", r.gameObject().Find("Trails"));
    auto* trail = trailObject.AddComponent<engine::TrailRenderer>();
    trail->emitting = false;  // as the runner leaves the trails it makes
    // The runner switches only the trails in this list, so the new one has to be added by hand.
    r.myTrails.push_back(trail->RefTo<engine::TrailRenderer>());
    r.MovementInput(1);
    // Full running speed alone must not bring the trails on; only the boost that follows may.
    Frames(150);
    ASSERT_FALSE(r.trailEnabled);
    EXPECT_FALSE(trail->emitting);

    r.boostInput = true;
    // Times of the first sighting, with -1 for not yet seen.
    float aboveOnSince = -1, onAt = -1, atOrBelowOffSince = -1, offAt = -1;
    float peak = 0;
    for (int i = 0; i < 200 && offAt < 0; ++i) {
        Frames(1);
        float t = Now();
        float v = r.movVelocity;
        peak = std::max(peak, v);
        // Until the trails come on, aboveOnSince marks the start of the current unbroken stretch
        // above trailOn, and a dip clears it. Afterwards the same is done for the stretch at or
        // below trailOff, so each delay is measured from its last unbroken start.
        if (onAt < 0) {
            if (v > r.skills.trailOn && aboveOnSince < 0) aboveOnSince = t;
            if (v <= r.skills.trailOn) aboveOnSince = -1;
            if (r.trailEnabled) onAt = t;
        } else {
            if (v > r.skills.trailOff) {
                atOrBelowOffSince = -1;
                // Two thresholds keep the trails from flickering: a speed between them leaves the
                // trails on once they are on.
                EXPECT_TRUE(r.trailEnabled) << "on between trailOff and trailOn at " << v;
            } else if (atOrBelowOffSince < 0) {
                atOrBelowOffSince = t;
            }
            if (!r.trailEnabled) offAt = t;
        }
    }
    EXPECT_GT(peak, r.skills.trailOn) << "a boost reaches the trail";
    ASSERT_GE(aboveOnSince, 0);
    ASSERT_GE(onAt, 0);
    EXPECT_GT(onAt - aboveOnSince, 0.1f - 1e-4f);
    // With 0.02 s steps the switch must come within 0.13 s; the same window holds for going off.
    EXPECT_LE(onAt - aboveOnSince, 0.1f + 1.5f * kStep);
    ASSERT_GE(atOrBelowOffSince, 0);
    ASSERT_GE(offAt, 0);
    EXPECT_GT(offAt - atOrBelowOffSince, 0.1f - 1e-4f);
    EXPECT_LE(offAt - atOrBelowOffSince, 0.1f + 1.5f * kStep);
    EXPECT_FALSE(trail->emitting);
    EXPECT_EQ(Count("purple_boost"), 1);
}

TEST_F(MovementTest, BoostPushesForHalfASecond) {
    Stickman& r = Standing(-39, 200);
    int activations = 0;
    float duration = 0;
    // The callback writes to the two locals above by reference, so it must not run after this test
    // has ended.
    const auto hudBoostActivateServed = RaceChannels::Get().hudBoostActivate.Subscribe([&](float d) {
        ++activations;
        duration = d;
    });
    r.MovementInput(1);
    Frames(150);
    float before = Velocity(r).x;
    // A request and not a state: the runner clears it in the step that starts the boost.
    r.boostInput = true;
    Frames(1);
    EXPECT_TRUE(r.isBoosting);
    EXPECT_FALSE(r.boostInput);
    // The whole push arrives in one frame, far more than running adds in a step.
    EXPECT_GT(Velocity(r).x, before + 9);
    EXPECT_TRUE(r.psBoost->IsPlaying());
    EXPECT_EQ(activations, 1);
    EXPECT_FLOAT_EQ(duration, 0.5f);
    FramesUntil([&] { return !r.isBoosting; }, 60);
    // boostEndTime less 0.5 is the start of the boost, so this compares the time really spent
    // boosting with half a second.
    EXPECT_NEAR(Now() - (r.boostEndTime - 0.5f), 0.5f, 1.5f * kStep);
    EXPECT_FALSE(r.psBoost->IsPlaying());
}

struct PadCase {
    // The sign of the x scale gives the way the pad points.
    float padScale;
    bool runLeft;
    bool boosts;
};

class MovementPad : public MovementTest, public ::testing::WithParamInterface<PadCase> {};

TEST_P(MovementPad, BoostPadPushesOnlyRunnersFacingItsWay) {
    const PadCase& c = GetParam();
    float dir = c.runLeft ? -1.0f : 1.0f;
    Ground(-40, 40);
    // The pad lies on the side the runner heads for, so all four cases cross it and differ only in
    // whether the directions agree.
    Area("Boost", {6 * dir, 0.5f}, {1, 1}, 0, {c.padScale, 1});
    Stickman& r = Runner({0, kStand});
    Frames(20);
    r.MovementInput(dir);
    float before = 0;
    FramesUntil([&] {
        // Left holding the speed of the last frame before the measuring loop, while the pad's edge
        // at 5.5 is still ahead.
        before = Velocity(r).x;
        return Feet(r).x * dir > 4;
    });
    // The jump in speed at the pad, against a runner's own acceleration of under 0.4 per step.
    float biggestGain = 0;
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        // Multiplying by dir makes a gain positive for a runner going left too.
        biggestGain = std::max(biggestGain, (Velocity(r).x - before) * dir);
        before = Velocity(r).x;
    }
    EXPECT_EQ(r.tookMapBoost, c.boosts);
    EXPECT_EQ(Count("green_boost"), c.boosts ? 1 : 0);
    if (c.boosts) {
        EXPECT_NEAR(biggestGain, 13.5f, 0.6f);
    } else {
        EXPECT_LT(biggestGain, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(, MovementPad,
                         ::testing::Values(PadCase{1, false, true}, PadCase{1, true, false},
                                           PadCase{-1, true, true}, PadCase{-1, false, false}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return CaseName(std::string("pad ") + (p.padScale > 0 ? "right" : "left") +
                                             " run " + (p.runLeft ? "left" : "right"));
                         });

enum class Floor { plain, magnetArea, magnetTile };

class MovementMagnet : public MovementTest, public ::testing::WithParamInterface<Floor> {};

TEST_P(MovementMagnet, MagnetFloorKeepsTheSpeedWithNoCommand) {
    // Both magnet cases use the tagged ground and add either an area above it or a row of tiles.
    Ground(-40, 200, GetParam() == Floor::plain ? "Untagged" : "Magnet");
    // Covers x from -40 to 200, the full length of the ground, and reaches half a unit above it.
    if (GetParam() == Floor::magnetArea) Area("Magnet", {80, 0.25f}, {240, 0.5f});
    if (GetParam() == Floor::magnetTile) {
        auto* map = Spawn("Tilemap FX").AddComponent<TileMap>();
        map->cellSize = 1;
        // Row -1 holds the cells just under the ground's surface at y = 0.
        for (int x = -40; x < 200; ++x) map->tiles.push_back({{x, -1}, "metal_xMG"});
        auto* tiles = Spawn("Tiles").AddComponent<TilesController>();
        tiles->tilemapFx = map->RefTo<TileMap>();
    }
    Stickman& r = Runner({-38, kStand});
    Frames(20);
    bool magnet = GetParam() != Floor::plain;
    EXPECT_EQ(r.isMagnetFloor, magnet);
    r.MovementInput(1);
    Frames(200);
    float v0 = Velocity(r).x;
    // The drive doubles on a magnet floor.
    EXPECT_NEAR(v0, (magnet ? 2 : 1) * r.skills.force / r.skills.friction, 0.5f);
    r.MovementInput(0);
    Frames(37);  // 0.75 s
    // As a share of the earlier speed, because the magnet floor starts from about twice the plain
    // one. Losing 0.5 percent in each of 37 steps leaves about 0.83.
    float kept = Velocity(r).x / v0;
    if (magnet) {
        EXPECT_GT(kept, 0.7f);
        EXPECT_LT(kept, 0.95f) << "it loses about half a percent per step";
        EXPECT_GT(r.magnetLastSpeed, 0);
    } else {
        EXPECT_LT(kept, 0.05f) << "a plain floor brakes the runner";
        EXPECT_EQ(r.magnetLastSpeed, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(, MovementMagnet,
                         ::testing::Values(Floor::plain, Floor::magnetArea, Floor::magnetTile),
                         [](const auto& info) {
                             return std::string(info.param == Floor::plain        ? "Plain"
                                                : info.param == Floor::magnetArea ? "MagnetArea"
                                                                                  : "MagnetTile");
                         });

TEST_F(MovementTest, AirStreamLiftsTheRunnerWhileInside) {
    Ground(-40, 40);
    // Spans x from -1.5 to 1.5 and y from 0 to 6, so the runner starts inside it.
    Area("Air Trail", {0, 3}, {3, 6});
    Stickman& r = Runner({0, kStand});
    Frames(5);
    EXPECT_TRUE(r.inAirTrail);
    EXPECT_NEAR(r.airTrailDirection.x, 0, 1e-5);
    EXPECT_NEAR(r.airTrailDirection.y, 1, 1e-5);
    FramesUntil([&] { return !r.inAirTrail; }, 200);
    EXPECT_FALSE(r.inAirTrail);
    // Leaving through a side lower down would also clear inAirTrail; the height rules that out.
    EXPECT_GT(Feet(r).y, 5) << "carried up and out of the top";
}

// --- hazards ---------------------------------------------------------------------------------

/// A runner built like the template's, recording the hits the course gives it.
class HitProbe : public Stickman {
public:
    // Does not call the base class, so a hit has no effect on the run and the runner still gets
    // past the hazard.
    void HitPlayer(PlayerEntity* owner, const std::string& cause) override {
        ++hits;
        lastOwner = owner;
        lastCause = cause;
    }
    int hits = 0;
    // Starts with values the hazard does not pass, so a null owner and an empty cause can only
    // come from a real call.
    PlayerEntity* lastOwner = this;
    std::string lastCause = "?";
};

struct HazardCase {
    // Selects the setup in the test by its text; "open" matches none of the branches and leaves
    // the runner as built.
    const char* state;
    int hits;
};

class MovementHazard : public MovementTest, public ::testing::WithParamInterface<HazardCase> {
protected:
    // Builds the runner by hand, because the component has to be a HitProbe. Mass, gravity,
    // friction and capsule are copied from the template so that it moves like the others.
    HitProbe& ProbeRunner(Vec2 at) {
        engine::GameObject& o = Spawn("Probe Runner");
        o.SetLayer(engine::Layers::kRunner);
        o.transform().SetPosition(at);
        auto tmpl = engine::Content::LoadTemplate("templates/Stickman");
        const auto& proto = tmpl.value()->prototype();
        auto* body = o.AddComponent<engine::Body>();
        const auto* protoBody = proto.GetComponent<engine::Body>();
        body->SetMass(protoBody->mass);
        body->SetGravityScale(protoBody->gravityScale);
        body->SetFixedRotation(true);
        auto* capsule = o.AddComponent<engine::CapsuleCollider>();
        const auto* protoCapsule = proto.GetComponent<engine::CapsuleCollider>();
        capsule->SetFriction(protoCapsule->friction);
        capsule->SetOffset(protoCapsule->offset);
        capsule->SetSize(protoCapsule->size);
        // Added last, when the body and the capsule are already on the object.
        return *o.AddComponent<HitProbe>();
    }
};

TEST_P(MovementHazard, HazardHitsOnlyAnOpenRunner) {
    const std::string state = GetParam().state;
    Ground(-40, 40);
    Area("Hazard", {3, 0.5f}, {1, 1});
    HitProbe& r = ProbeRunner({0, kStand});
    // The end times of 100 lie far beyond the test, which lasts at most 220 frames or 4.4 s, so no
    // state runs out before the hazard is reached.
    if (state == "immune") r.isImmune = true, r.immunityEndTime = 100;
    if (state == "stunned") r.isHit = true, r.hitRecoverTime = 100;
    if (state == "invincible") r.invincibleSkillTimer = 100;
    if (state == "finishing") r.finishing = true;
    Frames(20);
    r.MovementInput(1);
    // The hazard ends at x = 3.5, so by 5 the runner is clear of it.
    FramesUntil([&] { return Feet(r).x > 5; }, 200);
    EXPECT_EQ(r.hits, GetParam().hits);
    if (r.hits > 0) {
        EXPECT_EQ(r.lastOwner, nullptr);
        EXPECT_EQ(r.lastCause, "");
    }
}

INSTANTIATE_TEST_SUITE_P(, MovementHazard,
                         ::testing::Values(HazardCase{"open", 1}, HazardCase{"immune", 0},
                                           HazardCase{"stunned", 0}, HazardCase{"invincible", 0},
                                           HazardCase{"finishing", 0}),
                         NameByMember<&HazardCase::state>());

// --- the finish ------------------------------------------------------------------------------

TEST_F(MovementTest, FinishingRunnerRunsOnToTheStopPointAndStaysThere) {
    Ground(-40, 40);
    // Made after the runner, so the runner hears the start it fires at once (no pistol).
    Stickman& r = Runner({0, kStand});
    engine::GameObject& gameObject = Spawn("Game");
    engine::GameObject& stop = Spawn("Stop Point", &gameObject);
    stop.transform().SetPosition(Vec2(12, 0));
    auto* game = gameObject.AddComponent<Game>();
    game->stopPoint = stop.TransformRef();
    game->mainPlayer = r.RefTo<Stickman>();
    Frames(30);
    ASSERT_TRUE(Game::isRunning());
    EXPECT_TRUE(InState(r, "Movement")) << "the start cross-fades every runner to Movement";
    Frames(10);
    // An unmistakable clock value: had the call recorded a finish time, it would be 42 and not -1.
    Game::gameTime() = 42;
    r.FinishJump();
    EXPECT_TRUE(r.HasFinished());
    EXPECT_TRUE(r.inputBlocked);
    EXPECT_EQ(r.movHorizontal, 0);
    EXPECT_FLOAT_EQ(r.finishTime, -1)
        << "no time: a course's jump trigger starts the run-out before the line";
    EXPECT_TRUE(InState(r, "Finish Line 1", 2));
    r.MovementInput(-1);  // ignored now
    EXPECT_EQ(r.inputX, 0);
    // Planted by hand, so a second run of the sequence that set it again would show.
    r.finishJumpDirection = 1;
    r.FinishJump();
    EXPECT_EQ(r.finishJumpDirection, 1) << "a second call does nothing";

    Frames(1);
    EXPECT_TRUE(r.Jumped()) << "a last jump";
    bool landed = false;
    // Does not stop on arrival: the remaining frames check that the runner stays at the stop
    // point.
    for (int i = 0; i < 300; ++i) {
        bool wasGrounded = r.isGrounded;
        Frames(1);
        landed |= r.isGrounded && !wasGrounded;
        if (!r.reachedEndPoint) {
            // A least forward speed of 3 during the run-out makes sure the runner gets there
            // without any input.
            EXPECT_GE(Velocity(r).x, 3 - 1e-3f) << "frame " << i;
        }
    }
    EXPECT_TRUE(r.reachedEndPoint);
    EXPECT_FLOAT_EQ(Feet(r).x, 12);
    EXPECT_FLOAT_EQ(Velocity(r).x, 0);
    ASSERT_TRUE(landed);
    EXPECT_TRUE(InState(r, "Podium1")) << "the player ranks first";
}

TEST_F(MovementTest, LandingRunsAgainOnlyWhileTheRaceClockRuns) {
    Ground(-40, 40);
    // The flag belongs to the class and outlives the test, so it is set here and switched off
    // again at the end.
    Game::isRunning() = false;
    Stickman& r = Runner({0, 1});
    FramesUntil([&] { return r.isGrounded; }, 60);
    ASSERT_TRUE(r.isGrounded);
    EXPECT_TRUE(InState(r, "GetReady")) << "before the start the figure keeps its pose";
    EXPECT_EQ(Count("landing"), 1);
    Game::isRunning() = true;
    Frames(20);
    Press(r);
    // isJumping clears on landing, this time with the race running.
    FramesUntil([&] { return !r.isJumping; });
    EXPECT_TRUE(InState(r, "Movement"));
    Game::isRunning() = false;
}

}  // namespace
}  // namespace korvex::test
