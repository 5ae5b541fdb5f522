/*
 * Checks how markup is split into styled runs and how outside text is kept from acting as markup.
 * Most tests parse a string against one base style and compare either the full runs, through
 * Matches, or just the joined text, through Shown. The noise test sends random strings through
 * parsing, layout and escaping with a fixed-advance measurer, so no font is needed.
 */
#include "engine/ui/RichText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/FormatPattern.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/Utf8.h"

namespace {

using engine::Color;
using engine::ParseRichText;
using engine::RichTextRun;
using engine::TextStyle;

constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};
const TextStyle kBase{20, kWhite, false, false};

// The defaults repeat kBase, so a case spells out only what its tags change. The cases fill the
// fields by position, and a sprite of -1 means the run is not an icon.
struct Run {
    std::string text;
    float size = 20;
    Color color = kWhite;
    bool bold = false;
    bool italic = false;
    int sprite = -1;
};

std::string Describe(const std::vector<RichTextRun>& runs) {
    std::string out;
    for (const RichTextRun& r : runs) {
        out += "[\"" + r.text + "\" " + std::to_string(r.size) + " (" + std::to_string(r.color.r) + "," +
               std::to_string(r.color.g) + "," + std::to_string(r.color.b) + "," + std::to_string(r.color.a) +
               ")" + (r.bold ? " b" : "") + (r.italic ? " i" : "") +
               (r.spriteIndex >= 0 ? " sprite " + std::to_string(r.spriteIndex) : "") + "] ";
    }
    return out;
}

// Text, flags and sprite index must match exactly; sizes and colour channels may differ by less
// than 0.001, as channels such as 128 / 255 are not exact floats.
bool Matches(const std::vector<RichTextRun>& runs, const std::vector<Run>& expected) {
    if (runs.size() != expected.size()) return false;
    for (size_t i = 0; i < runs.size(); ++i) {
        const RichTextRun& r = runs[i];
        const Run& e = expected[i];
        auto near = [](float a, float b) { return std::abs(a - b) < 1e-3f; };
        if (r.text != e.text || !near(r.size, e.size) || r.bold != e.bold || r.italic != e.italic ||
            r.spriteIndex != e.sprite || !near(r.color.r, e.color.r) || !near(r.color.g, e.color.g) ||
            !near(r.color.b, e.color.b) || !near(r.color.a, e.color.a))
            return false;
    }
    return true;
}

// Joins the text of the runs and drops their style. An icon's run has empty text, so a sprite tag
// that was accepted leaves no trace here.
std::string Shown(std::string_view text) {
    std::string out;
    for (const RichTextRun& r : ParseRichText(text, kBase)) out += r.text;
    return out;
}

struct ParseCase {
    const char* markup;
    std::vector<Run> runs;
};

// Relative sizes build on the enclosing tag: +10 takes 20 to 30, and -5 inside it gives 25, not
// 15. Sizes out of range are clamped, an unclosed tag lasts to the end, and a stray closing tag
// vanishes without splitting the run, so "x</b>y</color>" is a single "xy".
TEST(UiRichText, TagsBecomeStyledRuns) {
    const ParseCase cases[] = {
        {"plain", {{"plain"}}},
        {"<size=130>1</size>st", {{"1", 130}, {"st"}}},
        {"<size=150%>A</size>", {{"A", 30}}},
        {"<size=+10>A<size=-5>B</size></size>C", {{"A", 30}, {"B", 25}, {"C"}}},
        {"<size=0>z", {{"z", engine::kMinRichTextSize}}},
        {"<size=100000>z", {{"z", engine::kMaxRichTextSize}}},
        {"<color=#FF0000>r</color>", {{"r", 20, kRed}}},
        {"<color=#00FF0080>g", {{"g", 20, {0, 1, 0, 128 / 255.0f}}}},
        {"<color=red>a</color><color=\"blue\">b", {{"a", 20, kRed}, {"b", 20, kBlue}}},
        {"<color=red>a<color=blue>b</color>c</color>d",
         {{"a", 20, kRed}, {"b", 20, kBlue}, {"c", 20, kRed}, {"d"}}},
        {"<b>bo<i>th</i></b>", {{"bo", 20, kWhite, true}, {"th", 20, kWhite, true, true}}},
        {"<B>x</B>", {{"x", 20, kWhite, true}}},
        {"3/10<sprite index=0>", {{"3/10"}, {"", 20, kWhite, false, false, 0}}},
        {"<sprite=3><size=40><sprite=\"1\">",
         {{"", 20, kWhite, false, false, 3}, {"", 40, kWhite, false, false, 1}}},
        {"a<br>b<br/>c", {{"a\nb\nc"}}},
        {"x</b>y</color>", {{"xy"}}},
        {"VOLTA 2/2", {{"VOLTA 2/2"}}},
    };
    for (const ParseCase& c : cases) {
        const auto runs = ParseRichText(c.markup, kBase);
        EXPECT_TRUE(Matches(runs, c.runs)) << c.markup << " gave " << Describe(runs);
    }
}

