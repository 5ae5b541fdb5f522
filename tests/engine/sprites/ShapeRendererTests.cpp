/*
 * Draws shapes through a world view and compares single pixels with the colours expected at chosen
 * world points. Each table row sets up a ShapeRenderer on a new object with its own rotation and
 * scale, renders one frame and looks up its probes. The comparison is exact, so probes must keep
 * clear of edges, where smoothing could mix colours. A second test covers which of two overlapping
 * shapes is on top and how the view's centre moves them on the frame.
 */
#include "engine/sprites/ShapeRenderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/sprites/WorldRenderFixture.h"

namespace {

using engine::Color;
using engine::ShapeKind;
using engine::ShapeRenderer;
using engine::Vec2;
using korvex::test::kBlack;
using korvex::test::kBlue;
using korvex::test::kGreen;
using korvex::test::kRed;
using korvex::test::kWhite;
using korvex::test::Px;

constexpr Color kClear{0, 0, 0, 0};

// 200x100 pixels, 10 per world unit, the world origin in the middle.
class ShapeRendererTest : public korvex::test::WorldRenderFixture {
protected:
    // Half the visible height is 5 units, so the frame shows x from -10 to 10 and y from -5 to 5;
    // points outside that have no pixel to probe.
    void SetUp() override { StartRendering(200, 100, {0, 0}, 5); }
};

TEST_F(ShapeRendererTest, EachShapeKindInksItsOwnPixels) {
    struct Probe {
        Vec2 world;
        Color color;
    };
    struct Case {
        std::string name;
        std::function<void(ShapeRenderer&)> setup;
        float rotation;
        Vec2 scale;
        std::vector<Probe> probes;
    };
    // Probes are world points with y upwards. For the first row the 4x2 rectangle has edges at x 2
    // and y 1, so 1.8 is 2 pixels inside and 2.2 is 2 pixels outside.
    const std::vector<Case> cases = {
        {"rect, centred",
         [](ShapeRenderer& s) {
             s.shape = ShapeKind::Rect;
             s.size = {4, 2};
             s.fillColor = kRed;
         },
         0,
         {1, 1},
         {{{1.8f, 0.8f}, kRed}, {{-1.8f, -0.8f}, kRed}, {{2.2f, 0}, kWhite}, {{0, 1.2f}, kWhite}}},
        {"rounded rect cuts its corners",
         [](ShapeRenderer& s) {
             s.shape = ShapeKind::RoundedRect;
             s.size = {4, 4};
             // The corner arc is centred at (1, 1). (1.6, 1.6) is 0.85 from it and inside, while
             // (1.85, 1.85) is 1.2 away and stays white although the 4x4 square contains it.
             s.radius = 1;
             s.fillColor = kGreen;
         },
         0,
         {1, 1},
         {{{0, 0}, kGreen},
          {{1.9f, 0}, kGreen},
          {{1.6f, 1.6f}, kGreen},
          {{1.85f, 1.85f}, kWhite},
          {{-1.85f, -1.85f}, kWhite}}},
        {"circle",
         [](ShapeRenderer& s) {
             s.shape = ShapeKind::Circle;
             // (1.2, 1.2) is about 1.7 from the centre, outside the circle but inside the square
             // around it.
             s.radius = 1.5f;
             s.fillColor = kBlue;
         },
         0,
         {1, 1},
         {{{0, 1.35f}, kBlue}, {{-1.35f, 0}, kBlue}, {{1.2f, 1.2f}, kWhite}, {{0, 1.7f}, kWhite}}},
        {"concave polygon leaves its notch empty",
         [](ShapeRenderer& s) {
             s.shape = ShapeKind::Polygon;
             // An L with its inner corner at (1, 1); the probe at (2, 2) lies between the two
             // arms.
             s.points = {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}};
             s.fillColor = kRed;
         },
         0,
         {1, 1},
         {{{2.5f, 0.5f}, kRed}, {{0.5f, 2.5f}, kRed}, {{2, 2}, kWhite}, {{-0.3f, 1}, kWhite}}},
        {"polyline with round caps",
         [](ShapeRenderer& s) {
             s.shape = ShapeKind::Polyline;
             s.points = {{-3, -2}, {3, -2}};
             // Half the width is 0.3, so the round cap reaches x -3.3: -3.2 is ink and -3.45 is
             // not. The red fill set below must not show, as a polyline uses its line colour
             // alone.
             s.lineWidth = 0.6f;
             s.lineColor = kBlack;
             s.fillColor = kRed;
         },
         0,
         {1, 1},
         {{{0, -2}, kBlack},
          {{0, -2.45f}, kWhite},
          {{-3.2f, -2}, kBlack},
          {{-3.45f, -2}, kWhite},
          {{0, 0}, kWhite}}},
        {"outline only",
         [](ShapeRenderer& s) {
             s.shape = ShapeKind::Rect;
             s.size = {4, 2};
             s.fillColor = kClear;
             // The line is centred on the edge: at x 2 it covers 1.8 to 2.2, so 2.35 is white. The
             // clear fill leaves the middle white too.
             s.lineWidth = 0.4f;
             s.lineColor = kBlue;
         },
         0,
         {1, 1},
         {{{2, 0}, kBlue}, {{0, -1}, kBlue}, {{0, 0}, kWhite}, {{2.35f, 0}, kWhite}}},
        {"filled and outlined circle",
         [](ShapeRenderer& s) {
             s.shape = ShapeKind::Circle;
             s.radius = 2;
             s.fillColor = kGreen;
             s.lineWidth = 0.4f;
             s.lineColor = kBlack;
         },
         0,
         {1, 1},
         {{{0, 0}, kGreen}, {{0, 2}, kBlack}, {{-2, 0}, kBlack}, {{0, 2.35f}, kWhite}}},
        {"turned with its object",
         [](ShapeRenderer& s) {
             s.shape = ShapeKind::Rect;
             // Turned 45 degrees counter-clockwise, the bar passes through (1.2, 1.2), about 1.7
             // along its half length of 2.5. Unturned, it would cover (1.8, 0) instead.
             s.size = {5, 0.6f};
             s.fillColor = kRed;
         },
         45,
         {1, 1},
         {{{1.2f, 1.2f}, kRed}, {{-1.2f, -1.2f}, kRed}, {{1.8f, 0}, kWhite}}},
        {"stretched by its object's scale",
         [](ShapeRenderer& s) {
             s.shape = ShapeKind::Circle;
             // Scaled by 2 in x, the circle becomes an ellipse 2 wide and 1 high from its centre.
             // (1.5, 0.8) gives 0.56 + 0.64 = 1.2, which is over 1 and so outside.
             s.radius = 1;
             s.fillColor = kBlue;
         },
         0,
         {2, 1},
         {{{1.8f, 0}, kBlue}, {{0, 0.85f}, kBlue}, {{0, 1.2f}, kWhite}, {{1.5f, 0.8f}, kWhite}}},
        {"mirrored polygon",
         [](ShapeRenderer& s) {
             s.shape = ShapeKind::Polygon;
             // An x scale of -1 moves the triangle left of the origin and also reverses the
             // winding of its points, so the fill must work for either direction.
             s.points = {{0, 0}, {3, 0}, {0, 3}};
             s.fillColor = kRed;
         },
         0,
         {-1, 1},
         {{{-1, 1}, kRed}, {{1, 1}, kWhite}}},
    };
    for (const Case& c : cases) {
        auto& object = Spawn("Shape");
        object.transform().SetLocalRotation(c.rotation);
        object.transform().SetLocalScale(c.scale);
        auto* shape = object.AddComponent<ShapeRenderer>();
        c.setup(*shape);
        const engine::Image frame = Render();
        for (const Probe& p : c.probes)
            EXPECT_EQ(At(frame, p.world), Px(p.color)) << c.name << " at " << p.world.x << "," << p.world.y;
        // The object is destroyed and a frame stepped before the next row, so that this shape
        // cannot show up under the next row's probes.
        engine::Destroy(&object);
        engine().StepFrames(1);
    }
}

