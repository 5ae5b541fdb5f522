/*
 * Renders a stick figure driven by an animator and checks the pixels against the skeleton the
 * figure reports. The fixture stops the animator's clock, so a test picks a state and a phase,
 * renders a frame, then reads joints in world units and samples the image at them. Reading the
 * skeleton after the render matters, as both then describe the same pose. Tests of blending and of
 * the run cycle's pace start the clock again themselves. Logged errors are counted over the whole
 * test and compared at teardown.
 */
#include "engine/figure/StickFigure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/sprites/SpriteResolver.h"
#include "engine/sprites/WorldRenderFixture.h"
#include "support/LogCapture.h"

namespace {

using engine::Animator;
using engine::Color;
using engine::Image;
using engine::StickFigure;
using engine::StickSkeleton;
using engine::Vec2;
using korvex::test::kGreen;
using korvex::test::kRed;
using korvex::test::kWhite;
using korvex::test::LogCapture;
using korvex::test::Near;
using korvex::test::Px;

// The runner's visual as the race builds it: "Runner" / "Animation" with the animator and figure,
// on the shipped controller and poses. 160x120 pixels, 40 per unit, showing x -2..2, y -0.5..2.5.
class FigureStickTest : public korvex::test::WorldRenderFixture {
protected:
    void SetUp() override {
        StartRendering(160, 120, {0, 1}, 1.5f);
        runner_ = &Spawn("Runner");
        visual_ = &Spawn("Animation", runner_);
        animator_ = visual_->AddComponent<Animator>();
        animator_->controller = "anim/stickman";
        auto controller = engine::AnimatorController::LoadCached(animator_->controller);
        // A failed load ends SetUp here, before value() is read; the message carries the loader's
        // error.
        ASSERT_TRUE(controller.ok()) << controller.error();
        animator_->SetController(controller.value());
        figure_ = visual_->AddComponent<StickFigure>();
        figure_->characterColor = kRed;
        // A fully transparent eye colour leaves the head in the character colour, so the colour
        // test can sample the centre of the head.
        figure_->eyeColor = {0, 0, 0, 0};
        ASSERT_NE(animator_->controllerData(), nullptr);
        // Held still: each test says exactly where in a state the figure is.
        animator_->speed = 0;
    }
    void TearDown() override {
        // Any error a test does not announce through expectedErrors_ fails it, even if its own
        // checks passed. A test that provokes errors has to set the count before it ends.
        EXPECT_EQ(log_.Texts(engine::LogLevel::Error).size(), expectedErrors_);
        WorldRenderFixture::TearDown();
    }

    // The time is a fraction of the state's cycle, not seconds: 0.5 is halfway through. With the
    // animator's speed at 0 the pose stays there, so Skeleton() called afterwards matches the
    // returned image.
    Image Posed(const std::string& state, float time, int layer = 0) {
        animator_->Play(state, layer, time);
        return Render();
    }
    // Frames differ in this many pixels.
    static int Differences(const Image& a, const Image& b) {
        // Both images must have the same size, since the loops take their bounds from the first.
        // Pixels within the tolerance of 8 count as equal, so slight shading differences are
        // ignored.
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) n += Near(a.At(x, y), b.At(x, y), 8) ? 0 : 1;
        return n;
    }
    // Counts pixels that differ from the white background, so white parts of a drawing would not
    // be counted.
    static int InkCount(const Image& a) {
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) n += Near(a.At(x, y), Px(kWhite), 8) ? 0 : 1;
        return n;
    }

    LogCapture log_;
    size_t expectedErrors_ = 0;
    engine::GameObject* runner_ = nullptr;
    engine::GameObject* visual_ = nullptr;
    Animator* animator_ = nullptr;
    StickFigure* figure_ = nullptr;
};

float HighestHand(const StickSkeleton& s) {
    return std::max(s.armFront.end.y, s.armBack.end.y);
}
// Taking the lower hand makes one comparison cover both: if it is above a level, so is the other.
// HighestHand does the same for checks that both hands are below one.
float LowestHand(const StickSkeleton& s) {
    return std::min(s.armFront.end.y, s.armBack.end.y);
}
float LowestFoot(const StickSkeleton& s) {
    // Both the end and the tip of each leg count, because a foot can be tilted so that either is
    // the lower point.
    return std::min({s.legFront.end.y, s.legFront.tip.y, s.legBack.end.y, s.legBack.tip.y});
}

