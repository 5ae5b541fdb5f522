/*
 * Checks how textures are loaded, drawn and unloaded by drawing into a 100x100 frame and reading
 * pixels back. The fixture writes a four-colour image to a temporary PNG and loads it, so the
 * colours in a drawn quad tell where each part of the image ended up. The drawing tests follow one
 * path: BeginFrame with white, DrawTexture or DrawGeometry, ReadPixels, then probes at points
 * inside and outside the expected shape. The other checks cover handles and the errors returned
 * for unusable input.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/render/ImageFile.h"
#include "engine/render/RenderTestSupport.h"
#include "engine/render/Renderer.h"
#include "support/TempFolder.h"

namespace {

using engine::Color;
using engine::Image;
using engine::Rect;
using engine::Rgba8;
using engine::TextureDraw;
using engine::TextureHandle;
using korvex::test::Headless;
using korvex::test::kBlue;
using korvex::test::kGreen;
using korvex::test::kRed;
using korvex::test::kWhite;
using korvex::test::kYellow;
using korvex::test::Near;
using korvex::test::Px;
using korvex::test::TempFolder;

// 8x8 in four solid quadrants: red, green on top; blue, yellow below.
Image Quadrants() {
    // Each quadrant has its own colour, so a flip, a turn and a swap of axes all give different
    // arrangements; a symmetric picture would hide some of them.
    Image image(8, 8);
    image.FillRect(0, 0, 4, 4, Px(kRed));
    image.FillRect(4, 0, 4, 4, Px(kGreen));
    image.FillRect(0, 4, 4, 4, Px(kBlue));
    image.FillRect(4, 4, 4, 4, Px(kYellow));
    return image;
}

// A 40x40 quad centred at (50, 50) of a 100x100 frame: its quadrants' middles.
struct Quarters {
    // The order matters: the expected values below are filled in by position.
    Rgba8 topLeft, topRight, bottomLeft, bottomRight;
};
// The quad spans 30 to 70 both ways with its colour border at 50, so 40 and 60 are 10 pixels from
// the nearest edge or border, where blending does not reach.
Quarters Sample(const Image& frame) {
    return {frame.At(40, 40), frame.At(60, 40), frame.At(40, 60), frame.At(60, 60)};
}

// Each test gets a fresh fixture with its own renderer and texture, so unloading in one cannot
// affect another. temp_ is declared before renderer_ and is therefore destroyed after it.
class RenderTextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        renderer_ = Headless(100, 100);
        // A fatal failure in SetUp keeps the test body from running, so the tests use renderer_
        // and texture_ without checking them again.
        ASSERT_TRUE(renderer_);
        ASSERT_TRUE(engine::WritePng(Quadrants(), temp_ / "quadrants.png").ok());
        auto loaded = renderer_->LoadTexture(temp_ / "quadrants.png");
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        texture_ = loaded.value();
    }

    // The pivot stays at its default, which the probes take to be the middle of the quad: 50 minus
    // half of 40 gives 30.
    TextureDraw Centred() const {
        TextureDraw d;
        d.texture = texture_;
        d.position = {50, 50};
        d.size = {40, 40};
        return d;
    }

    TempFolder temp_;
    std::unique_ptr<engine::Renderer> renderer_;
    TextureHandle texture_;
};

TEST_F(RenderTextureTest, LoadedFromPngWithItsSize) {
    EXPECT_TRUE(texture_.valid());
    EXPECT_TRUE(renderer_->IsLoaded(texture_));
    EXPECT_EQ(renderer_->TextureSize(texture_), (engine::PixelSize{8, 8}));
}

// Each expected list is worked out from red, green over blue, yellow. Flips come before the
// rotation: flipY gives blue, yellow over red, green, and a clockwise quarter turn then moves
// bottom-left to top-left and top-left to top-right, giving red, blue over green, yellow. Turning
// first and flipping after would give yellow, green over blue, red.
TEST_F(RenderTextureTest, QuadPlacementFlipsRotationTintAndSource) {
    const Rgba8 r = Px(kRed), g = Px(kGreen), b = Px(kBlue), y = Px(kYellow);
    struct Case {
        std::string name;
        std::function<void(TextureDraw&)> change;
        Quarters expected;
    };
    const Case cases[] = {
        {"as is", [](TextureDraw&) {}, {r, g, b, y}},
        {"flip x", [](TextureDraw& d) { d.flipX = true; }, {g, r, y, b}},
        {"flip y", [](TextureDraw& d) { d.flipY = true; }, {b, y, r, g}},
        {"negative width mirrors", [](TextureDraw& d) { d.size.x = -40; }, {g, r, y, b}},
        // Clockwise on screen: the top-left quarter ends up top-right.
        {"rotated 90", [](TextureDraw& d) { d.rotation = 90; }, {b, r, y, g}},
        {"rotated 180", [](TextureDraw& d) { d.rotation = 180; }, {y, b, g, r}},
        {"flipped y, then rotated 90",
         [](TextureDraw& d) {
             d.rotation = 90;
             d.flipY = true;
         },
         {r, b, g, y}},
        {"flipped x, then rotated 90",
         [](TextureDraw& d) {
             d.rotation = 90;
             d.flipX = true;
         },
         {y, g, b, r}},
        {"flipped x, then rotated 270",
         [](TextureDraw& d) {
             // Three quarters clockwise puts the right column of the flipped image on top, red
             // then blue, so the picture equals flipY with 90.
             d.rotation = 270;
             d.flipX = true;
         },
         {r, b, g, y}},
        {"pivot at the top-left corner",
         [](TextureDraw& d) {
             // With the pivot at the corner, position names the quad's top-left, so 30 plus 40
             // covers the same area as the centred case.
             d.pivot = {0, 0};
             d.position = {30, 30};
         },
         {r, g, b, y}},
        {"source rect shows one quarter",
         [](TextureDraw& d) {
             // Texels 4 to 7 both ways are the yellow quadrant, stretched here over the whole
             // quad.
             d.source = Rect{4, 4, 4, 4};
         },
         {y, y, y, y}},
        {"tint multiplies",
         [](TextureDraw& d) {
             // Red has only the channel that this tint removes and turns black; yellow loses its
             // red and becomes green.
             d.tint = Color{0, 1, 1, 1};
         },
         {Px({0, 0, 0, 1}), g, b, Px({0, 1, 0, 1})}},
        {"tint alpha fades over the background",
         [](TextureDraw& d) {
             // Half of each colour is added to half of the white behind it, so red 1, 0, 0 becomes
             // 1, 0.5, 0.5. A half can round either way in 8 bits, which the tolerance of 3 below
             // absorbs.
             d.tint = Color{1, 1, 1, 0.5f};
         },
         {Px({1, 0.5f, 0.5f, 1}), Px({0.5f, 1, 0.5f, 1}), Px({0.5f, 0.5f, 1, 1}), Px({1, 1, 0.5f, 1})}},
    };
    for (const auto& c : cases) {
        renderer_->BeginFrame(kWhite);
        TextureDraw d = Centred();
        c.change(d);
        renderer_->DrawTexture(d);
        Image frame = renderer_->ReadPixels();
        Quarters got = Sample(frame);
        EXPECT_TRUE(Near(got.topLeft, c.expected.topLeft, 3))
            << c.name << ": " << ::testing::PrintToString(got.topLeft);
        EXPECT_TRUE(Near(got.topRight, c.expected.topRight, 3))
            << c.name << ": " << ::testing::PrintToString(got.topRight);
        EXPECT_TRUE(Near(got.bottomLeft, c.expected.bottomLeft, 3))
            << c.name << ": " << ::testing::PrintToString(got.bottomLeft);
        EXPECT_TRUE(Near(got.bottomRight, c.expected.bottomRight, 3))
            << c.name << ": " << ::testing::PrintToString(got.bottomRight);
        // Nothing outside the quad.
        EXPECT_EQ(frame.At(25, 50), Px(kWhite)) << c.name;
        EXPECT_EQ(frame.At(75, 50), Px(kWhite)) << c.name;
    }
}

// The software back end once drew a quarter-turned mirrored quad as the plain picture: an upright
// rectangle of two triangles was copied, and a copy cannot turn.
TEST_F(RenderTextureTest, QuarterTurnedMirroredQuadIsNotThePlainPicture) {
    renderer_->BeginFrame(kWhite);
    renderer_->DrawTexture(Centred());
    const Image plain = renderer_->ReadPixels();

    renderer_->BeginFrame(kWhite);
    TextureDraw turned = Centred();
    turned.rotation = 90;
    turned.flipY = true;
    renderer_->DrawTexture(turned);
    const Image frame = renderer_->ReadPixels();

    // Counted over the 40x40 pixels of the quad. Half of 1600 is 800; taking 120 off leaves room
    // for blended pixels at the colour borders, so more than 680 must differ. A plain copy would
    // count 0.
    int differing = 0;
    for (int y = 30; y < 70; ++y)
        for (int x = 30; x < 70; ++x)
            if (!Near(frame.At(x, y), plain.At(x, y), 8)) ++differing;
    // Red and yellow stay on the diagonal; green and blue swap, half of the quad.
    EXPECT_GT(differing, 40 * 40 / 2 - 120);
    EXPECT_EQ(frame.At(60, 40), Px(kBlue));
    EXPECT_EQ(frame.At(40, 60), Px(kGreen));
}

TEST_F(RenderTextureTest, RawTrianglesWithTurnedCoordinatesAreDrawnAsGiven) {
    // Two triangles over an upright square whose texture runs down its columns: a transpose,
    // the case a texture copy cannot show. Sprites hand over exactly this.
    const Color w = kWhite;
    // Across the screen v grows, and down the screen u grows. Screen (60, 40) therefore reads u
    // 0.25, v 0.75, the lower left of the image, which is blue.
    const engine::Vertex quad[4] = {
        {{30, 30}, w, {0, 0}}, {{70, 30}, w, {0, 1}}, {{70, 70}, w, {1, 1}}, {{30, 70}, w, {1, 0}}};
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    renderer_->BeginFrame(kWhite);
    renderer_->DrawGeometry(quad, indices, texture_);
    const Quarters got = Sample(renderer_->ReadPixels());
    EXPECT_EQ(got.topLeft, Px(kRed));
    EXPECT_EQ(got.topRight, Px(kBlue));
    EXPECT_EQ(got.bottomLeft, Px(kGreen));
    EXPECT_EQ(got.bottomRight, Px(kYellow));
}

// An empty size means one pixel per texel. The 8x8 image covers 10 to 17, so (16, 16) shows texel
// (6, 6) in the yellow quadrant and 18 is the first pixel outside.
TEST_F(RenderTextureTest, ZeroSizeKeepsTheTexelSize) {
    renderer_->BeginFrame(kWhite);
    TextureDraw d = Centred();
    d.size = {};
    d.pivot = {0, 0};
    d.position = {10, 10};
    renderer_->DrawTexture(d);
    Image frame = renderer_->ReadPixels();
    EXPECT_EQ(frame.At(11, 11), Px(kRed));
    EXPECT_EQ(frame.At(16, 16), Px(kYellow));
    EXPECT_EQ(frame.At(18, 18), Px(kWhite));
}

TEST_F(RenderTextureTest, TilingRepeatsTheImageFromTheTopLeft) {
    renderer_->BeginFrame(kWhite);
    TextureDraw d = Centred();
    // At 20 pixels a tile, 50 leaves half a tile over. Quadrants are 10 pixels wide, so 5 and 15
    // are their middles.
    d.size = {50, 20};
    d.pivot = {0, 0};
    d.position = {0, 0};
    d.tileSize = {20, 20};
    renderer_->DrawTexture(d);
    Image frame = renderer_->ReadPixels();
    // Tiles start at x = 0, 20, 40; the last is cut to its left half (red over blue).
    for (int tileX : {0, 20}) {
        EXPECT_EQ(frame.At(tileX + 5, 5), Px(kRed)) << tileX;
        EXPECT_EQ(frame.At(tileX + 15, 5), Px(kGreen)) << tileX;
        EXPECT_EQ(frame.At(tileX + 5, 15), Px(kBlue)) << tileX;
        EXPECT_EQ(frame.At(tileX + 15, 15), Px(kYellow)) << tileX;
    }
    EXPECT_EQ(frame.At(45, 5), Px(kRed));
    EXPECT_EQ(frame.At(45, 15), Px(kBlue));
    EXPECT_EQ(frame.At(52, 5), Px(kWhite));
}

TEST_F(RenderTextureTest, TexturesMadeInMemoryAndUnloaded) {
    auto made = renderer_->CreateTexture(Image(2, 2, Px(kBlue)));
    ASSERT_TRUE(made.ok()) << made.error();
    TextureHandle blue = made.value();
    EXPECT_NE(blue, texture_);

    // A stale handle can still be passed around: it must report not loaded, have an empty size and
    // draw nothing through either draw call.
    renderer_->UnloadTexture(blue);
    EXPECT_FALSE(renderer_->IsLoaded(blue));
    EXPECT_EQ(renderer_->TextureSize(blue), (engine::PixelSize{}));
    renderer_->BeginFrame(kWhite);
    TextureDraw d = Centred();
    d.texture = blue;
    renderer_->DrawTexture(d);
    // The triangle covers the upper-left half of the frame, so (10, 10) would turn red if the
    // vertices were drawn without their texture. (50, 50) is at its long edge and answers for the
    // quad.
    const engine::Vertex quad[3] = {{{0, 0}, kRed, {}}, {{100, 0}, kRed, {}}, {{0, 100}, kRed, {}}};
    const int indices[3] = {0, 1, 2};
    renderer_->DrawGeometry(quad, indices, blue);
    Image frame = renderer_->ReadPixels();
    EXPECT_EQ(frame.At(50, 50), Px(kWhite)) << "a gone texture draws nothing";
    EXPECT_EQ(frame.At(10, 10), Px(kWhite)) << "not even as plain colour";
    EXPECT_TRUE(renderer_->IsLoaded(texture_));
}

TEST_F(RenderTextureTest, LoadFailuresNameTheFile) {
    // The two paths fail for different reasons: one has no file, the other has bytes that do not
    // decode. Both errors must carry the path.
    korvex::test::WriteFile(temp_ / "broken.png", "not an image");
    for (const auto& path : {temp_ / "missing.png", temp_ / "broken.png"}) {
        auto loaded = renderer_->LoadTexture(path);
        EXPECT_FALSE(loaded.ok()) << path;
        EXPECT_NE(loaded.error().find(path.string()), std::string::npos) << loaded.error();
    }
    // An image without pixels is refused with an error and yields no handle.
    EXPECT_FALSE(renderer_->CreateTexture(Image()).ok());
}

}  // namespace
