/*
 * Checks where boxes land once anchors, pivot, offsets and scale are applied, and how a canvas
 * maps its units to the window. The fixture builds a canvas in a 1280x720 window with one
 * off-centre parent box; the tests hang nodes under it, set their fields and read the rects
 * straight back without running a frame. World rects are in canvas units with y up, screen rects
 * in window pixels with y down.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/RectNode.h"
#include "engine/ui/UiTestSupport.h"

namespace {

using engine::Canvas;
using engine::CanvasScaling;
using engine::Rect;
using engine::RectNode;
using engine::Vec2;
using korvex::test::RectNear;

class UiRectTest : public korvex::test::UiFixture {
protected:
    void SetUp() override {
        canvas_ = &MakeCanvas();
        parent_ = &Box("Parent", canvas_->gameObject(), {100, 50, 400, 300});
    }

    // Fields a test leaves unset keep RectNode's defaults. The scale test relies on them: its
    // 100x100 child has to be centred on the parent at (300, 200).
    RectNode& Child(std::string name = "Child") {
        auto& o = Spawn(std::move(name), &parent_->gameObject());
        return *o.AddComponent<RectNode>();
    }

    Canvas* canvas_ = nullptr;
    RectNode* parent_ = nullptr;
};

struct RectCase {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Rect expected;
};

// Along each axis the size is the anchor span plus sizeDelta, and the pivot lands at its own
// fraction of that span plus anchoredPosition. For the uneven insets the width is 400 - 40 = 360
// and the pivot is at x 300 - 10 = 290, so the left edge is 290 - 180 = 110.
TEST_F(UiRectTest, AnchorsPivotAndOffsetsPlaceTheBoxInItsParent) {
    // Parent box: x 100..500, y 50..350 on the canvas.
    const RectCase cases[] = {
        {"fixed at the centre", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}, {250, 175, 100, 50}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {30, 40}, {110, 70, 30, 40}},
        {"top-right corner, inward offsets",
         {1, 1},
         {1, 1},
         {1, 1},
         {-10, -20},
         {30, 40},
         {460, 290, 30, 40}},
        {"pivot on the right edge", {.5f, .5f}, {.5f, .5f}, {1, 0}, {0, 0}, {100, 50}, {200, 200, 100, 50}},
        {"stretched over the parent", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}, {100, 50, 400, 300}},
        {"stretched with insets", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -40}, {110, 70, 380, 260}},
        {"stretched, uneven insets", {0, 0}, {1, 1}, {.5f, .5f}, {-10, -5}, {-40, -20}, {110, 55, 360, 280}},
        {"strip along the top", {0, 1}, {1, 1}, {.5f, 1}, {0, 0}, {0, 60}, {100, 290, 400, 60}},
        {"column at a quarter", {.25f, 0}, {.25f, 1}, {.5f, .5f}, {0, 0}, {20, 0}, {190, 50, 20, 300}},
        {"anchors outside 0..1 clamp", {-1, -1}, {2, 2}, {.5f, .5f}, {0, 0}, {0, 0}, {100, 50, 400, 300}},
    };
    for (const RectCase& c : cases) {
        RectNode& node = Child(c.name);
        node.anchorMin = c.anchorMin;
        node.anchorMax = c.anchorMax;
        node.pivot = c.pivot;
        node.anchoredPosition = c.anchoredPosition;
        node.sizeDelta = c.sizeDelta;
        EXPECT_TRUE(RectNear(node.GetWorldRect(), c.expected)) << c.name;
        EXPECT_EQ(node.GetParentRect(), (Rect{100, 50, 400, 300})) << c.name;
        // Window pixels: same size, y flipped on the 720-high window.
        const Rect screen = node.GetScreenRect();
        // A rect starts at its bottom edge on the canvas but at its top edge in the window, so the
        // height is subtracted too: y 175 with height 50 gives 720 - 175 - 50 = 495.
        EXPECT_TRUE(RectNear(screen, {c.expected.x, 720 - c.expected.y - c.expected.height, c.expected.width,
                                      c.expected.height}))
            << c.name;
    }
}

TEST_F(UiRectTest, OffsetHelpersEditCornersAndKeepTheOtherOne) {
    RectNode& node = Child();
    node.StretchToParent();
    EXPECT_EQ(node.GetWorldRect(), (Rect{100, 50, 400, 300}));

    // Offsets are measured from the anchored corners, here the parent's: 100 + 10 = 110 on the
    // left and 500 - 30 = 470 on the right, hence 360 wide.
    node.SetOffsets({10, 5}, {-30, -15});
    EXPECT_TRUE(RectNear(node.GetWorldRect(), {110, 55, 360, 280}));
    EXPECT_EQ(node.offsetMin(), (Vec2{10, 5}));
    EXPECT_EQ(node.offsetMax(), (Vec2{-30, -15}));

    node.SetOffsetMax({0, 0});
    EXPECT_TRUE(RectNear(node.GetWorldRect(), {110, 55, 390, 295})) << "the far edge alone moved";
    EXPECT_EQ(node.offsetMin(), (Vec2{10, 5}));

    // On a stretched axis SetSize works through sizeDelta; on a fixed one it is the size.
    node.anchorMin = {0, .5f};
    node.anchorMax = {1, .5f};
    // The anchors span 400 in x, so a width of 200 needs sizeDelta.x = 200 - 400 = -200. In y they
    // meet, and 80 is stored as it is.
    node.SetSize({200, 80});
    EXPECT_TRUE(RectNear({0, 0, node.size().x, node.size().y}, {0, 0, 200, 80}));
    EXPECT_EQ(node.sizeDelta, (Vec2{-200, 80}));
}

TEST_F(UiRectTest, ScaleTurnsAroundThePivotAndCarriesToChildren) {
    RectNode& box = Child("Scaled");
    box.sizeDelta = {100, 100};
    box.transform().SetLocalScale(Vec2{2, 2});
    EXPECT_TRUE(RectNear(box.GetWorldRect(), {200, 100, 200, 200})) << "centre (300, 200) stays";
    EXPECT_TRUE(RectNear({0, 0, box.size().x, box.size().y}, {0, 0, 100, 100})) << "layout size is unscaled";

    auto& inner = *Spawn("Inner", &box.gameObject()).AddComponent<RectNode>();
    inner.sizeDelta = {10, 10};
    inner.anchoredPosition = {20, 0};
    // The parent's scale doubles the offset as well as the size: the centre moves to 300 + 20 * 2
    // = 340, and a width of 20 then starts at 330.
    EXPECT_TRUE(RectNear(inner.GetWorldRect(), {330, 190, 20, 20}));
    EXPECT_NEAR(inner.GetWorldPivot().x, 340, 0.01f);

    // The box spans 250..350 around its pivot at 300, so mirroring swaps the two edges, and the
    // rect must still come back with a positive width.
    box.transform().SetLocalScale(Vec2{-1, 1});
    EXPECT_TRUE(RectNear(box.GetWorldRect(), {250, 150, 100, 100})) << "a mirror keeps the box";
}

TEST_F(UiRectTest, ObjectsWithoutANodeLayOutInTheirParentsBox) {
    auto& group = Spawn("Group", &parent_->gameObject());
    auto& leaf = *Spawn("Leaf", &group).AddComponent<RectNode>();
    leaf.StretchToParent();
    EXPECT_EQ(leaf.GetWorldRect(), (Rect{100, 50, 400, 300}));
    EXPECT_EQ(leaf.GetCanvas(), canvas_);

    // The canvas object's own node is ignored: its box is the whole canvas.
    auto* own = canvas_->gameObject().AddComponent<RectNode>();
    own->sizeDelta = {5, 5};
    EXPECT_EQ(own->GetWorldRect(), (Rect{0, 0, 1280, 720}));
}

struct ScaleCase {
    engine::PixelSize window;
    CanvasScaling scaling;
    float match;
    float pixelScale;
    float expectedScale;
};

// FitReference compares the window with 1280x720 on each axis, and match weighs the two ratios.
// For 1920x720 they are 1.5 and 1, and match 0.5 gives their geometric mean, sqrt(1.5), not the
// average 1.25. An empty window has to give scale 1, since a scale of 0 could not be inverted.
TEST_F(UiRectTest, CanvasScaleKeepsTheReferenceResolution) {
    const ScaleCase cases[] = {
        {{1280, 720}, CanvasScaling::FitReference, 0.5f, 1, 1},
        {{2560, 1440}, CanvasScaling::FitReference, 0.5f, 1, 2},
        {{640, 360}, CanvasScaling::FitReference, 0.0f, 1, 0.5f},
        // A wider phone: match width grows everything, match height keeps it, half-way blends.
        {{1920, 720}, CanvasScaling::FitReference, 0.0f, 1, 1.5f},
        {{1920, 720}, CanvasScaling::FitReference, 1.0f, 1, 1},
        {{1920, 720}, CanvasScaling::FitReference, 0.5f, 1, std::sqrt(1.5f)},
        {{1920, 720}, CanvasScaling::ConstantPixels, 0.5f, 2, 2},
        {{0, 0}, CanvasScaling::FitReference, 0.5f, 1, 1},
    };
    for (const ScaleCase& c : cases) {
        // The window size is static state on Canvas; the fixture's constructor sets it to 1280x720
        // again for the next test.
        Canvas::SetScreenSizeWithoutRenderer(c.window);
        canvas_->scaling = c.scaling;
        canvas_->match = c.match;
        canvas_->pixelScale = c.pixelScale;
        const float f = canvas_->ScaleFactor();
        EXPECT_NEAR(f, c.expectedScale, 1e-4f)
            << c.window.width << "x" << c.window.height << " match " << c.match;
        EXPECT_NEAR(canvas_->Size().x * f, static_cast<float>(c.window.width), 1e-2f);

        const Vec2 screen{12, 34};
        const Vec2 back = canvas_->CanvasToScreen(canvas_->ScreenToCanvas(screen));
        EXPECT_NEAR(back.x, screen.x, 1e-3f);
        EXPECT_NEAR(back.y, screen.y, 1e-3f);
    }
    Canvas::SetScreenSizeWithoutRenderer({2560, 1440});
    // Both ratios are 2 here, so the match left over from the last case has no effect. The
    // parent's top edge, at y 350, is 370 below the canvas's top, which makes window y 740.
    canvas_->scaling = CanvasScaling::FitReference;
    EXPECT_EQ(canvas_->ScreenToCanvas({0, 0}), (Vec2{0, 720})) << "the window's top-left is the canvas's top";
    EXPECT_TRUE(RectNear(parent_->GetScreenRect(), {200, 740, 800, 600})) << "boxes scale with the window";
}

}  // namespace