TEST_F(ShapeRendererTest, SortingOrderAndViewPlacement) {
    auto* back = Spawn("Back").AddComponent<ShapeRenderer>();
    auto* front = Spawn("Front").AddComponent<ShapeRenderer>();
    back->size = front->size = {2, 2};
    back->fillColor = kRed;
    front->fillColor = kBlue;
    // The other shape keeps its default order and was added later, so only the sorting order can
    // bring this one to the top.
    back->sortingOrder = 3;
    EXPECT_EQ(At(Render(), {0, 0}), Px(kRed)) << "order 3 over order 0, whatever came first";
    back->sortingOrder = -3;
    EXPECT_EQ(At(Render(), {0, 0}), Px(kBlue));

    // Shapes are in the world: moving the view moves them on the frame.
    system_->view().centre = {10, 0};
    // With the view centred on x 10, world x 10 is at pixel 100 and world x 0 at pixel 0. The red
    // shape spans -1 to 1, so its right half still covers pixels 0 to 10.
    front->transform().SetPosition(Vec2{10, 0});
    const engine::Image frame = Render();
    EXPECT_EQ(frame.At(100, 50), Px(kBlue));
    EXPECT_EQ(frame.At(5, 50), Px(kRed)) << "the other stays at the world origin, now the frame's left edge";
    EXPECT_EQ(frame.At(30, 50), Px(kWhite));
}

}  // namespace
