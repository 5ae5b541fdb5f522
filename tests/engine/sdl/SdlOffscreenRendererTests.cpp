// The SDL back end's offscreen renderer is the window's software renderer without the window;
// the image renderer that tests and tools draw with must draw what the window shows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/render/FontFiles.h"
#include "engine/render/RenderTestSupport.h"
#include "engine/render/Renderer.h"
#include "engine/sdl/RenderBackend.h"

namespace {

using engine::Image;
using engine::Rect;
using engine::Renderer;
using engine::Stroke;
using engine::Vec2;
using korvex::test::Headless;
using korvex::test::kBlue;
using korvex::test::kInk;
using korvex::test::kRed;
using korvex::test::kWhite;
using korvex::test::Near;
using korvex::test::Px;
using korvex::test::Quarters;

std::unique_ptr<Renderer> SdlOffscreen(int width, int height) {
    auto made = engine::CreateSdlOffscreenRenderer(width, height);
    EXPECT_TRUE(made.ok()) << made.error();
    return made.ok() ? std::move(made).value() : nullptr;
}

struct Scene {
    std::string name;
    std::function<void(Renderer&)> draw;
};

// The same frames through the SDL back end's offscreen renderer and through the image renderer:
// they may part only along edges, where the two rasterisers round differently.
TEST(SdlOffscreenRendererTest, DrawsShapesPicturesAndTextAsTheImageRendererDoes) {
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
        {"text, plain, bold and clipped",
         [](Renderer& r) {
             auto path = engine::FindFontFile();
             ASSERT_TRUE(path.ok()) << path.error();
             auto font = r.LoadFont(path.value());
             ASSERT_TRUE(font.ok()) << font.error();
             r.DrawTextRun({font.value(), "GRÁTIS! começar", 18}, {4, 4}, kInk);
             r.DrawTextRun({font.value(), "Korvex 123", 22, true}, {4, 28}, kBlue);
             r.SetClip(Rect{0, 56, 60, 20});
             r.DrawTextRun({font.value(), "serão", 24}, {4, 52}, kRed);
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
        auto sdl = SdlOffscreen(120, 80);
        auto ours = Headless(120, 80);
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

// Layout above the renderer (line breaks, alignment, rich text) is measured through it: the two
// must agree within a pixel or the same interface wraps differently in a window.
TEST(SdlOffscreenRendererTest, TextMeasuresAsTheImageRendererMeasuresIt) {
    auto path = engine::FindFontFile();
    if (!path.ok()) GTEST_SKIP() << "no interface font: " << path.error();
    auto sdl = SdlOffscreen(8, 8);
    auto ours = Headless(8, 8);
    ASSERT_TRUE(sdl && ours);
    auto sdlFont = sdl->LoadFont(path.value());
    auto ourFont = ours->LoadFont(path.value());
    ASSERT_TRUE(sdlFont.ok() && ourFont.ok());
    for (float size : {12.0f, 18.0f, 24.6f, 40.0f, 64.0f}) {
        SCOPED_TRACE(size);
        const engine::FontMetrics a = sdl->MeasureFont(sdlFont.value(), size);
        const engine::FontMetrics b = ours->MeasureFont(ourFont.value(), size);
        EXPECT_EQ(a.ascent, b.ascent);
        EXPECT_EQ(a.descent, b.descent);
        // SDL_ttf rounds the line height on its own, a pixel over ascent + descent at some
        // sizes; ours is ascent + descent, as TextRun.h has it.
        EXPECT_NEAR(a.height, b.height, 1);
        EXPECT_EQ(b.height, b.ascent + b.descent);
        EXPECT_EQ(a.lineSkip, b.lineSkip);
        for (const char* text : {"GRÁTIS!", "começar", "Korvex 123", "AVATAR Wave", "  spaced  "})
            for (bool bold : {false, true}) {
                const engine::Vec2 m = sdl->MeasureText({sdlFont.value(), text, size, bold});
                const engine::Vec2 n = ours->MeasureText({ourFont.value(), text, size, bold});
                EXPECT_NEAR(m.x, n.x, 1) << text << (bold ? " bold" : "");
                EXPECT_EQ(n.y, b.height) << text;
            }
    }
}

}  // namespace
