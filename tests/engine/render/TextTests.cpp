/*
 * Checks text drawing, measuring and font lookup. The fixture finds and loads a font, draws a
 * string at (20, 20) on white, and the tests compare the ink with the measured box or with the ink
 * of another string. Few results are tied to exact glyph shapes, since the font comes from the
 * machine. The lookup tests at the end stand outside the fixture and use files of their own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/render/FontFiles.h"
#include "engine/render/RenderTestSupport.h"
#include "engine/render/Renderer.h"
#include "support/TempFolder.h"

namespace {

using engine::FontHandle;
using engine::Image;
using engine::Rect;
using engine::Rgba8;
using engine::TextRun;
using korvex::test::Headless;
using korvex::test::InkBounds;
using korvex::test::kInk;
using korvex::test::kWhite;
using korvex::test::Px;
using korvex::test::TempFolder;

class RenderTextTest : public ::testing::Test {
protected:
    // A machine without a font skips these tests, but a font that is found and then fails to load
    // is a failure. Skipping or asserting here keeps the test body from running, so the bodies can
    // use renderer_ without checking it.
    void SetUp() override {
        auto path = engine::FindFontFile();
        if (!path.ok()) GTEST_SKIP() << "no interface font, text is not covered: " << path.error();
        renderer_ = Headless(480, 120);
        ASSERT_TRUE(renderer_);
        auto font = renderer_->LoadFont(path.value());
        ASSERT_TRUE(font.ok()) << font.error();
        font_ = font.value();
    }

    // Draws `text` alone at (20, 20) and returns the frame.
    Image Draw(std::string_view text, float size = 40, engine::Color color = kInk, bool bold = false) {
        // Clearing on each call means the ink bounds of the returned frame belong to this text
        // alone.
        renderer_->BeginFrame(kWhite);
        renderer_->DrawTextRun({font_, text, size, bold}, {20, 20}, color);
        return renderer_->ReadPixels();
    }

    std::unique_ptr<engine::Renderer> renderer_;
    FontHandle font_;
};

TEST_F(RenderTextTest, PortugueseInkStaysInsideTheMeasuredBoxInTheTextColour) {
    for (const char* word : {"GRÁTIS!", "começar", "serão", "Korvex 123"}) {
        const Image frame = Draw(word);
        // The box is a size with no position, so the drawing origin of 20 is added before
        // comparing. One extra column is tolerated on the right, but no extra row at the bottom.
        const engine::Vec2 box = renderer_->MeasureText({font_, word, 40});
        ASSERT_GT(box.x, 0) << word;
        const Rect ink = InkBounds(frame, Px(kWhite));
        ASSERT_FALSE(ink.empty()) << word << " drew nothing";
        EXPECT_GE(ink.x, 20) << word;
        EXPECT_GE(ink.y, 20) << word;
        EXPECT_LE(ink.x + ink.width, 20 + box.x + 1) << word;
        EXPECT_LE(ink.y + ink.height, 20 + box.y) << word;
        // Glyph stems are fully covered: those pixels are exactly the text colour.
        int solid = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) solid += frame.At(x, y) == Px(kInk);
        EXPECT_GT(solid, 40) << word;
    }
}

TEST_F(RenderTextTest, AccentsAndCedillaAreDecodedAsTheirOwnGlyphs) {
    struct Case {
        const char* plain;
        const char* marked;
        bool above;  // accent over the letter, else a cedilla under it
    };
    for (const Case& c : {Case{"A", "Á", true}, Case{"a", "ã", true}, Case{"c", "ç", false}}) {
        // Both strings start at the same point, so a difference in the bounds comes from the
        // glyphs. Rows grow downwards: an accent makes y smaller, a cedilla moves the bottom edge
        // further down.
        const Rect plain = InkBounds(Draw(c.plain), Px(kWhite));
        const Rect marked = InkBounds(Draw(c.marked), Px(kWhite));
        if (c.above)
            EXPECT_LT(marked.y, plain.y - 2) << c.marked;
        else
            EXPECT_GT(marked.y + marked.height, plain.y + plain.height + 2) << c.marked;
        // One glyph, not the two Latin-1 characters the UTF-8 bytes would read as.
        EXPECT_LT(marked.width, plain.width * 1.5f) << c.marked;
    }
}

TEST_F(RenderTextTest, OneRasterServesEveryColour) {
    // The same word and size is drawn in two colours in turn. If the first colour were baked into
    // a reused glyph image, the second pass would find no exact matches.
    for (engine::Color color : {kInk, engine::Color{0.1f, 0.5f, 0.9f, 1}}) {
        const Image frame = Draw("serão", 40, color);
        int exact = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) exact += frame.At(x, y) == Px(color);
        EXPECT_GT(exact, 40);
    }
}

TEST_F(RenderTextTest, MetricsScaleWithSizeAndBoldIsWider) {
    const engine::Vec2 small = renderer_->MeasureText({font_, "começar", 20});
    const engine::Vec2 large = renderer_->MeasureText({font_, "começar", 40});
    // Doubling the size need not double the width exactly, so ratios from 1.85 to 2.15 are
    // accepted.
    EXPECT_NEAR(large.x / small.x, 2.0f, 0.15f);
    EXPECT_GT(renderer_->MeasureText({font_, "começar", 40, true}).x, large.x);
    EXPECT_EQ(renderer_->MeasureText({font_, "", 40}).x, 0);

    const engine::FontMetrics m = renderer_->MeasureFont(font_, 40);
    EXPECT_GT(m.ascent, 0);
    EXPECT_GT(m.descent, 0);
    EXPECT_FLOAT_EQ(m.ascent + m.descent, m.height);
    // The height of one measured line is the font's own height, whatever the letters in it.
    EXPECT_EQ(m.height, large.y);
    EXPECT_GE(m.lineSkip, m.height - 1);
}

TEST_F(RenderTextTest, UnknownFontDrawsAndMeasuresNothing) {
    // No font was loaded under this handle. Drawing must leave the frame white and measuring must
    // return zeros, without failing the caller.
    const FontHandle unknown{9999};
    renderer_->BeginFrame(kWhite);
    renderer_->DrawTextRun({unknown, "GRÁTIS!", 40}, {20, 20}, kInk);
    EXPECT_TRUE(InkBounds(renderer_->ReadPixels(), Px(kWhite)).empty());
    EXPECT_EQ(renderer_->MeasureText({unknown, "GRÁTIS!", 40}), engine::Vec2{});
    EXPECT_EQ(renderer_->MeasureFont(unknown, 40).height, 0);
}

// Uses no fixture, so it also runs where no font is installed.
TEST(RenderFontFilesTest, MissingFontsAreErrorsNamingTheFile) {
    auto renderer = Headless(8, 8);
    ASSERT_TRUE(renderer);
    TempFolder temp;
    // This file can be opened but not parsed, while absent.ttf cannot be opened. Both errors have
    // to name the path.
    korvex::test::WriteFile(temp / "fake.ttf", "not a font");
    for (const auto& path : {temp / "absent.ttf", temp / "fake.ttf"}) {
        auto font = renderer->LoadFont(path);
        EXPECT_FALSE(font.ok()) << path;
        EXPECT_NE(font.error().find(path.string()), std::string::npos) << font.error();
    }

    auto found = engine::FindFontFile("NoSuchFace.ttf");
    ASSERT_FALSE(found.ok());
    // The message has to give the name asked for and a folder that was searched, so a user can
    // tell where the font was expected.
    EXPECT_NE(found.error().find("NoSuchFace.ttf"), std::string::npos) << found.error();
    EXPECT_NE(found.error().find("/usr/share/fonts/truetype/dejavu"), std::string::npos) << found.error();
}

TEST(RenderFontFilesTest, OverrideFolderIsSearchedFirst) {
    TempFolder temp;
    // The content is not a font, which is enough here: the lookup goes by file name, and loading
    // is a separate step.
    korvex::test::WriteFile(temp / "DejaVuSans.ttf", "stand-in");
    engine::SetFontFolderOverride(temp.path());
    auto found = engine::FindFontFile();
    // The override outlives this test, so it is cleared before the assertion below, which would
    // return early on failure and leave it set for later tests.
    engine::SetFontFolderOverride({});
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_EQ(found.value(), temp / "DejaVuSans.ttf");
    auto after = engine::FindFontFile();
    // With the override gone, the lookup may fail or find an installed font, depending on the
    // machine. It just must not return the temporary file.
    EXPECT_TRUE(!after.ok() || after.value() != temp / "DejaVuSans.ttf") << "the override was cleared";
}

}  // namespace
