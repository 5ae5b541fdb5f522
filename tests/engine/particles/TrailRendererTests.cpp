/*
 * Moves an object frame by frame and checks the trail it leaves: where points are added, when they
 * expire, and how the line is drawn. MoveBy supplies the motion, so the expected counts follow
 * from step length, minimum distance and 60 frames a second.
 */
#include "engine/particles/TrailRenderer.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/camera/RenderedFixture.h"

namespace {

using engine::TrailRenderer;
using engine::Vec2;

class TrailRendererTest : public korvex::test::RenderedFixture {
protected:
    TrailRenderer& Make(float time, float minVertexDistance) {
        auto& object = Spawn("Trail");
        auto* trail = object.AddComponent<TrailRenderer>();
        trail->time = time;
        trail->minVertexDistance = minVertexDistance;
        return *trail;
    }
    // Moves first and then steps, so the frame sees the new position and the trail can end where
    // the object stands.
    void MoveBy(TrailRenderer& trail, Vec2 step, int frames) {
        for (int i = 0; i < frames; ++i) {
            trail.transform().SetPosition(trail.transform().position2D() + step);
            engine().StepFrames(1);
        }
    }
};

TEST_F(TrailRendererTest, AddsPointsOnlyBeyondTheMinimumDistance) {
    struct Case {
        float step;
        int frames;
        int expected;
    };
    // Every frame moves `step`; the first point is where the trail starts.
    const Case cases[] = {{0, 30, 1}, {0.2f, 10, 4}, {0.3f, 10, 6}, {1, 10, 11}};
    // With steps of 0.2 the 0.5 minimum is first passed after three of them, at 0.6, so ten frames
    // add three points to the starting one. Steps of 0.3 pass it after two, which gives 5 + 1 = 6.
    for (const Case& c : cases) {
        TrailRenderer& trail = Make(100, 0.5f);
        // Lays the first point at the starting place before anything moves.
        engine().StepFrames(1);
        MoveBy(trail, {c.step, 0}, c.frames);
        EXPECT_EQ(trail.pointCount(), c.expected) << "steps of " << c.step;
        for (int i = 1; i < trail.pointCount(); ++i)
            EXPECT_GE(Vec2::Distance(trail.point(i - 1), trail.point(i)), 0.5f - 1e-4f);
        engine::Destroy(&trail.gameObject());
        engine().StepFrames(1);
    }
}

TEST_F(TrailRendererTest, PointsExpireAfterTheirTime) {
    TrailRenderer& trail = Make(0.5f, 0.1f);
    // Steps of 0.2 exceed the 0.1 minimum, so each frame adds a point. Points live 30 frames, so
    // about 30 remain after 60, and the object ends at 60 * 0.2 = 12.
    MoveBy(trail, {0.2f, 0}, 60);
    EXPECT_NEAR(trail.pointCount(), 30, 1) << "half a second of frames, one point each";
    EXPECT_NEAR(trail.point(trail.pointCount() - 1).x, 12, 1e-3f) << "the newest is where the object is";

    // At rest, the newest point is 29 frames old and still there; two more frames take it past its
    // 30.
    engine().StepFrames(29);
    EXPECT_GE(trail.pointCount(), 1);
    engine().StepFrames(2);
    EXPECT_EQ(trail.pointCount(), 0);
    // Clearing an empty trail is allowed and leaves it empty.
    trail.Clear();
    EXPECT_EQ(trail.pointCount(), 0);
}

TEST_F(TrailRendererTest, NotEmittingAddsNothingWhileOldPointsFade) {
    TrailRenderer& trail = Make(0.5f, 0.1f);
    MoveBy(trail, {0.2f, 0}, 10);
    const int kept = trail.pointCount();
    ASSERT_GT(kept, 5);

    trail.emitting = false;
    // The oldest point is now about 20 frames old, a third of a second, so none has reached its
    // half second.
    MoveBy(trail, {0.2f, 0}, 10);
    EXPECT_EQ(trail.pointCount(), kept) << "none are added and these are not old enough to go";
    MoveBy(trail, {0.2f, 0}, 30);
    EXPECT_EQ(trail.pointCount(), 0);

    trail.emitting = true;
    MoveBy(trail, {0.2f, 0}, 5);
    // The trail restarts empty, so the first new point also counts and five frames give five.
    EXPECT_EQ(trail.pointCount(), 5);
}

TEST_F(TrailRendererTest, RendersAFadingTaperedLineUpToTheObject) {
    TrailRenderer& trail = Make(1, 0.1f);
    trail.widthStart = 1;
    trail.widthEnd = 0.2f;
    trail.colorStart = korvex::test::kGreen;
    trail.colorEnd = {0, 1, 0, 0};
    trail.transform().SetPosition(Vec2{-6, 0});
    MoveBy(trail, {0.2f, 0}, 50);  // ends at x = 4 after a second, so the oldest points are faint
    const engine::Image frame = Frame();
    const engine::View& view = render().view();
    auto pixel = [&](Vec2 world) {
        const Vec2 p = view.WorldToScreen(world);
        return frame.At(int(p.x), int(p.y));
    };
    const engine::Rgba8 background = Background();
    // Sums the differences of the three colour channels, so zero means untouched background and a
    // larger value means stronger ink.
    auto difference = [&](engine::Rgba8 p) {
        return std::abs(p.r - background.r) + std::abs(p.g - background.g) + std::abs(p.b - background.b);
    };
    EXPECT_TRUE(korvex::test::Near(pixel({3.9f, 0}), korvex::test::Px(korvex::test::kGreen), 12))
        << "fresh green at the head";
    EXPECT_GT(difference(pixel({-2, 0})), 0) << "the line runs back along the path";
    // The point at x = 3 is 5 frames old, the one at -4 is 40, two thirds through its life.
    EXPECT_GT(difference(pixel({3, 0})), difference(pixel({-4, 0}))) << "older is fainter";
    EXPECT_EQ(pixel({0, 2}), background) << "nothing off the line";
    const engine::Rect ink = korvex::test::InkBounds(frame, background);
    EXPECT_LE(ink.height, 10) << "one unit wide at most: 9 pixels";
}

}  // namespace
