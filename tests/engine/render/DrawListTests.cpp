/*
 * Checks that draw commands come out in the right order, place and colour. Commands are recorded
 * in a DrawList under a DrawKey; Flush sorts them, draws them through a View onto a headless
 * renderer and empties the list. The fixture then reads the frame back, and the tests compare
 * single pixels or the bounds of the drawn ink. World coordinates have y up and are scaled by the
 * view, while screen coordinates are pixels with y down.
 */
#include "engine/render/DrawList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/FontFiles.h"
#include "engine/render/RenderTestSupport.h"
#include "engine/render/Renderer.h"

namespace {

using engine::Color;
using engine::DrawKey;
using engine::DrawList;
using engine::Image;
using engine::Rect;
using engine::Rgba8;
using engine::Stroke;
using engine::TextureDraw;
using engine::Vec2;
using engine::View;
using korvex::test::Headless;
using korvex::test::InkBounds;
using korvex::test::kBlue;
using korvex::test::kGreen;
using korvex::test::kInk;
using korvex::test::kRed;
using korvex::test::kWhite;
using korvex::test::Px;

// 200x100 pixels, 10 per world unit, world origin at the middle (100, 50).
const View kView{{0, 0}, 5, {0, 0, 200, 100}};

// A failed ASSERT in SetUp keeps the test body from running, so the tests use renderer_ without
// checking it again.
class RenderDrawListTest : public ::testing::Test {
protected:
    void SetUp() override {
        renderer_ = Headless(200, 100);
        ASSERT_TRUE(renderer_);
    }
    // Every call starts from a white frame, so colour left from an earlier call can appear just if
    // the list kept its commands.
    Image Flush(const View& view = kView) {
        renderer_->BeginFrame(kWhite);
        list_.Flush(*renderer_, view);
        return renderer_->ReadPixels();
    }