TEST_F(FigureStickTest, EveryStateInksItsPoseWhereItsSkeletonSays) {
    // The "Frozen" pose is the yardstick for the crouched and hung-head cases, which compare head
    // heights with it. It is read once, before the loop changes the state.
    const StickSkeleton standing = [&] {
        animator_->Play("Frozen");
        return figure_->Skeleton();
    }();
    struct Case {
        std::string state;
        int layer;
        float time;
        std::string expectation;
        std::function<bool(const StickSkeleton&)> holds;
    };
    const std::vector<Case> cases = {
        {"GetReady", 0, 0, "crouched, feet on the ground",
         [&](const StickSkeleton& s) {
             // Joints lie on the middle of the stroke, so a foot resting on the ground at y = 0
             // has its joint half a line width above it.
             return s.head.y < standing.head.y - 0.15f &&
                    std::fabs(LowestFoot(s) - figure_->lineWidth / 2) < 0.01f;
         }},
        {"Movement", 0, 0, "front foot ahead, back foot behind",
         [](const StickSkeleton& s) { return s.legFront.end.x > 0.15f && s.legBack.end.x < -0.15f; }},
        {"Jump", 0, 0.5f, "front knee drawn up",
         [](const StickSkeleton& s) { return s.legFront.joint.y > s.legBack.joint.y + 0.15f; }},
        {"Jump 2", 0, 0.5f, "upside down in the flip",
         [](const StickSkeleton& s) { return s.head.y < s.hip.y; }},
        {"Fall", 0, 0.25f, "hands up above the shoulders",
         [](const StickSkeleton& s) { return LowestHand(s) > s.neck.y; }},
        {"Wall", 0, 0, "hand and foot reach back to the wall",
         [](const StickSkeleton& s) { return s.armBack.end.x < -0.35f && s.legBack.tip.x < -0.2f; }},
        {"Grip", 0, 0, "both hands above the head and ahead",
         [](const StickSkeleton& s) { return LowestHand(s) > s.headTop.y && s.armFront.end.x > 0.05f; }},
        {"Tyro", 0, 0, "hanging by both hands above the head",
         [](const StickSkeleton& s) {
             return LowestHand(s) > s.headTop.y && std::fabs(s.armFront.end.x) < 0.25f &&
                    std::fabs(s.armBack.end.x) < 0.25f;
         }},
        {"Dizzy", 0, 0.25f, "lurching to one side",
         [](const StickSkeleton& s) { return std::fabs(s.head.x - s.hip.x) > 0.1f; }},
        {"Podium1", 0, 0, "arms raised", [](const StickSkeleton& s) { return LowestHand(s) > s.headTop.y; }},
        {"Podium3", 0, 0, "head hung, arms down",
         [&](const StickSkeleton& s) {
             return s.head.y < standing.head.y - 0.1f && HighestHand(s) < s.hip.y + 0.2f;
         }},
        {"Finish Line 1", 2, 0.3f, "leaping with arms up over the base layer",
         [](const StickSkeleton& s) {
             return LowestHand(s) > s.headTop.y && s.legFront.joint.y > s.legBack.joint.y;
         }},
    };
    for (const Case& c : cases) {
        // The render comes first so that the skeleton read next belongs to the same state, time
        // and layer as the frame.
        const Image frame = Posed(c.state, c.time, c.layer);
        const StickSkeleton s = figure_->Skeleton();
        EXPECT_TRUE(c.holds(s)) << c.state << ": " << c.expectation;
        for (Vec2 joint : {s.head, s.hip, s.neck, s.armFront.end, s.armBack.end, s.legFront.end,
                           s.legBack.end, s.armFront.joint, s.legBack.joint})
            EXPECT_TRUE(Inked(frame, joint)) << c.state << ": nothing drawn at " << joint.x << "," << joint.y;
        // The drawing is the skeleton: its ink ends where the outermost joint (or the head) does.
        float top = s.headTop.y;
        // Limb points are stroke centres, so the ink reaches half a line width above them.
        for (const engine::StickLimb* l : {&s.armFront, &s.armBack, &s.legFront, &s.legBack})
            for (Vec2 p : {l->root, l->joint, l->end, l->tip})
                top = std::max(top, p.y + figure_->lineWidth / 2);
        // The head counts as a circle around its centre as well, because headTop is no longer its
        // highest point once the figure is tilted or upside down, as in "Jump 2". The tolerance
        // below, 0.06 units, is 2.4 pixels at 40 per unit.
        top = std::max({top, s.neck.y + figure_->lineWidth / 2, s.head.y + s.HeadRadius()});
        EXPECT_NEAR(InkWorld(frame).max().y, top, 0.06f) << c.state;
        // A state left on an upper layer would keep covering the base layer in a case that
        // follows, so the layer is emptied again.
        if (c.layer != 0) animator_->Play("Empty", c.layer);
    }
}

