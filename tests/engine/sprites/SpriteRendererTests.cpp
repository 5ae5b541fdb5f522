/*
 * Renders sprites from PNG files through the world view and checks single pixels at world points.
 * The fixture points the content root at a temporary folder and writes two images there, so a
 * sprite's address goes through the same lookup and texture cache as in use. Sprite adds a
 * component with the four-colour image; a test then changes its fields or transform, calls Render
 * and probes the frame. Further tests cover draw order, caching, missing files and sprites that
 * are disabled or destroyed.
 */
#include "engine/sprites/SpriteRenderer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/ImageFile.h"
#include "engine/sprites/SpriteTextures.h"
#include "engine/sprites/WorldRenderFixture.h"
#include "support/LogCapture.h"

namespace {

using engine::Color;
using engine::Image;
using engine::SpriteRenderer;
using engine::Vec2;
using korvex::test::kBlue;
using korvex::test::kGreen;
using korvex::test::kRed;
using korvex::test::kWhite;
using korvex::test::kYellow;
using korvex::test::Near;
using korvex::test::Px;

// 100x100 texels, 1 world unit at scale 1: red and green on top, blue and yellow below.
Image Quadrants() {
    // Image rows run downwards while world y runs upwards, so the rows from 0 to 49 end up at
    // positive world y.
    Image image(100, 100);
    image.FillRect(0, 0, 50, 50, Px(kRed));
    image.FillRect(50, 0, 50, 50, Px(kGreen));
    image.FillRect(0, 50, 50, 50, Px(kBlue));
    image.FillRect(50, 50, 50, 50, Px(kYellow));
    return image;
}

// 200x100 pixels, 10 per world unit, the world origin in the middle.
class SpriteRendererTest : public korvex::test::WorldRenderFixture {
protected:
    void SetUp() override {
        StartRendering(200, 100, {0, 0}, 5);
        // Sprite addresses such as art/quad.png are resolved under this root, so it has to be set
        // before a sprite is rendered.
        engine::Content::SetRoot(temp().path());
        std::filesystem::create_directories(temp() / "art");
        ASSERT_TRUE(engine::WritePng(Quadrants(), temp() / "art/quad.png").ok());
        ASSERT_TRUE(engine::WritePng(Image(10, 10, Px(kWhite)), temp() / "art/white.png").ok());
    }

