#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/render/ImageRenderer.h"
#include "engine/render/RenderTestSupport.h"
#include "engine/render/Renderer.h"

namespace {

using engine::Color;
using engine::Image;
using engine::Rect;
using engine::Renderer;
using engine::Rgba8;
using engine::Stroke;
using engine::Vec2;
using engine::Vertex;
using korvex::test::Headless;
using korvex::test::kBlue;
using korvex::test::kInk;
using korvex::test::kRed;
using korvex::test::kWhite;
using korvex::test::Near;
using korvex::test::Px;

std::unique_ptr<Renderer> InImage(int width, int height) {
    auto made = engine::CreateImageRenderer(width, height);
    EXPECT_TRUE(made.ok()) << made.error();
    return made.ok() ? std::move(made).value() : nullptr;
}

// A 2x2 picture, one colour per quarter, to see which texel lands where.
Image Quarters() {
    Image image(2, 2);
    image.Set(0, 0, Px(kRed));
    image.Set(1, 0, Px({0, 1, 0, 1}));
    image.Set(0, 1, Px(kBlue));
    image.Set(1, 1, Px({1, 1, 0, 1}));
    return image;
}

struct Scene {
    std::string name;
    std::function<void(Renderer&)> draw;
};

// The same frames through the SDL back end's offscreen renderer and through the image renderer:
// they may part only along edges, where the two rasterisers round differently.
TEST(ImageRendererTest, DrawsShapesAndPicturesAsTheSdlOffscreenRendererDoes) {
    const std::vector<Scene> scenes = {
        {"rectangles",
         [](Renderer& r) {
             r.FillRect({10, 10, 60, 30}, kInk);
             r.FillRect({40, 20, 50, 40}, kBlue);
         }},
        {"concave polygon, either winding",
         [](Renderer& r) {
             const Vec2 arrow[] = {{10, 10}, {90, 40}, {10, 70}, {40, 40}};
             r.FillPolygon(arrow, kInk);
             const Vec2 turned[] = {{100, 70}, {110, 40}, {100, 10}, {70, 40}};
             r.FillPolygon(turned, kBlue);
         }},
        {"circles and a thick line",
         [](Renderer& r) {
             r.FillCircle({40, 40}, 25, kRed);
             r.CircleOutline({80, 40}, 20, 4, kBlue);
             Stroke stroke;
             stroke.width = 6;
             stroke.cap = engine::LineCap::Round;
             const Vec2 line[] = {{5, 75}, {60, 60}, {115, 75}};
             r.Polyline(line, stroke, kInk);
         }},
        {"translucent over opaque",
         [](Renderer& r) {
             r.FillRect({0, 0, 120, 40}, kBlue);
             r.FillRect({20, 20, 80, 40}, {1, 0, 0, 0.5f});
         }},
        {"a texture, tinted",
         [](Renderer& r) {
             auto texture = r.CreateTexture(Quarters());
             ASSERT_TRUE(texture.ok()) << texture.error();
             engine::TextureDraw draw;
             draw.texture = texture.value();
             draw.position = {60, 40};
             draw.size = {80, 60};
             draw.tint = {1, 1, 1, 0.75f};
             r.DrawTexture(draw);
         }},
        {"clipped",
         [](Renderer& r) {
             r.SetClip(Rect{30, 20, 40, 30});
             r.FillCircle({50, 40}, 35, kInk);
             r.SetClip(std::nullopt);
             r.FillRect({100, 0, 20, 20}, kBlue);
         }},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        auto sdl = Headless(120, 80);
        auto ours = InImage(120, 80);
        ASSERT_TRUE(sdl && ours);
        for (Renderer* r : {sdl.get(), ours.get()}) {
            r->BeginFrame(kWhite);
            scene.draw(*r);
        }
        const Image expected = sdl->ReadPixels();
        const Image got = ours->ReadPixels();
        ASSERT_EQ(got.size(), expected.size());
        int differ = 0;
        int inked = 0;
        for (int y = 0; y < got.height(); ++y)
            for (int x = 0; x < got.width(); ++x) {
                if (!Near(expected.At(x, y), Px(kWhite))) ++inked;
                if (!Near(got.At(x, y), expected.At(x, y), 3)) ++differ;
            }
        EXPECT_GT(inked, 100) << "the scene draws something";
        // Edges are a few percent of the inked pixels; a wrong fill, blend or texel is far more.
        EXPECT_LE(differ, inked / 10) << differ << " of " << inked << " inked pixels differ";
    }
}

TEST(ImageRendererTest, BlendsWithStraightAlphaAndShowsEachTexelAtItsCorner) {
    auto r = InImage(40, 40);
    ASSERT_TRUE(r);
    r->BeginFrame(kWhite);
    r->FillRect({0, 0, 20, 20}, {1, 0, 0, 0.5f});
    auto texture = r->CreateTexture(Quarters());
    ASSERT_TRUE(texture.ok());
    const Vertex quad[] = {{{20, 20}, kWhite, {0, 0}},
                           {{40, 20}, kWhite, {1, 0}},
                           {{40, 40}, kWhite, {1, 1}},
                           {{20, 40}, kWhite, {0, 1}}};
    const int indices[] = {0, 1, 2, 0, 2, 3};
    r->DrawGeometry(quad, indices, texture.value());
    const Image frame = r->ReadPixels();
    EXPECT_TRUE(Near(frame.At(10, 10), {255, 128, 128, 255}, 1));
    EXPECT_EQ(frame.At(22, 22), Px(kRed));
    EXPECT_EQ(frame.At(37, 22), Px({0, 1, 0, 1}));
    EXPECT_EQ(frame.At(22, 37), Px(kBlue));
    EXPECT_EQ(frame.At(37, 37), Px({1, 1, 0, 1}));
}

TEST(ImageRendererTest, SharedEdgesAreFilledOnce) {
    // Two translucent triangles of one quad: a pixel on their diagonal blended twice would be
    // darker than the rest.
    auto r = InImage(16, 16);
    ASSERT_TRUE(r);
    r->BeginFrame(kWhite);
    r->FillRect({0, 0, 16, 16}, {0, 0, 0, 0.5f});
    const Image frame = r->ReadPixels();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(frame.At(x, y), frame.At(0, 0)) << x << "," << y;
}

TEST(ImageRendererTest, WhatItCannotDrawIsRefusedOrLeftOut) {
    EXPECT_FALSE(engine::CreateImageRenderer(0, 10).ok());
    auto r = InImage(20, 20);
    ASSERT_TRUE(r);
    auto font = r->LoadFont("fonts/any.ttf");
    ASSERT_FALSE(font.ok());
    EXPECT_NE(font.error().find("fonts/any.ttf"), std::string::npos) << font.error();

    auto texture = r->CreateTexture(Quarters());
    ASSERT_TRUE(texture.ok());
    r->UnloadTexture(texture.value());
    EXPECT_FALSE(r->IsLoaded(texture.value()));
    r->BeginFrame(kWhite);
    engine::TextureDraw draw;
    draw.texture = texture.value();
    draw.position = {10, 10};
    draw.size = {20, 20};
    r->DrawTexture(draw);
    const Vertex beyond[] = {{{0, 0}, kRed, {}}, {{20, 0}, kRed, {}}, {{0, 20}, kRed, {}}};
    const int badIndices[] = {0, 1, 7};
    r->DrawGeometry(beyond, badIndices);
    const Image frame = r->ReadPixels();
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(frame.At(x, y), Px(kWhite)) << x << "," << y;
}

}  // namespace
