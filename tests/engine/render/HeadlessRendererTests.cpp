/*
 * Draws with an off-screen renderer and compares pixels read back from the frame. Each test
 * follows the same order: create the renderer, begin a frame with a background colour, draw, then
 * read pixels or save a PNG. The shape table does this for each case on one shared renderer, with
 * sample points chosen just inside and just outside the expected outline. The failure tests check
 * that errors carry the size or path that caused them.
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
using engine::LineCap;
using engine::LineJoin;
using engine::Rect;
using engine::Renderer;
using engine::Rgba8;
using engine::Stroke;
using engine::Vec2;
using korvex::test::Headless;
using korvex::test::kBlue;
using korvex::test::kInk;
using korvex::test::kRed;
using korvex::test::kWhite;
using korvex::test::Near;
using korvex::test::Px;
using korvex::test::TempFolder;

struct Pixel {
    int x;
    int y;
};

// One drawing and its sample points. Pixels in inked must equal the ink exactly and those in clear
// the white background, so a blended edge pixel would fit neither list.
struct ShapeCase {
    std::string name;
    std::function<void(Renderer&)> draw;
    std::vector<Pixel> inked;
    std::vector<Pixel> clear;
};

TEST(RenderHeadlessTest, ReportsSizeAndClears) {
    auto r = Headless(64, 48);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->size(), (engine::PixelSize{64, 48}));
    r->BeginFrame(kBlue);
    Image frame = r->ReadPixels();
    ASSERT_EQ(frame.size(), (engine::PixelSize{64, 48}));
    // The four corners and one inner pixel, so a clear that stops a row or column short is
    // noticed.
    for (Pixel p : {Pixel{0, 0}, Pixel{63, 0}, Pixel{0, 47}, Pixel{63, 47}, Pixel{30, 20}})
        EXPECT_EQ(frame.At(p.x, p.y), Px(kBlue)) << p.x << "," << p.y;
}

TEST(RenderHeadlessTest, RefusesAnEmptyFrame) {
    // One zero and one negative side. The message must show the size as given, for example
    // "10x-1".
    for (auto [w, h] : {std::pair{0, 10}, std::pair{10, -1}}) {
        auto r = engine::CreateImageRenderer(w, h);
        EXPECT_FALSE(r.ok());
        EXPECT_NE(r.error().find(std::to_string(w) + "x" + std::to_string(h)), std::string::npos)
            << r.error();
    }
}

TEST(RenderHeadlessTest, ShapesCoverTheirPixelsAndNoOthers) {
    // A U shape with a notch at x 40 to 60, below y 40. The point (50, 60) lies in that notch, so
    // a fill that treats the outline as convex would ink it.
    const std::vector<Vec2> ushape = {{10, 10}, {90, 10}, {90, 90}, {60, 90},
                                      {60, 40}, {40, 40}, {40, 90}, {10, 90}};
    const ShapeCase cases[] = {
        {"concave polygon",
         [&](Renderer& r) { r.FillPolygon(ushape, kInk); },
         {{20, 20}, {20, 80}, {80, 80}, {50, 25}},
         {{50, 60}, {50, 88}, {5, 50}, {95, 50}}},
        {"thick polyline",
         [](Renderer& r) {
             // Width 10 around y 50 covers 45 to 55. The default ends are flat: a square or round
             // cap would reach x 5 and ink the pixel at 6.
             const Vec2 pts[] = {{10, 50}, {90, 50}};
             r.Polyline(pts, Stroke{10}, kInk);
         },
         {{12, 50}, {50, 46}, {50, 54}, {88, 50}},
         {{50, 40}, {50, 60}, {6, 50}, {94, 50}}},
        {"polyline corner joins",
         [](Renderer& r) {
             // Half the width is 4, so the mitred corner reaches (84, 16) and covers pixel (83,
             // 17). A bevel or round join would leave that pixel uncovered.
             const Vec2 pts[] = {{10, 20}, {80, 20}, {80, 90}};
             r.Polyline(pts, Stroke{8, LineJoin::Miter}, kInk);
         },
         {{83, 17}, {40, 20}, {80, 60}},
         {{40, 60}, {90, 20}, {80, 95}}},
        {"round caps",
         [](Renderer& r) {
             // The cap is a half circle of radius 10 around (30, 50). The centre of pixel (22, 42)
             // is 7.5 away on both axes, about 10.6 in all, so it stays clear where a square cap
             // would ink it.
             const Vec2 pts[] = {{30, 50}, {70, 50}};
             r.Polyline(pts, Stroke{20, LineJoin::Round, LineCap::Round}, kInk);
         },
         {{22, 50}, {78, 50}, {50, 42}},
         {{22, 42}, {78, 58}, {18, 50}}},
        {"circle",
         [](Renderer& r) {
             // On the diagonal, (70, 70) is about 29 from the centre and inside, while (74, 74) is
             // about 35 away and outside.
             r.FillCircle({50, 50}, 30, kInk);
         },
         {{50, 50}, {50, 22}, {78, 50}, {70, 70}},
         {{50, 17}, {83, 50}, {74, 74}, {10, 10}}},
        {"circle outline",
         [](Renderer& r) {
             // The line is centred on the radius: 6 wide around 30 covers distances 27 to 33, and
             // the middle stays empty.
             r.CircleOutline({50, 50}, 30, 6, kInk);
         },
         {{50, 20}, {80, 50}, {50, 79}, {21, 50}},
         {{50, 50}, {50, 30}, {50, 15}, {85, 50}}},
        {"rect",
         [](Renderer& r) {
             // Given as x, y, width, height, with the far edges excluded: columns 20 to 59 and
             // rows 30 to 49 are filled, and 60 and 50 are the first outside.
             r.FillRect({20, 30, 40, 20}, kInk);
         },
         {{20, 30}, {59, 49}, {40, 40}},
         {{19, 40}, {60, 40}, {40, 29}, {40, 50}}},
        {"rounded rect",
         [](Renderer& r) {
             // The top left corner is an arc of radius 20 around (30, 30). Pixel (16, 16) is about
             // 19 away and filled, while (11, 11) is about 26 away and clear.
             r.FillRoundedRect({10, 10, 80, 60}, 20, kInk);
         },
         {{50, 11}, {11, 40}, {50, 68}, {16, 16}},
         {{11, 11}, {88, 11}, {11, 68}, {88, 68}}},
    };
    auto r = Headless(100, 100);
    ASSERT_TRUE(r);
    for (const auto& c : cases) {
        // Clears what the previous case drew, which lets all cases share one renderer.
        r->BeginFrame(kWhite);
        c.draw(*r);
        Image frame = r->ReadPixels();
        for (Pixel p : c.inked)
            EXPECT_EQ(frame.At(p.x, p.y), Px(kInk)) << c.name << " at " << p.x << "," << p.y;
        for (Pixel p : c.clear)
            EXPECT_EQ(frame.At(p.x, p.y), Px(kWhite)) << c.name << " at " << p.x << "," << p.y;
    }
}

TEST(RenderHeadlessTest, AlphaBlendsOverWhatIsBelow) {
    auto r = Headless(20, 20);
    ASSERT_TRUE(r);
    r->BeginFrame(kBlue);
    r->FillRect({0, 0, 20, 20}, Color{1, 0, 0, 0.5f});
    // Half of red 255 gives 128, the blue below drops to 127 and the frame stays opaque. The
    // tolerance of 3 allows for rounding.
    EXPECT_TRUE(Near(r->ReadPixels().At(10, 10), Rgba8{128, 0, 127, 255}, 3))
        << ::testing::PrintToString(r->ReadPixels().At(10, 10));
}

TEST(RenderHeadlessTest, ClipLimitsDrawsUntilCleared) {
    auto r = Headless(40, 20);
    ASSERT_TRUE(r);
    r->BeginFrame(kWhite);
    r->SetClip(Rect{0, 0, 20, 20});
    // Radius 30 reaches every corner of the 40 by 20 frame, so the white beyond x 20 is the work
    // of the clip alone.
    r->FillCircle({20, 10}, 30, kInk);
    // A new clip replaces the old one. Zero width means that nothing is drawn, not that clipping
    // is off, so the blue fill over the whole frame leaves no trace.
    r->SetClip(Rect{30, 0, 0, 20});
    r->FillRect({0, 0, 40, 20}, kBlue);
    Image clipped = r->ReadPixels();
    EXPECT_EQ(clipped.At(5, 10), Px(kInk));
    EXPECT_EQ(clipped.At(19, 10), Px(kInk));
    EXPECT_EQ(clipped.At(20, 10), Px(kWhite));
    EXPECT_EQ(clipped.At(35, 10), Px(kWhite)) << "an empty clip draws nothing";
    r->SetClip(std::nullopt);
    r->FillRect({30, 0, 10, 20}, kBlue);
    EXPECT_EQ(r->ReadPixels().At(35, 10), Px(kBlue));
}

TEST(RenderHeadlessTest, SavedPngReadsBackAsTheFrame) {
    TempFolder temp;
    auto r = Headless(48, 32);
    ASSERT_TRUE(r);
    r->BeginFrame(kWhite);
    r->FillCircle({16, 16}, 10, kInk);
    // A translucent fill puts a blended colour into the file too; (36, 8), checked below, lies
    // inside it.
    r->FillRect({30, 4, 12, 8}, Color{0, 0, 1, 0.5f});
    const auto path = temp / "frame.png";
    auto saved = r->SavePng(path);
    ASSERT_TRUE(saved.ok()) << saved.error();

    auto loaded = engine::ReadImageFile(path);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded->size(), (engine::PixelSize{48, 32}));
    EXPECT_EQ(loaded->At(16, 16), Px(kInk));
    EXPECT_EQ(loaded->At(2, 30), Px(kWhite));
    EXPECT_EQ(loaded->At(36, 8), r->ReadPixels().At(36, 8));
    EXPECT_EQ(loaded->bytes(), r->ReadPixels().bytes()) << "PNG is lossless";
}

TEST(RenderHeadlessTest, SaveAndReadFailuresNameTheFile) {
    TempFolder temp;
    auto r = Headless(8, 8);
    ASSERT_TRUE(r);
    r->BeginFrame(kWhite);
    // The parent folder is missing, and saving is expected to fail rather than create it.
    const auto nowhere = temp / "missing-folder" / "shot.png";
    auto saved = r->SavePng(nowhere);
    EXPECT_FALSE(saved.ok());
    EXPECT_NE(saved.error().find(nowhere.string()), std::string::npos) << saved.error();

    // Exists and has the right extension, but its content is no image. Together with the absent
    // path this covers both a failed open and a failed decode.
    const auto notPng = temp / "not-a.png";
    korvex::test::WriteFile(notPng, "hello");
    for (const auto& path : {temp / "absent.png", notPng}) {
        auto read = engine::ReadImageFile(path);
        EXPECT_FALSE(read.ok()) << path;
        EXPECT_NE(read.error().find(path.string()), std::string::npos) << read.error();
    }
}

}  // namespace