TEST_F(FigureStickTest, RunCycleMovesWithItsPhaseAndSwapsLegsAtHalf) {
    const Image contact = Posed("Movement", 0);
    const StickSkeleton a = figure_->Skeleton();
    const Image passing = Posed("Movement", 0.25f);
    const Image other = Posed("Movement", 0.5f);
    const StickSkeleton b = figure_->Skeleton();
    EXPECT_GT(Differences(contact, passing), 100);
    EXPECT_GT(Differences(contact, other), 100);
    // Compares opposite legs: where the front foot is at phase 0, the back foot must be at phase
    // 0.5.
    EXPECT_NEAR(a.legFront.end.x, b.legBack.end.x, 0.01f) << "the second half is the first with legs swapped";
    EXPECT_NEAR(a.legBack.end.x, b.legFront.end.x, 0.01f);
    EXPECT_EQ(Differences(contact, Posed("Movement", 1.0f)), 0) << "a cycle later it looks the same";

    // The animator's Speed drives the cycle: at speed 1 a cycle lasts the state's length.
    animator_->speed = 1;
    animator_->SetFloat("Speed", 1);
    animator_->Play("Movement");
    engine().StepFrames(15);
    // Fifteen frames make half a cycle, so one frame is about 0.033 of it. The tolerance of 0.02
    // is smaller than that, so even one frame too many or too few fails.
    EXPECT_NEAR(animator_->GetCurrentState().normalizedTime, 0.5f, 0.02f);
    animator_->SetFloat("Speed", 2);
    engine().StepFrames(15);
    // At double speed the same 15 frames add a whole cycle to the 0.5 already played. The time is
    // not wrapped at 1, so 1.5 is expected rather than 0.5.
    EXPECT_NEAR(animator_->GetCurrentState().normalizedTime, 1.5f, 0.04f);
}

TEST_F(FigureStickTest, StandingStillInMovementSettlesIntoTheIdlePose) {
    animator_->SetFloat("Speed", 0);
    const Image still = Posed("Movement", 0);
    const StickSkeleton s = figure_->Skeleton();
    // The limit is tighter than the running pose at the same phase, where the feet are more than
    // 0.3 apart. State and phase are equal in both renders, so only the Speed parameter can make
    // the difference.
    EXPECT_LT(std::fabs(s.legFront.end.x - s.legBack.end.x), 0.2f) << "feet together";
    animator_->SetFloat("Speed", 1);
    EXPECT_GT(Differences(still, Posed("Movement", 0)), 100);
}

