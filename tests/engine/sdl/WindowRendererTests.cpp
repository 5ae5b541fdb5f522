/*
 * Covers the window renderer's two outcomes: creation failing with a message when no display
 * answers, and a real window drawing shapes, a texture and text that are read back as pixels. The
 * first test steers SDL through environment variables that its guards restore. The second is
 * skipped without a display, and leaves out its text part when no font file is found.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/render/FontFiles.h"
#include "engine/render/RenderTestSupport.h"
#include "engine/sdl/RenderBackend.h"

namespace {

using engine::Rect;
using korvex::test::InkBounds;
using korvex::test::kBlue;
using korvex::test::kInk;
using korvex::test::kWhite;
using korvex::test::Px;

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    // A null value unsets the variable. Only the pointer to the name is kept, so the name must
    // outlive the guard, as the string literals used here do.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(RenderWindowTest, WithoutADisplayCreationFailsWithAMessage) {
    ScopedEnv display("DISPLAY", ":4093");  // nothing listens there
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    // Forcing x11 stops SDL from choosing another video driver that needs no display and would let
    // creation succeed.
    ScopedEnv driver("SDL_VIDEODRIVER", "x11");
    auto window = engine::CreateWindowRenderer({"Korvex test", 320, 180});
    ASSERT_FALSE(window.ok());
    EXPECT_FALSE(window.error().empty());

    // This second guard on DISPLAY saves ":4093". Guards are destroyed in reverse order, so it
    // puts that back first and the outer one then restores the real value.
    ScopedEnv noDisplay("DISPLAY", nullptr);
    EXPECT_FALSE(engine::HasDisplay());
}

TEST(RenderWindowTest, DrawsAndReadsBackInAWindow) {
    if (!engine::HasDisplay())
        GTEST_SKIP() << "no display (DISPLAY/WAYLAND_DISPLAY unset or video would not start); "
                        "run under xvfb-run to cover the window back end";
    auto made = engine::CreateWindowRenderer({"Korvex test", 320, 180, false, true});
    ASSERT_TRUE(made.ok()) << made.error();
    engine::Renderer& r = *made.value();
    EXPECT_EQ(r.size(), (engine::PixelSize{320, 180}));

    auto texture = r.CreateTexture(engine::Image(4, 4, Px(kBlue)));
    ASSERT_TRUE(texture.ok()) << texture.error();
    r.BeginFrame(kWhite);
    r.FillRect({10, 10, 40, 30}, kInk);
    r.FillCircle({200, 90}, 30, kInk);
    engine::TextureDraw sprite;
    sprite.texture = texture.value();
    sprite.position = {100, 140};
    sprite.size = {30, 30};
    r.DrawTexture(sprite);

    std::optional<Rect> textBox;
    if (auto path = engine::FindFontFile(); path.ok()) {
        auto font = r.LoadFont(path.value());
        ASSERT_TRUE(font.ok()) << font.error();
        r.DrawTextRun({font.value(), "GRÁTIS!", 24}, {230, 130}, kInk);
        engine::Vec2 box = r.MeasureText({font.value(), "GRÁTIS!", 24});
        textBox = Rect{230, 130, box.x, box.y};
    }

    // Pixels are read before Present, since SDL treats the back buffer's contents as invalid after
    // presenting.
    const engine::Image frame = r.ReadPixels();
    ASSERT_EQ(frame.size(), (engine::PixelSize{320, 180}));
    EXPECT_EQ(frame.At(30, 25), Px(kInk));
    EXPECT_EQ(frame.At(60, 25), Px(kWhite));
    EXPECT_EQ(frame.At(200, 90), Px(kInk));
    EXPECT_EQ(frame.At(200, 55), Px(kWhite));
    EXPECT_EQ(frame.At(100, 140), Px(kBlue));
    if (textBox) {
        // The text's box is copied out first because InkBounds searches a whole image, and the
        // rectangle, circle and sprite would otherwise count as text.
        engine::Image region(static_cast<int>(textBox->width), static_cast<int>(textBox->height));
        for (int y = 0; y < region.height(); ++y)
            for (int x = 0; x < region.width(); ++x) region.Set(x, y, frame.At(230 + x, 130 + y));
        EXPECT_FALSE(InkBounds(region, Px(kWhite)).empty()) << "text drew nothing inside its box";
    }
    r.Present();
}

}  // namespace
