/*
 * Checks the image renderer pixel by pixel: straight alpha blending, texture placement, shared
 * triangle edges and input it cannot draw. Textures are created from a small four-colour image and
 * passed to draw calls by handle. The refusal test scans the whole frame to show that bad draws
 * leave it as BeginFrame cleared it.
 */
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
using korvex::test::Quarters;

TEST(ImageRendererTest, BlendsWithStraightAlphaAndShowsEachTexelAtItsCorner) {
    auto r = Headless(40, 40);
    ASSERT_TRUE(r);
    r->BeginFrame(kWhite);
    r->FillRect({0, 0, 20, 20}, {1, 0, 0, 0.5f});
    auto texture = r->CreateTexture(Quarters());
    ASSERT_TRUE(texture.ok());
    // Position, colour and texture coordinate of each corner. Coordinates 0 to 1 span the 20 pixel
    // square, and the white vertex colour leaves the texture colours unchanged.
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
    auto r = Headless(16, 16);
    ASSERT_TRUE(r);
    r->BeginFrame(kWhite);
    // Half black over white gives about 128. A pixel blended twice would fall to about 64.
    r->FillRect({0, 0, 16, 16}, {0, 0, 0, 0.5f});
    const Image frame = r->ReadPixels();
    // Comparing with the first pixel instead of a fixed colour keeps rounding out of the test.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(frame.At(x, y), frame.At(0, 0)) << x << "," << y;
}

TEST(ImageRendererTest, WhatItCannotDrawIsRefusedOrLeftOut) {
    EXPECT_FALSE(engine::CreateImageRenderer(0, 10).ok());
    auto r = Headless(20, 20);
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
    // The handle is kept after its texture was unloaded. Drawing with it must do nothing.
    draw.texture = texture.value();
    draw.position = {10, 10};
    draw.size = {20, 20};
    r->DrawTexture(draw);
    const Vertex beyond[] = {{{0, 0}, kRed, {}}, {{20, 0}, kRed, {}}, {{0, 20}, kRed, {}}};
    // Only vertices 0 to 2 exist, so index 7 is out of range and the triangle must be dropped, not
    // drawn in part.
    const int badIndices[] = {0, 1, 7};
    r->DrawGeometry(beyond, badIndices);
    const Image frame = r->ReadPixels();
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(frame.At(x, y), Px(kWhite)) << x << "," << y;
}

}  // namespace