TEST_F(FigureStickTest, NegativeXScaleDrawsTheMirrorImage) {
    struct Case {
        std::string state;
        float time;
    };
    for (const Case& c : {Case{"Movement", 0.1f}, Case{"Wall", 0}, Case{"Jump 2", 0.4f}}) {
        visual_->transform().SetLocalScale(Vec2{1, 1});
        const Image right = Posed(c.state, c.time);
        visual_->transform().SetLocalScale(Vec2{-1, 1});
        const Image left = Posed(c.state, c.time);
        // Edges may rasterise a pixel apart either way; anything further off is not a reflection.
        const int w = right.width();
        // The view is centred on x = 0, where the figure stands, so column x mirrors to w - 1 - x;
        // with 160 columns, 79 pairs with 80.
        const int h = right.height();
        int ink = 0, mismatched = 0;
        // The outermost rows and columns are left out so that the 3x3 neighbourhood searched below
        // stays inside the image.
        for (int y = 1; y + 1 < h; ++y)
            for (int x = 1; x + 1 < w; ++x) {
                ink += Near(right.At(w - 1 - x, y), Px(kWhite), 8) ? 0 : 1;
                bool close = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        close = close || Near(left.At(x, y), right.At(w - 1 - x + dx, y + dy), 8);
                mismatched += close ? 0 : 1;
            }
        EXPECT_GT(ink, 300) << c.state;
        // Half a percent of the ink may be off, rounded down: 1000 inked pixels allow 5. The check
        // above for more than 300 keeps an almost empty picture from passing.
        EXPECT_LE(mismatched, ink / 200) << c.state << ": " << mismatched << " of " << ink << " pixels off";
        // Guards the test itself: a pose that looked the same both ways would pass the comparison
        // above without being mirrored at all.
        EXPECT_GT(Differences(left, right), 100) << c.state << " is not symmetric by itself";
    }
}

TEST_F(FigureStickTest, TheObjectsRotationTiltsTheFigure) {
    Posed("Movement", 0);
    const StickSkeleton upright = figure_->Skeleton();
    visual_->transform().SetLocalRotation(30);
    const Image tilted = Render();
    const StickSkeleton s = figure_->Skeleton();
    // A head h units above the origin moves back by about h times sin 30, or h / 2, so a shift of
    // 0.5 asks for a head at least about one unit up.
    EXPECT_LT(s.head.x, upright.head.x - 0.5f) << "turned counter-clockwise, the head goes back";
    EXPECT_TRUE(Inked(tilted, s.head));
}

TEST_F(FigureStickTest, ACrossFadeHalfwayLiesBetweenTheTwoPoses) {
    animator_->speed = 1;
    // Time is advanced by hand through Update below, so exactly half a second passes during the
    // fade.
    animator_->manualUpdate = true;
    const float fromTime = 0.5f / 1.6f;  // GetReady's cycle after half a second
    const float toTime = 0.5f / 1.2f;    // Tyro's
    animator_->Play("GetReady", 0, fromTime);
    const Image crouched = Render();
    const auto from = engine::ToChannels(figure_->CurrentPose());
    animator_->Play("Tyro", 0, toTime);
    const Image hanging = Render();
    const auto to = engine::ToChannels(figure_->CurrentPose());

    // Both states start from 0 here and run for half a second during the fade. That is why the two
    // reference poses were taken at 0.5 / 1.6 = 0.3125 and 0.5 / 1.2 = 0.417 of their cycles, not
    // at 0.
    animator_->Play("GetReady");
    animator_->CrossFade("Tyro", 1.0f);
    animator_->Update(0.5f);
    // Stops the test if the fade is not halfway, since the plain average checked for each channel
    // holds only at a weight of 0.5.
    ASSERT_NEAR(animator_->GetBlend().weight, 0.5f, 1e-4f);
    const Image halfway = Render();
    const auto mid = engine::ToChannels(figure_->CurrentPose());
    for (int i = 0; i < engine::kStickChannels; ++i)
        EXPECT_NEAR(mid[i], (from[i] + to[i]) / 2, 1e-3f) << "channel " << i;
    const float low = InkWorld(crouched).max().y;
    const float high = InkWorld(hanging).max().y;
    const float between = InkWorld(halfway).max().y;
    // The picture must agree with the channels: the top of the ink has to lie at least 0.1 units,
    // or 4 pixels, from both extremes.
    EXPECT_GT(between, low + 0.1f);
    EXPECT_LT(between, high - 0.1f);
}

TEST_F(FigureStickTest, UpperLayersPoseOnlyTheirBones) {
    Posed("Movement", 0.2f);
    const StickSkeleton running = figure_->Skeleton();
    // Only layer 1 is played; the base layer stays held at phase 0.2, so legs and back arm can be
    // compared with the running pose almost exactly.
    Posed("Throw", 0.5f, 1);
    const StickSkeleton throwing = figure_->Skeleton();
    EXPECT_NEAR(throwing.legFront.end.x, running.legFront.end.x, 1e-4f) << "legs keep running";
    EXPECT_NEAR(throwing.armBack.end.y, running.armBack.end.y, 1e-4f);
    EXPECT_GT(throwing.armFront.end.y, running.armFront.end.y + 0.4f) << "the throwing arm goes up";
}

