/*
 * Checks rich text layout with arithmetic that can be done by hand. Markup is parsed into styled
 * runs from a size 10 base, laid out with a measurer of fixed advances, and the resulting lines
 * and pieces are compared with exact positions. Wrapping is judged by the text of each line, the
 * rest by coordinates. Alignment is a second step that moves a layout already made inside a box.
 */
#include "engine/ui/TextLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/RichText.h"

namespace {

using engine::FixedAdvanceMeasurer;
using engine::LayoutText;
using engine::TextLayout;
using engine::TextLayoutOptions;

// Size 10: every character advances 5, ascent 8, descent 2, lines 12 apart.
const engine::TextStyle kBase{10, {1, 1, 1, 1}, false, false};

TextLayout Lay(std::string_view markup, TextLayoutOptions options = {}) {
    FixedAdvanceMeasurer measurer;
    const auto runs = engine::ParseRichText(markup, kBase);
    return LayoutText(runs, options, measurer);
}

// Joins the pieces of a line, so style changes inside it do not show: a bold word followed by a
// plain one reads as one string. A sprite has no text to compare and is written as "[icon]".
std::vector<std::string> Lines(const TextLayout& layout) {
    std::vector<std::string> out;
    for (const auto& line : layout.lines) {
        std::string text;
        for (const auto& piece : line.pieces) text += piece.run.IsSprite() ? "[icon]" : piece.run.text;
        out.push_back(text);
    }
    return out;
}

struct WrapCase {
    const char* text;
    float width;
    std::vector<std::string> lines;
};

TEST(UiTextLayout, BreaksAtSpacesByMeasuredWidthCountingCharactersNotBytes) {
    // Width 0 means no wrapping. A line may fill the width exactly: "one two" is 7 characters, 35
    // wide, so it stays whole at 35 and splits at 30. Spaces at a break are dropped, leading ones
    // are kept.
    const WrapCase cases[] = {
        {"começar serão", 0, {"começar serão"}},
        {"começar serão", 40, {"começar", "serão"}},
        {"GRÁTIS!", 35, {"GRÁTIS!"}},
        {"one two three", 30, {"one", "two", "three"}},
        {"one two three", 35, {"one two", "three"}},
        {"abcdefghij", 20, {"abcd", "efgh", "ij"}},
        {"a\n\nb", 0, {"a", "", "b"}},
        {"  indent", 0, {"  indent"}},
        {"wrap   spaces", 30, {"wrap", "spaces"}},
        {"<b>bold</b> word", 100, {"bold word"}},
        {"3/10<sprite=0>", 100, {"3/10[icon]"}},
        {"", 100, {}},
    };
    for (const WrapCase& c : cases) {
        TextLayoutOptions options;
        options.maxWidth = c.width;
        EXPECT_EQ(Lines(Lay(c.text, options)), c.lines) << c.text << " at " << c.width;
    }
    EXPECT_EQ(Lay("GRÁTIS!").width, 35) << "7 characters in 9 bytes";
    EXPECT_EQ(Lay("ab   ").width, 10) << "trailing spaces are not the line's width";
}

TEST(UiTextLayout, MixedSizesShareABaselineAndLinesStackByTheirSkip) {
    const TextLayout mixed = Lay("<size=20>1</size>st");
    ASSERT_EQ(mixed.lines.size(), 1u);
    const auto& line = mixed.lines[0];
    EXPECT_EQ(line.ascent, 16);
    EXPECT_EQ(line.height, 20);
    ASSERT_EQ(line.pieces.size(), 2u);
    EXPECT_EQ(line.pieces[0].y, 0);
    // The digit at size 20 has ascent 16 and the small text 8, so the small piece starts 16 - 8 =
    // 8 lower.
    EXPECT_EQ(line.pieces[1].y, 8) << "the small text sits on the big digit's baseline";
    EXPECT_EQ(line.pieces[1].x, 10);

    TextLayoutOptions spaced;
    spaced.lineSpacing = 2;
    const TextLayout lines = Lay("a\nb\nc", spaced);
    ASSERT_EQ(lines.lines.size(), 3u);
    // Spacing multiplies the skip of 12, giving tops 0, 24 and 48; the last line adds its own
    // height of 10, not a skip, for 58.
    EXPECT_EQ(lines.lines[1].top, 24);
    EXPECT_EQ(lines.height, 58);
}

TEST(UiTextLayout, TruncationVisibleCharactersIconsAndAlignment) {
    TextLayoutOptions cut;
    // The lines end at 10, 22 and 34, so the third does not fit in 25.
    cut.maxHeight = 25;
    const TextLayout truncated = Lay("a\nb\nc", cut);
    EXPECT_EQ(Lines(truncated), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(truncated.truncated);

    TextLayoutOptions typing;
    typing.maxWidth = 40;
    typing.maxVisibleCharacters = 5;
    const TextLayout typed = Lay("começar serão", typing);
    EXPECT_EQ(Lines(typed), (std::vector<std::string>{"começ", ""}))
        << "words stay where the whole text puts them";

    TextLayoutOptions icons;
    icons.spriteAspect = [](int index) { return index == 0 ? 2.0f : 1.0f; };
    const TextLayout withIcon = Lay("x<sprite=0>y", icons);
    ASSERT_EQ(withIcon.lines[0].pieces.size(), 3u);
    EXPECT_EQ(withIcon.lines[0].pieces[1].width, 20);
    EXPECT_EQ(withIcon.lines[0].pieces[2].x, 25);

    TextLayout centred = Lay("ab");
    // The text is 10 by 10, which leaves (100 - 10) / 2 = 45 beside it and (50 - 10) / 2 = 20
    // above.
    engine::AlignText(centred, {100, 50}, engine::UiAlign::Center);
    EXPECT_EQ(centred.lines[0].pieces[0].x, 45);
    EXPECT_EQ(centred.lines[0].top, 20);
    TextLayout right = Lay("ab\nabcd");
    engine::AlignText(right, {100, 50}, engine::UiAlign::BottomRight);
    EXPECT_EQ(right.lines[0].pieces[0].x, 90);
    EXPECT_EQ(right.lines[1].pieces[0].x, 80);
    EXPECT_EQ(right.lines[1].top + right.lines[1].height, 50);
}

}  // namespace
