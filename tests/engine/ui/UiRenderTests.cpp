/*
 * Draws labels and images into a headless 320x120 frame and judges the result by its pixels. Each
 * test sets up canvases and boxes, calls Render to run one frame and read the image back, then
 * probes single points or measures a colour with Count and Bounds. Boxes are placed in canvas
 * units with y up, while pixels are read with y down, so a window row is 120 minus the canvas y.
 * The label tests skip themselves when no font is found.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "engine/render/FontFiles.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTestSupport.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Label.h"
#include "engine/ui/RichText.h"
#include "engine/ui/SpriteSheet.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiTestSupport.h"

namespace {

using engine::Canvas;
using engine::CanvasScaling;
using engine::Color;
using engine::Image;
using engine::Label;
using engine::Rect;
using engine::Rgba8;
using engine::UiImage;
using korvex::test::InkBounds;
using korvex::test::kWhite;
using korvex::test::Near;
using korvex::test::Px;

// The markup's #E01010 is (224, 16, 16), while these rounded fractions come to about 224.4 and
// 15.3, so comparisons with it need a little tolerance.
constexpr Color kTextRed{0.88f, 0.06f, 0.06f, 1};
constexpr Color kIconGreen{0, 1, 0, 1};
constexpr Color kIconBlue{0, 0, 1, 1};

class UiRenderTest : public korvex::test::UiFixture {
protected:
    void SetUp() override {
        auto renderer = korvex::test::Headless(320, 120);
        ASSERT_TRUE(renderer);
        system_ =
            std::make_unique<engine::RenderSystem>(std::move(renderer), engine::RenderSystemDef{kWhite});
        engine().AddSystem(system_.get());
    }
    // The engine was given a raw pointer, so the system is removed there before the unique_ptr
    // frees it. gtest also calls TearDown after a failed or skipped SetUp, when system_ is still
    // null.
    void TearDown() override {
        if (system_) engine().RemoveSystem(system_.get());
        system_.reset();
        UiFixture::TearDown();
    }

    // Canvas units are the 320x120 frame's pixels, y up.
    Canvas& PixelCanvas(int order = 0) {
        Canvas& canvas = MakeCanvas("Canvas" + std::to_string(order), order);
        canvas.scaling = CanvasScaling::ConstantPixels;
        return canvas;
    }

    Image Render() {
        Frame();
        return system_->renderer().ReadPixels();
    }

    // The range is half-open: {10, 20, 300, 80} reads x 10..309 and y 20..99, and pixels outside
    // the image are skipped. The rect is in image pixels with y down, not in canvas units.
    static int Count(const Image& image, Rgba8 colour, const Rect& within, int tolerance = 2) {
        int n = 0;
        for (int y = static_cast<int>(within.y); y < static_cast<int>(within.y + within.height); ++y)
            for (int x = static_cast<int>(within.x); x < static_cast<int>(within.x + within.width); ++x)
                if (image.InBounds(x, y) && Near(image.At(x, y), colour, tolerance)) ++n;
        return n;
    }

    // Matching pixels are painted black on a white mask, so InkBounds measures this one colour and
    // ignores whatever else was drawn.
    static Rect Bounds(const Image& image, Rgba8 colour) {
        Image mask(image.width(), image.height(), Px(kWhite));
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (Near(image.At(x, y), colour, 2)) mask.Set(x, y, {0, 0, 0, 255});
        return InkBounds(mask, Px(kWhite));
    }

    std::unique_ptr<engine::RenderSystem> system_;
};

class UiLabelRenderTest : public UiRenderTest {
protected:
    // The font is looked up first because GTEST_SKIP returns from SetUp: without a font no
    // renderer is created and the test body does not run.
    void SetUp() override {
        auto font = engine::FindFontFile();
        if (!font.ok()) GTEST_SKIP() << "no interface font, labels are not covered: " << font.error();
        UiRenderTest::SetUp();
    }
};

TEST_F(UiLabelRenderTest, RichTextShowsColouredTextAndTheInlineIcon) {
    // Two 8x8 icons side by side: 0 green, 1 blue.
    Image icons(16, 8, Px(kIconGreen));
    icons.FillRect(8, 0, 8, 8, Px(kIconBlue));
    auto texture = system_->renderer().CreateTexture(icons);
    ASSERT_TRUE(texture.ok()) << texture.error();
    engine::SpriteSheet sheet;
    sheet.texture = texture.value();
    sheet.columns = 2;

    Canvas& canvas = PixelCanvas();
    auto& box = Box("Prize", canvas.gameObject(), {10, 20, 300, 80});  // window x 10..310, y 20..100
    auto* label = box.gameObject().AddComponent<Label>();
    label->text = "<color=#E01010>GRÁTIS</color> <sprite=1>";
    label->fontSize = 40;
    label->color = {0, 0, 0, 1};
    label->SetSpriteSheet(&sheet);

    const Image frame = Render();
    // The box leaves 20 units free both above and below in the 120-high frame, so the same rect
    // holds with y up and with y down.
    const Rect labelBox{10, 20, 300, 80};
    EXPECT_GT(Count(frame, Px(kTextRed), labelBox, 3), 60) << "the coloured run's glyph stems";
    // A tolerance as wide as 40 is fine here: blends of this red with white keep their red channel
    // at about 224 or more, far from black.
    EXPECT_EQ(Count(frame, Px({0, 0, 0, 1}), {0, 0, 320, 120}, 40), 0) << "no glyph kept the base colour";
    EXPECT_EQ(Count(frame, Px(kIconGreen), {0, 0, 320, 120}), 0) << "icon 1 is the blue cell, not the green";

    const Rect red = Bounds(frame, Px(kTextRed));
    const Rect blue = Bounds(frame, Px(kIconBlue));
    ASSERT_FALSE(red.empty());
    ASSERT_FALSE(blue.empty());
    EXPECT_NEAR(blue.width, 40, 2) << "icons are as tall as the text and keep the cell's shape";
    EXPECT_NEAR(blue.height, 40, 2);
    // A full 40x40 icon has 1600 pixels; 1400 leaves room for blended edges but still demands a
    // solid block.
    EXPECT_GT(Count(frame, Px(kIconBlue), blue), 1400);
    EXPECT_GT(blue.x, red.x + red.width) << "after the word and its space";
    EXPECT_LT(blue.x, red.x + red.width + 30);
    for (const Rect& ink : {red, blue}) {
        EXPECT_GE(ink.x, labelBox.x);
        EXPECT_GE(ink.y, labelBox.y);
        EXPECT_LE(ink.x + ink.width, labelBox.x + labelBox.width);
        EXPECT_LE(ink.y + ink.height, labelBox.y + labelBox.height);
    }
}

TEST_F(UiLabelRenderTest, EscapedMarkupIsDrawnAsItsCharacters) {
    Canvas& canvas = PixelCanvas();
    auto& box = Box("Name", canvas.gameObject(), {0, 0, 320, 120});
    auto* label = box.gameObject().AddComponent<Label>();
    label->fontSize = 20;
    label->color = {0, 0, 0, 1};
    label->overflow = engine::TextOverflow::Overflow;

    label->text = std::string(1, 'x');  // a literal here trips GCC 12's false -Wrestrict
    const Rect alone = InkBounds(Render(), Px(kWhite));
    label->text = engine::EscapeRichText("<color=#FF0000>x</color>");
    const Image escaped = Render();
    const Rect shown = InkBounds(escaped, Px(kWhite));
    EXPECT_EQ(Count(escaped, Px({1, 0, 0, 1}), {0, 0, 320, 120}, 60), 0) << "the name could not turn red";
    // The escaped string shows 24 characters: 15 of the opening tag, the x and 8 of the closing
    // tag. Had the tags been consumed, the width would be that of the lone x.
    EXPECT_GT(shown.width, alone.width * 8) << "every character of the tags was drawn";
}

TEST_F(UiRenderTest, ImagesFillStackByOrderAndFadeWithTheirGroup) {
    Canvas& top = PixelCanvas(10);
    Canvas& bottom = PixelCanvas(0);  // created later, still underneath
    auto& over = Box("Over", top.gameObject(), {200, 60, 40, 40});
    over.gameObject().AddComponent<UiImage>()->color = {1, 0, 0, 1};
    auto& under = Box("Under", bottom.gameObject(), {180, 40, 80, 80});
    under.gameObject().AddComponent<UiImage>()->color = {0, 0, 1, 1};

    // Window x 20..120, y 60..100: the left half filled.
    auto& bar = Box("Bar", bottom.gameObject(), {20, 20, 100, 40});
    auto* fill = bar.gameObject().AddComponent<UiImage>();
    fill->color = {0, 0.6f, 0, 1};
    fill->fillMethod = engine::FillMethod::Horizontal;
    fill->fillAmount = 0.5f;

    // Window x 20..60, y 10..50: a quarter sweep from the top, clockwise.
    auto& dial = Box("Dial", bottom.gameObject(), {20, 70, 40, 40});
    auto* sweep = dial.gameObject().AddComponent<UiImage>();
    sweep->color = {0.5f, 0, 0.5f, 1};
    sweep->fillMethod = engine::FillMethod::Radial360;
    sweep->fillOrigin = engine::FillOrigin::Top;
    sweep->fillAmount = 0.25f;

    Image frame = Render();
    // In window pixels Over covers x 200..240, y 20..60 and Under covers x 180..260, y 0..80, so
    // this point lies in both and (190, 70) in Under alone.
    EXPECT_EQ(frame.At(220, 40), Px({1, 0, 0, 1})) << "order 10 over order 0";
    EXPECT_EQ(frame.At(190, 70), Px({0, 0, 1, 1}));
    EXPECT_EQ(frame.At(40, 80), Px(fill->color));
    EXPECT_EQ(frame.At(110, 80), Px(kWhite)) << "the right half is not filled";
    // The dial's centre is (40, 30), and a quarter turn clockwise from the top fills only what is
    // above and to the right of it. The next two points probe the top-left and bottom-right
    // quarters.
    EXPECT_EQ(frame.At(50, 20), Px(sweep->color)) << "top-right quarter";
    EXPECT_EQ(frame.At(30, 20), Px(kWhite));
    EXPECT_EQ(frame.At(50, 40), Px(kWhite));

    // The group sits on the bottom canvas's own object, so its alpha reaches the boxes below it.
    // At 0.5 the bar's green becomes 0.6 * 0.5 + 0.5 = 0.8 over white, and red and blue become
    // 0.5.
    auto* group = bottom.gameObject().AddComponent<engine::CanvasGroup>();
    group->alpha = 0.5f;
    frame = Render();
    EXPECT_TRUE(Near(frame.At(40, 80), Px({0.5f, 0.8f, 0.5f, 1}), 3)) << "half faded over white";
    group->alpha = 0;
    frame = Render();
    EXPECT_EQ(frame.At(40, 80), Px(kWhite));
    EXPECT_EQ(frame.At(190, 70), Px(kWhite));
    EXPECT_EQ(frame.At(220, 40), Px({1, 0, 0, 1})) << "the other canvas is not in the group";
}

// The canvas becomes a 20x10 pixel box centred on the point where its object appears. Halving the
// view's half height from 6 to 3 moves world (2, -1) from window (180, 70) to (200, 80) but must
// not enlarge the box. These points fall on whole pixels, which lets the bounds be compared
// exactly.
TEST_F(UiRenderTest, AFollowingCanvasKeepsItsPixelSizeOverItsObjectInTheWorld) {
    Canvas& tag = PixelCanvas();
    tag.followWorld = true;
    tag.followBoxSize = {20, 10};
    tag.gameObject().AddComponent<UiImage>()->color = {1, 0, 0, 1};
    const Rgba8 red = Px({1, 0, 0, 1});
    engine::View& view = system_->view();
    view.centre = {0, 0};
    for (const auto& [world, halfHeight] :
         {std::pair{engine::Vec2{0, 0}, 6.0f}, std::pair{engine::Vec2{2, -1}, 6.0f},
          std::pair{engine::Vec2{2, -1}, 3.0f}}) {
        view.halfHeight = halfHeight;
        tag.transform().SetPosition(engine::Vec3(world, 0));
        const Image frame = Render();
        const engine::Vec2 at = view.WorldToScreen(world);
        EXPECT_EQ(Bounds(frame, red), (Rect{at.x - 10, at.y - 5, 20, 10}))
            << "at (" << world.x << ", " << world.y << "), half height " << halfHeight;
    }
    // The half height is still 3 from the last case, or 20 pixels per unit, which puts the object
    // near x 2160 in a frame 320 wide.
    tag.transform().SetPosition(engine::Vec3(engine::Vec2{100, 0}, 0));
    EXPECT_EQ(Count(Render(), red, {0, 0, 320, 120}), 0) << "far off screen, nothing is drawn";
}

}  // namespace