TEST_F(FigureStickTest, HookingReachesOneArmUpAndForward) {
    Posed("Movement", 0);
    const StickSkeleton running = figure_->Skeleton();
    animator_->SetBool("Hook", true);
    // Unlike Play, a parameter takes effect through the controller, so frames have to run before
    // the pose is read. The same goes for letting go below.
    engine().StepFrames(10);
    const Image hooking = Render();
    const StickSkeleton s = figure_->Skeleton();
    EXPECT_GT(s.armFront.end.y, s.neck.y + 0.3f);
    EXPECT_GT(s.armFront.end.x, s.head.x + 0.1f);
    EXPECT_TRUE(Inked(hooking, s.armFront.end));
    EXPECT_NEAR(s.armBack.end.y, running.armBack.end.y, 1e-4f) << "only one arm";
    animator_->SetBool("Hook", false);
    engine().StepFrames(10);
    EXPECT_NEAR(figure_->Skeleton().armFront.end.y, running.armFront.end.y, 1e-4f) << "and back when let go";
}

TEST_F(FigureStickTest, AlphaFlashAndColour) {
    // The sampling point is found once, because the cases change colours only and the held pose
    // keeps the head in place.
    const Vec2 head = [&] {
        Posed("Frozen", 0);
        return figure_->Skeleton().head;
    }();
    struct Case {
        std::string name;
        Color character;
        Color flash;
        float alpha;
        Color expected;
    };
    const Case cases[] = {
        {"the character colour", kRed, {0, 0, 0, 0}, 1, kRed},
        {"a black flash adds nothing", kRed, {0, 0, 0, 1}, 1, kRed},
        {"a full flash adds its colour", kRed, kGreen, 1, {1, 1, 0, 1}},
        {"the flash's alpha is its strength", kRed, {0, 1, 0, 0.5f}, 1, {1, 0.5f, 0, 1}},
        {"a translucent ghost over white", kRed, {0, 0, 0, 0}, 0.5f, {1, 0.5f, 0.5f, 1}},
        {"another colour", {0.1f, 0.3f, 0.9f, 1}, {0, 0, 0, 0}, 1, {0.1f, 0.3f, 0.9f, 1}},
    };
    for (const Case& c : cases) {
        figure_->characterColor = c.character;
        figure_->flashColor = c.flash;
        figure_->alpha = c.alpha;
        // The flash is added after weighting by its alpha: red plus green at 0.5 gives (1, 0.5,
        // 0). The figure's alpha then mixes with the white background: red at 0.5 gives (1, 0.5,
        // 0.5).
        EXPECT_TRUE(Near(At(Render(), head), Px(c.expected), 3)) << c.name;
    }
    figure_->alpha = 0;
    EXPECT_EQ(InkCount(Render()), 0) << "fully transparent draws nothing";
}

TEST_F(FigureStickTest, StandsOnItsOriginAboutOnePointEightTall) {
    // Moving the figure off the centre shows that the ink follows the object's position and is not
    // merely centred in the view.
    visual_->transform().SetLocalPosition(Vec2{0.5f, 0});
    const engine::Rect ink = InkWorld(Posed("Frozen", 0));
    EXPECT_NEAR(ink.y, 0, 0.05f);
    EXPECT_NEAR(ink.max().y, 1.8f, 0.1f);
    EXPECT_NEAR(ink.centre().x, 0.5f, 0.1f);
}