    std::unique_ptr<engine::Renderer> renderer_;
    DrawList list_;
};

TEST_F(RenderDrawListTest, OrderIsSpaceThenLayerThenOrderThenSubmission) {
    struct Case {
        std::string name;
        DrawKey first;
        DrawKey second;
        // Tells which colour must win: blue for the second command, red for the first.
        bool secondOnTop;
    };
    // The arguments are the layer and then the order inside it. For example, World(0, 100) lies
    // under World(1, -100), because order counts just between commands of the same layer.
    const Case cases[] = {
        {"higher layer on top", DrawKey::World(0), DrawKey::World(1), true},
        {"layer beats submission", DrawKey::World(1), DrawKey::World(0), false},
        {"order inside a layer", DrawKey::World(2, 5), DrawKey::World(2, 2), false},
        {"layer beats order", DrawKey::World(0, 100), DrawKey::World(1, -100), true},
        {"equal keys keep submission order", DrawKey::World(3, 3), DrawKey::World(3, 3), true},
        {"negative layers go behind", DrawKey::World(0), DrawKey::World(-1), false},
        {"screen over world whatever the layer", DrawKey::Screen(-100), DrawKey::World(100), false},
        {"screen layers sort too", DrawKey::Screen(50), DrawKey::Screen(100), true},
    };
    for (const auto& c : cases) {
        // Both fill the frame: world rect over the whole view, screen rect over all pixels.
        auto submit = [&](DrawKey key, Color color) {
            if (key.space == engine::Space::World)
                list_.FillRect(key, Rect{-10, -5, 20, 10}, color);
            else
                list_.FillRect(key, Rect{0, 0, 200, 100}, color);
        };
        // Both rects cover the same pixels, so one sample in the middle shows which was drawn
        // last.
        submit(c.first, kRed);
        submit(c.second, kBlue);
        EXPECT_EQ(Flush().At(100, 50), Px(c.secondOnTop ? kBlue : kRed)) << c.name;
    }
}

TEST_F(RenderDrawListTest, ManyEqualKeysStayInSubmissionOrder) {
    // Enough commands that an unstable sort would shuffle them.
    const Color colors[] = {kRed, kGreen, kBlue};
    // The radius shrinks from 4.99 for the first circle to 2 for the last, but all of them cover
    // the middle, so the pixel there has the colour of the circle drawn last.
    for (int i = 0; i < 300; ++i)
        list_.FillCircle(DrawKey::World(1, 1), {0, 0}, 2 + (299 - i) * 0.01f, colors[i % 3]);
    // 299 % 3 is 2, so blue is expected.
    EXPECT_EQ(Flush().At(100, 50), Px(colors[299 % 3]));
}

TEST_F(RenderDrawListTest, WorldShapesLandWhereTheViewPutsThem) {
    // The view puts world (x, y) at pixel (100 + 10x, 50 - 10y). The triangle's corners thus land
    // at (20, 90), (40, 90) and (20, 70).
    const Vec2 triangle[] = {{-8, -4}, {-6, -4}, {-8, -2}};
    const Vec2 line[] = {{2, -3}, {8, -3}};
    list_.FillRect(DrawKey::World(), Rect{2, 1, 1, 2}, kInk);    // pixels x 120..130, y 20..40
    list_.FillCircle(DrawKey::World(), {-5, 2}, 1, kBlue);       // pixels around (50, 30), radius 10
    list_.FillPolygon(DrawKey::World(), triangle, kGreen);       // right angle at pixel (20, 90)
    list_.Polyline(DrawKey::World(), line, Stroke{0.4f}, kRed);  // pixels x 120..180, y 78..82
    const Image frame = Flush();

    EXPECT_EQ(frame.At(121, 21), Px(kInk));
    EXPECT_EQ(frame.At(128, 38), Px(kInk));
    EXPECT_EQ(frame.At(131, 30), Px(kWhite));
    // Just below the rect's lower edge at y 40. A rect growing down from its origin would cover
    // this pixel.
    EXPECT_EQ(frame.At(125, 41), Px(kWhite)) << "world rect grows up from its bottom-left";
    EXPECT_EQ(frame.At(125, 18), Px(kWhite));

    EXPECT_EQ(frame.At(50, 30), Px(kBlue));
    EXPECT_EQ(frame.At(50, 21), Px(kBlue));
    EXPECT_EQ(frame.At(50, 18), Px(kWhite)) << "radius scales with the view";

    EXPECT_EQ(frame.At(21, 88), Px(kGreen));
    EXPECT_EQ(frame.At(21, 72), Px(kGreen)) << "y up: the apex is above on screen";
    // Inside the triangle's bounding box but beyond its slanted side, so a filled box would fail
    // here.
    EXPECT_EQ(frame.At(38, 72), Px(kWhite));

    EXPECT_EQ(frame.At(150, 80), Px(kRed));
    // The stroke of 0.4 units is 4 pixels wide and centred on y 80, so it ends at 82.
    EXPECT_EQ(frame.At(150, 83), Px(kWhite)) << "width scales with the view";
}

TEST_F(RenderDrawListTest, WorldTexturesStayUprightAndTurnCounterClockwise) {
    // Red top-left, green top-right, blue bottom half.
    Image art(4, 4, Px(kBlue));
    // Image rows count from the top, so these two fills are the upper quarters of the picture.
    art.FillRect(0, 0, 2, 2, Px(kRed));
    art.FillRect(2, 0, 2, 2, Px(kGreen));
    auto texture = renderer_->CreateTexture(art);
    ASSERT_TRUE(texture.ok());
    struct Probe {
        int x;
        int y;
        Color color;
    };
    struct Case {
        std::string name;
        // Degrees, counter-clockwise as seen on screen.
        float rotation;
        // Multiplies the width; -1 keeps the size and swaps left and right.
        float scaleX;
        std::vector<Probe> probes;
    };
    // 4 units square with its feet at the origin: upright it covers pixels x 80..120, y 10..50.
    const Case cases[] = {
        {"upright",
         0,
         1,
         {{90, 20, kRed}, {110, 20, kGreen}, {100, 45, kBlue}, {100, 5, kWhite}, {70, 30, kWhite}}},
        {"mirrored by a negative x scale", 0, -1, {{90, 20, kGreen}, {110, 20, kRed}, {100, 45, kBlue}}},
        // About the feet: lying left of the origin, pixels x 60..100, y 30..70, its top pointing left.
        {"turned 90 counter-clockwise",
         90,
         1,
         {{70, 60, kRed}, {70, 40, kGreen}, {90, 50, kBlue}, {105, 50, kWhite}, {80, 25, kWhite}}},
    };
    for (const auto& c : cases) {
        TextureDraw d;
        d.texture = texture.value();
        d.position = {0, 0};
        d.size = {4 * c.scaleX, 4};
        // Halfway across and at the bottom edge, so position is the middle of the feet. A mirrored
        // draw therefore still covers x 80..120.
        d.pivot = {0.5f, 0};
        // A quarter turn takes an offset (x, y) from the feet to (-y, x). The middle of the red
        // part, (-1, 3), moves to (-3, -1), which is pixel (70, 60).
        d.rotation = c.rotation;
        list_.DrawTexture(DrawKey::World(), d);
        const Image frame = Flush();
        for (const Probe& p : c.probes)
            EXPECT_EQ(frame.At(p.x, p.y), Px(p.color)) << c.name << " at " << p.x << "," << p.y;
    }
}

TEST_F(RenderDrawListTest, ClipAppliesToLaterCommandsAndTheViewportToWorldOnes) {
    list_.FillRect(DrawKey::Screen(), Rect{0, 0, 200, 100}, kRed);
    // The red rect was submitted before the clip and stays whole although drawing happens later,
    // in Flush. The blue one keeps just x 0..50, so pixel 100 is still red.
    list_.SetClip(Rect{0, 0, 50, 100});
    list_.FillRect(DrawKey::Screen(1), Rect{0, 0, 200, 100}, kBlue);
    EXPECT_EQ(list_.clip(), (Rect{0, 0, 50, 100}));
    Image frame = Flush();
    EXPECT_EQ(frame.At(10, 50), Px(kBlue));
    EXPECT_EQ(frame.At(100, 50), Px(kRed));
    EXPECT_FALSE(list_.clip().has_value()) << "Flush resets the clip";

    // World drawing stays inside a viewport that is not the whole frame.
    const View left{{0, 0}, 5, {0, 0, 100, 100}};
    // Far larger than the view, so the viewport alone decides where green ends, at x 100.
    list_.FillRect(DrawKey::World(), Rect{-100, -100, 200, 200}, kGreen);
    list_.FillRect(DrawKey::Screen(), Rect{150, 0, 10, 10}, kBlue);
    frame = Flush(left);
    EXPECT_EQ(frame.At(50, 50), Px(kGreen));
    EXPECT_EQ(frame.At(120, 50), Px(kWhite));
    EXPECT_EQ(frame.At(155, 5), Px(kBlue)) << "screen drawing is not held to the world viewport";
}

TEST_F(RenderDrawListTest, GeometryKeepsVertexColoursAndFlushEmpties) {
    // The corners are bottom left, bottom right and top left. The triangle fills the lower left
    // half of the frame, and pixel (190, 10) lies outside it.
    const engine::Vertex tri[3] = {{{-10, -5}, kRed, {}}, {{10, -5}, kRed, {}}, {{-10, 5}, kBlue, {}}};
    const int indices[3] = {0, 1, 2};
    list_.DrawGeometry(DrawKey::World(), tri, indices);
    EXPECT_EQ(list_.size(), 1u);
    const Image frame = Flush();
    EXPECT_TRUE(list_.empty());
    const Rgba8 nearBlue = frame.At(2, 2);
    const Rgba8 nearRed = frame.At(2, 97);
    // Colours blend across the triangle, so near a corner the channel is just strong and not
    // exact.
    EXPECT_GT(nearBlue.b, 200);
    EXPECT_GT(nearRed.r, 200);
    EXPECT_EQ(frame.At(190, 10), Px(kWhite));
    EXPECT_EQ(Flush().At(2, 97), Px(kWhite)) << "nothing left to draw";
}

TEST_F(RenderDrawListTest, TextIsPlacedBySpace) {
    auto path = engine::FindFontFile();
    // Text needs an installed font; without one the test is skipped and does not fail.
    if (!path.ok()) GTEST_SKIP() << "no interface font, text is not covered: " << path.error();
    auto font = renderer_->LoadFont(path.value());
    ASSERT_TRUE(font.ok()) << font.error();

    list_.DrawText(DrawKey::Screen(), {font.value(), "começar", 20, false, false, {10, 10}, kInk});
    Rect ink = InkBounds(Flush(), Px(kWhite));
    ASSERT_FALSE(ink.empty());
    EXPECT_GE(ink.x, 10);
    // The first glyph may start a little right of the given position, so a few pixels are allowed.
    EXPECT_LT(ink.x, 14);
    EXPECT_GE(ink.y, 10);

    // World text: top-left at world (1, 2) is pixel (110, 30); 2 units tall is 20 pixels.
    list_.DrawText(DrawKey::World(), {font.value(), "começar", 2, false, false, {1, 2}, kInk});
    ink = InkBounds(Flush(), Px(kWhite));
    ASSERT_FALSE(ink.empty());
    EXPECT_GE(ink.x, 110);
    EXPECT_LT(ink.x, 114);
    EXPECT_GE(ink.y, 30);
    // Two world units are 20 pixels in this view, so measuring at size 20 gives the width the
    // world text should have. One extra pixel is allowed at the right edge.
    const engine::Vec2 box = renderer_->MeasureText({font.value(), "começar", 20});
    EXPECT_LE(ink.x + ink.width, 110 + box.x + 1);
}

}  // namespace