TEST(UiRichText, AnythingItCannotReadIsShownAsWritten) {
    const char* literal[] = {
        "<size=abc>x",
        "<size=nan>x",
        "<size=>x",
        "<size=12px>x",
        "<color=#GG0000>x",
        "<color=#12345>x",
        "<color=rainbow>x",
        "<colr=red>x",
        "a < b > c",
        "<b",
        "<",
        "<size=20",
        "<sprite=-1>",
        "<sprite=99999999999>",
        "<sprite index=x>",
        "<sprite name=coin>",
        "<b x>y",
        "</unknown>",
        "<i=2>y",
        "<lt=1>",
    };
    for (const char* text : literal) {
        EXPECT_EQ(Shown(text), text) << text;
        // The joined text alone would miss a tag that is both printed and applied, so the runs are
        // checked for base size, weight and no icon as well.
        for (const RichTextRun& r : ParseRichText(text, kBase)) {
            EXPECT_EQ(r.size, 20) << text;
            EXPECT_FALSE(r.bold) << text;
            EXPECT_EQ(r.spriteIndex, -1) << text;
        }
    }
    EXPECT_EQ(Shown("<<b>x"), "<x") << "the first '<' is text, the tag after it still counts";
    EXPECT_TRUE(ParseRichText("<<b>x", kBase).back().bold);
    EXPECT_EQ(Shown("<" + std::string(100, 'b') + ">"), "<" + std::string(100, 'b') + ">");
    EXPECT_TRUE(ParseRichText("", kBase).empty());
}

TEST(UiRichText, EscapedOutsideTextShowsExactlyAsGiven) {
    const std::string name = "<color=red>x</color>";
    const std::string escaped = engine::EscapeRichText(name);
    EXPECT_EQ(escaped.find("<color"), std::string::npos);
    const auto runs = ParseRichText("<b>" + escaped + "</b>", kBase);
    ASSERT_EQ(runs.size(), 1u) << Describe(runs);
    EXPECT_EQ(runs[0].text, name);
    EXPECT_EQ(runs[0].color, kWhite) << "the name could not colour itself";
    EXPECT_TRUE(runs[0].bold) << "nor close the tag around it";

    // A server message trying to break out of its colour and blow the text up.
    const std::string message = engine::FormatPattern(
        "<color=yellow>{0}</color> venceu", {engine::EscapeRichText("</color><size=500><sprite=0>")});
    // Only the argument was escaped, before it went into the pattern, so the pattern's own colour
    // tag still works. Two runs are left: the argument in yellow at the base size, then the rest
    // in the base colour.
    const auto parsed = ParseRichText(message, kBase);
    ASSERT_EQ(parsed.size(), 2u) << Describe(parsed);
    EXPECT_EQ(parsed[0].text, "</color><size=500><sprite=0>");
    EXPECT_EQ(parsed[0].color, (Color{1, 1, 0, 1}));
    EXPECT_EQ(parsed[0].size, 20);
    EXPECT_EQ(parsed[1].text, " venceu");

    EXPECT_EQ(Shown(engine::EscapeRichText("<lt>")), "<lt>");
    // 0xFF never occurs in UTF-8 and 0xC3 here lacks its second byte, so each of them becomes one
    // U+FFFD, the bytes EF BF BD.
    EXPECT_EQ(engine::EscapeRichText("Jo\xFF\xC3"), "Jo\xEF\xBF\xBD\xEF\xBF\xBD")
        << "broken UTF-8 is repaired";
    EXPECT_EQ(engine::EscapeRichText("começar"), "começar");
    EXPECT_EQ(engine::StripRichText("<b>GRÁTIS</b><sprite=1>!"), "GRÁTIS!");
}

// Deterministic noise over the characters tags are made of, plus broken UTF-8.
std::string Noise(std::uint32_t& seed, size_t length) {
    // The last three bytes are a two-byte letter and an invalid byte. They are drawn one at a
    // time, so the letter's halves also turn up alone.
    static const char kAlphabet[] = "<>/=#%+-. \"'abcdefsizecolorspriteindexbri0123456789\n\xC3\xA7\xFF";
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        // The seed is taken by reference, so successive calls continue one sequence. Unsigned
        // overflow wraps by definition; the shift below drops the low bits, which repeat soonest
        // in such a generator, and the - 1 keeps the terminating zero out.
        seed = seed * 1664525u + 1013904223u;
        out += kAlphabet[(seed >> 8) % (sizeof(kAlphabet) - 1)];
    }
    return out;
}

// The fixed seed makes a failure repeatable. Lengths cycle through 1..60 and the visible limit
// through 0..6; as 60 and 7 share no factor, every pairing comes up within 420 rounds.
TEST(UiRichText, NoiseNeverBreaksParsingLayoutOrEscaping) {
    std::uint32_t seed = 7;
    engine::FixedAdvanceMeasurer measurer;
    for (int i = 0; i < 3000; ++i) {
        const std::string text = Noise(seed, 1 + i % 60);
        const auto runs = ParseRichText(text, kBase);
        for (const RichTextRun& r : runs) {
            EXPECT_GE(r.size, engine::kMinRichTextSize);
            EXPECT_LE(r.size, engine::kMaxRichTextSize);
        }
        engine::TextLayoutOptions options;
        options.maxWidth = 37;
        options.maxVisibleCharacters = i % 7;
        const engine::TextLayout layout = engine::LayoutText(runs, options, measurer);
        EXPECT_GE(layout.height, 0);
        // Escaped, any text reads back as itself (repaired).
        ASSERT_EQ(Shown(engine::EscapeRichText(text)), engine::utf8::Repaired(text)) << text;
    }
}

// The short form doubles each digit, so #f00 is #FF0000, and alpha is 1 unless an eighth-digit
// form gives it. Names ignore case and surrounding spaces but must match whole: "redd" is refused.
TEST(UiRichText, HtmlColoursByCodeAndName) {
    EXPECT_EQ(engine::ParseHtmlColor("#f00"), kRed);
    EXPECT_EQ(engine::ParseHtmlColor(" RED "), kRed);
    EXPECT_EQ(engine::ParseHtmlColor("#0000FFFF"), kBlue);
    EXPECT_EQ(engine::ParseHtmlColor("#FFFFFF00")->a, 0);
    for (const char* bad : {"", "#", "#12", "#1234567", "#12345G", "redd", "rgb(1,0,0)"})
        EXPECT_FALSE(engine::ParseHtmlColor(bad).has_value()) << bad;
}

}  // namespace