TEST_F(FigureStickTest, HatAndBodySelectorsDressTheFigure) {
    auto& hatObject = Spawn("Hat", visual_);
    auto* hat = hatObject.AddComponent<engine::SpriteResolver>();
    auto& bodyObject = Spawn("Body", visual_);
    auto* body = bodyObject.AddComponent<engine::SpriteResolver>();
    hat->SetCategoryAndLabel("Hat", "normal");
    body->SetCategoryAndLabel("Body", "normal");
    Image plain = Posed("Frozen", 0);
    const StickSkeleton s = figure_->Skeleton();
    const Vec2 up = (s.headTop - s.head);
    // The step from the head's centre to its top, taken 1.6 times, lands beyond the head, where
    // nothing but a hat can leave ink. The vector comes from the skeleton, so the point would
    // follow a tilted head.
    const Vec2 aboveHead = s.head + up * 1.6f;
    const Vec2 shin = (s.legFront.joint + s.legFront.end) * 0.5f;
    EXPECT_FALSE(Inked(plain, aboveHead));
    EXPECT_EQ(At(plain, shin), Px(kRed));

    hat->SetCategoryAndLabel("Hat", "cowboy");
    body->SetCategoryAndLabel("Body", "ninja");
    const Image dressed = Render();
    EXPECT_TRUE(Near(At(dressed, aboveHead), Px(Color{0x8b / 255.0f, 0x5a / 255.0f, 0x2b / 255.0f, 1}), 3))
        << "the cowboy hat's crown";
    EXPECT_TRUE(Near(At(dressed, shin), Px(Color{0x1a / 255.0f, 0x1a / 255.0f, 0x1a / 255.0f, 1}), 3))
        << "the ninja suit colours the limbs";

    // The selectors decide, not the fields, while they exist.
    figure_->hatSkin = "crown";
    // The field now names another hat while the selector still says "cowboy", so an unchanged
    // picture shows that the selector wins.
    EXPECT_EQ(Differences(dressed, Render()), 0);
    engine::Destroy(&hatObject);
    engine::Destroy(&bodyObject);
    // A frame has to run after Destroy before the figure is rendered without its selectors.
    engine().StepFrames(1);
    EXPECT_TRUE(Inked(Render(), aboveHead)) << "without them the fields dress it: the crown";
    EXPECT_TRUE(log_.Texts(engine::LogLevel::Warning).empty());
}

TEST_F(FigureStickTest, AnUnknownSkinFallsBackToTheDefaultLookWithOneWarning) {
    const Image plain = Posed("Frozen", 0);
    struct Case {
        std::string name;
        std::function<void()> dress;
        std::string named;
    };
    engine::SpriteResolver* resolver = nullptr;
    const Case cases[] = {
        {"hat field", [&] { figure_->hatSkin = "hat_nope"; }, "hat_nope"},
        {"body field", [&] { figure_->bodySkin = "body_nope"; }, "body_nope"},
        {"hat selector",
         [&] {
             resolver = Spawn("Hat", visual_).AddComponent<engine::SpriteResolver>();
             resolver->SetCategoryAndLabel("Hat", "hat_gone");
         },
         "hat_gone"},
    };
    for (const Case& c : cases) {
        // A fresh capture per case keeps warnings of earlier cases out of the count. The unknown
        // hat from the first case is still set in the second, so that case also checks that a name
        // already reported stays quiet.
        LogCapture log;
        c.dress();
        // Three renders with a single warning expected show that it is logged once, not once per
        // frame.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Differences(plain, Render()), 0) << c.name;
        const auto warnings = log.Texts(engine::LogLevel::Warning);
        // Stops here on any other count, so that warnings[0] below exists.
        ASSERT_EQ(warnings.size(), 1u) << c.name;
        EXPECT_NE(warnings[0].find(c.named), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find("Runner/Animation"), std::string::npos) << warnings[0];
    }
}

TEST_F(FigureStickTest, WithoutAnimatorOrPosesItStandsStill) {
    auto& lone = Spawn("Lone");
    // Placed to the side so that its ink does not overlap the fixture's own figure at x = 0.
    lone.transform().SetLocalPosition(Vec2{-1.2f, 0});
    auto* still = lone.AddComponent<StickFigure>();
    // Set before the first Skeleton() call, so the figure has not been asked for a pose under
    // another name.
    still->poses = "anim/no_such_poses";
    animator_->Play("Frozen");
    const StickSkeleton s = still->Skeleton();
    EXPECT_NEAR(LowestFoot(s), still->lineWidth / 2, 1e-4f);
    EXPECT_TRUE(Inked(Render(), s.head));
    const auto errors = log_.Texts(engine::LogLevel::Error);
    // Both Skeleton() and the render needed the poses, yet one error is expected, so the failed
    // load must not be reported again on later use.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("anim/no_such_poses"), std::string::npos) << errors[0];
    // Tells TearDown to accept the one error provoked here.
    expectedErrors_ = 1;
}

}  // namespace