    // The component belongs to its game object, so the returned reference is good only until that
    // object is destroyed.
    SpriteRenderer& Sprite(const char* name, engine::GameObject* parent = nullptr) {
        auto* s = Spawn(name, parent).AddComponent<SpriteRenderer>();
        s->sprite = "art/quad.png";
        return *s;
    }
};

struct Probe {
    Vec2 world;
    Color color;
};

TEST_F(SpriteRendererTest, DrawsTheImageAtItsWorldPoseScaleFlipsAndPivot) {
    struct Case {
        std::string name;
        Vec2 scale;
        float rotation;
        bool flipX;
        bool flipY;
        Vec2 pivot;
        bool mirroredParent;
        std::vector<Probe> probes;
    };
    // At scale 4 the one-unit image spans -2 to 2, so quarter middles are at 1 and -1, and 2.3 is
    // outside. Pivot {0, 0} is the bottom-left corner, which makes the image cover 0 to 4. A turn
    // of 90 takes (x, y) to (-y, x), so red moves from (-1, 1) to (-1, -1); under the mirrored
    // parent x is then negated, giving (1, -1).
    const std::vector<Case> cases = {
        {"upright, image size / 100 times the scale",
         {4, 4},
         0,
         false,
         false,
         {0.5f, 0.5f},
         false,
         {{{-1, 1}, kRed},
          {{1, 1}, kGreen},
          {{-1, -1}, kBlue},
          {{1, -1}, kYellow},
          {{2.3f, 0}, kWhite},
          {{0, 2.3f}, kWhite}}},
        {"flipX",
         {4, 4},
         0,
         true,
         false,
         {0.5f, 0.5f},
         false,
         {{{-1, 1}, kGreen}, {{1, 1}, kRed}, {{-1, -1}, kYellow}, {{1, -1}, kBlue}}},
        {"flipY",
         {4, 4},
         0,
         false,
         true,
         {0.5f, 0.5f},
         false,
         {{{-1, 1}, kBlue}, {{1, 1}, kYellow}, {{-1, -1}, kRed}, {{1, -1}, kGreen}}},
        {"a negative x scale mirrors",
         {-4, 4},
         0,
         false,
         false,
         {0.5f, 0.5f},
         false,
         {{{-1, 1}, kGreen}, {{1, 1}, kRed}, {{-1, -1}, kYellow}, {{1, -1}, kBlue}}},
        {"pivot at the bottom-left corner",
         {4, 4},
         0,
         false,
         false,
         {0, 0},
         false,
         {{{1, 3}, kRed}, {{3, 1}, kYellow}, {{-1, 1}, kWhite}}},
        {"mirroring takes the pivot with it",
         {-4, 4},
         0,
         false,
         false,
         {0, 0},
         false,
         {{{-1, 3}, kRed}, {{-3, 1}, kYellow}, {{1, 1}, kWhite}}},
        {"turned 90 counter-clockwise",
         {4, 4},
         90,
         false,
         false,
         {0.5f, 0.5f},
         false,
         {{{-1, -1}, kRed}, {{-1, 1}, kGreen}, {{1, -1}, kBlue}, {{1, 1}, kYellow}}},
        {"turned under a mirrored parent: the turn is mirrored too",
         {4, 4},
         90,
         false,
         false,
         {0.5f, 0.5f},
         true,
         {{{1, -1}, kRed}, {{1, 1}, kGreen}, {{-1, -1}, kBlue}, {{-1, 1}, kYellow}}},
    };
    for (const Case& c : cases) {
        engine::GameObject* parent = nullptr;
        if (c.mirroredParent) {
            // The mirror sits on the parent, so it applies after the sprite's own turn and
            // reverses its direction.
            parent = &Spawn("Mirror");
            parent->transform().SetLocalScale(Vec2{-1, 1});
        }
        SpriteRenderer& s = Sprite("Sprite", parent);
        s.transform().SetLocalScale(c.scale);
        s.transform().SetLocalRotation(c.rotation);
        s.flipX = c.flipX;
        s.flipY = c.flipY;
        s.pivot = c.pivot;
        const Image frame = Render();
        // The image size comes from its texels, 100 to a unit, and must not change with the
        // transform's scale.
        EXPECT_EQ(s.ImageSize(), (Vec2{1, 1})) << c.name;
        for (const Probe& p : c.probes)
            EXPECT_EQ(At(frame, p.world), Px(p.color)) << c.name << " at " << p.world.x << "," << p.world.y;
        // Destroying the parent is relied on to take its child along. The stepped frame then
        // clears the scene before the next row.
        engine::Destroy(parent ? parent : &s.gameObject());
        engine().StepFrames(1);
    }
}

TEST_F(SpriteRendererTest, SizeTintAndAlpha) {
    SpriteRenderer& s = Sprite("Sprite");
    // The sprite now covers x -3 to 3 and y -1 to 1, so the probes at 2.8 and 0.8 are just inside
    // opposite corners.
    s.size = {6, 2};
    Image frame = Render();
    EXPECT_EQ(At(frame, {-2.8f, 0.8f}), Px(kRed)) << "a set size stretches the image";
    EXPECT_EQ(At(frame, {2.8f, -0.8f}), Px(kYellow));
    EXPECT_EQ(At(frame, {0, 1.2f}), Px(kWhite));

    // The colour multiplies the texels: red 1, 0, 0 times green 0, 1, 0 leaves black, while yellow
    // keeps its green.
    s.color = kGreen;
    frame = Render();
    EXPECT_EQ(At(frame, {-2, 0.5f}), Px(Color{0, 0, 0, 1})) << "red times green";
    EXPECT_EQ(At(frame, {2, -0.5f}), Px(kGreen)) << "yellow times green";

    // Replaces the green tint. Half of red plus half of the white background gives 1, 0.5, 0.5,
    // compared with Near because a half does not fit 8 bits exactly.
    s.color = Color{1, 1, 1, 0.5f};
    frame = Render();
    EXPECT_TRUE(Near(At(frame, {-2, 0.5f}), Px(Color{1, 0.5f, 0.5f, 1}))) << "half-transparent red on white";
}

TEST_F(SpriteRendererTest, TiledRepeatsTheImageEveryImageSize) {
    SpriteRenderer& s = Sprite("Ground");
    // Four units of width at one unit per image give four whole tiles and a single row.
    s.size = {4, 1};
    s.drawMode = engine::SpriteDrawMode::Tiled;
    Image frame = Render();
    for (int tile = 0; tile < 4; ++tile) {
        // Tiles start at -2, -1, 0 and 1. Within each, 0.25 and 0.75 are the middles of the left
        // and right halves.
        const float left = -2.0f + static_cast<float>(tile);
        EXPECT_EQ(At(frame, {left + 0.25f, 0.25f}), Px(kRed)) << "tile " << tile;
        EXPECT_EQ(At(frame, {left + 0.75f, 0.25f}), Px(kGreen)) << "tile " << tile;
        EXPECT_EQ(At(frame, {left + 0.25f, -0.25f}), Px(kBlue)) << "tile " << tile;
    }
    // Stretched once, red covers x -2 to 0 and green 0 to 2. The probe at -1.25 was green in the
    // first tile, and the one at 0.25 was red in the third, so both tell the modes apart.
    s.drawMode = engine::SpriteDrawMode::Simple;
    frame = Render();
    EXPECT_EQ(At(frame, {-1.25f, 0.25f}), Px(kRed)) << "simple stretches once";
    EXPECT_EQ(At(frame, {-0.75f, 0.25f}), Px(kRed));
    EXPECT_EQ(At(frame, {0.25f, 0.25f}), Px(kGreen));
}

TEST_F(SpriteRendererTest, SortingLayerAndOrderDecideWhichIsOnTop) {
    struct Case {
        std::string name;
        int layerA, orderA, layerB, orderB;
        Color top;
    };
    // A is red and B is blue, both over the origin, so the colour there names the sprite on top.
    // In the last row layer 1 wins although its order is 200 lower: order counts only within a
    // layer.
    const Case cases[] = {
        {"higher order on top", 0, 0, 0, 1, kBlue},
        {"an order shifted past the other", 0, 2, 0, 1, kRed},
        {"a ghost shifted behind", 0, -5, 0, 0, kBlue},
        {"layer beats order", 1, -100, 0, 100, kRed},
    };
    SpriteRenderer& a = Sprite("A");
    SpriteRenderer& b = Sprite("B");
    for (SpriteRenderer* s : {&a, &b}) {
        // The white image shows the tint unchanged. The address has no extension, so .png is
        // added.
        s->sprite = "art/white";
        s->size = {2, 2};
    }
    a.color = kRed;
    b.color = kBlue;
    for (const Case& c : cases) {
        // The two sprites are reused for all rows, so each row sets all four values and nothing
        // carries over.
        a.sortingLayer = c.layerA;
        a.sortingOrder = c.orderA;
        b.sortingLayer = c.layerB;
        b.sortingOrder = c.orderB;
        EXPECT_EQ(At(Render(), {0, 0}), Px(c.top)) << c.name;
    }
}

TEST_F(SpriteRendererTest, ImagesAreLoadedOncePerPathAndAMissingOneIsReportedOnce) {
    // Created before the first lookup, so that the load error below is captured.
    korvex::test::LogCapture log;
    const auto file = engine::SpriteFile("art/quad");
    EXPECT_EQ(file, temp() / "art/quad.png") << "addresses are under the content root, .png by default";
    auto& renderer = system_->renderer();
    // Loading the file here puts it in the cache; the last check of the test expects this same
    // handle back.
    const engine::TextureHandle first = engine::SpriteTexture(renderer, file);
    EXPECT_TRUE(first.valid());
    EXPECT_EQ(engine::SpriteTexture(renderer, file), first);

    SpriteRenderer& missing = Sprite("Missing");
    missing.sprite = "art/nothing.png";
    missing.transform().SetLocalScale(Vec2{4, 4});
    // Three frames ask for the missing file, yet one error is expected, so the failure has to be
    // remembered and not reported again on each frame.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(InkWorld(Render()).empty());
    const auto errors = log.Texts(engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("nothing.png"), std::string::npos) << errors[0];

    // Changing the address on a sprite that has already failed must lead to a new lookup. Scale 4
    // is still set, so (-1, 1) is the middle of the red quarter.
    missing.sprite = "art/quad";
    EXPECT_EQ(At(Render(), {-1, 1}), Px(kRed)) << "a changed address is loaded";
    EXPECT_EQ(engine::SpriteTexture(renderer, file), first) << "and shares the cached texture";
}

// InkWorld is empty when nothing was drawn, so each state is judged on the whole frame and not on
// single probes.
TEST_F(SpriteRendererTest, DisabledOrDestroyedSpritesAreNotDrawn) {
    SpriteRenderer& s = Sprite("Sprite");
    s.transform().SetLocalScale(Vec2{4, 4});
    EXPECT_FALSE(InkWorld(Render()).empty());
    s.SetEnabled(false);
    EXPECT_TRUE(InkWorld(Render()).empty());
    // Enabled and seen again first, so that the empty frame at the end is due to the destruction
    // and not to the disabled state.
    s.SetEnabled(true);
    EXPECT_FALSE(InkWorld(Render()).empty());
    // From here on s must not be used: its object is gone once the frame has been stepped.
    engine::Destroy(&s.gameObject());
    engine().StepFrames(1);
    EXPECT_TRUE(InkWorld(Render()).empty());
}

}  // namespace
