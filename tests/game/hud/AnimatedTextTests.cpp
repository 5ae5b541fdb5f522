/*
 * Checks animated text from markup string to moving letters. Tokenize splits a string into text
 * and tag tokens, Parse pairs the tags into runs that carry their open tags, and index lookups
 * find a run's tags by letter. Fixture tests step engine frames over components that type text
 * out, skip it, or move and colour single letters, so their frame counts must match the intervals
 * they set. The layout test turns parsed runs into placed letters with effects.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiTestSupport.h"
#include "hud/text/AnimatedText.h"
#include "hud/text/LetterLayout.h"
#include "hud/text/TextMarkupParser.h"

namespace korvex::test {
namespace {

std::vector<std::string> Names(const std::vector<TagData>& tags) {
    std::vector<std::string> names;
    for (const TagData& tag : tags) names.push_back(tag.name);
    return names;
}

// Tokens keep their delimiters, and an empty string yields one empty text token, not an empty
// list. In "a<b" the bracket is never closed, so the whole string stays one run.
TEST(AnimatedTextParserTest, TokenizesTagsAndRuns) {
    using T = TokenType;
    struct Case {
        std::string text;
        std::vector<Token> tokens;
    };
    const std::vector<Case> cases = {
        {"sem tags", {{"sem tags", T::TEXT}}},
        {"", {{"", T::TEXT}}},
        {"a<wave>b</wave>c",
         {{"a", T::TEXT},
          {"<wave>", T::LEFT_DEL},
          {"b", T::TEXT},
          {"</wave>", T::RIGHT_DEL},
          {"c", T::TEXT}}},
        {"<lps value=30>x</lps>",
         {{"<lps value=30>", T::LEFT_DEL}, {"x", T::TEXT}, {"</lps>", T::RIGHT_DEL}}},
        // A '<' that starts no tag is text, and the tokenizer still moves on.
        {"1 < 2", {{"1 < 2", T::TEXT}}},
        {"a<b", {{"a<b", T::TEXT}}},
        {"<", {{"<", T::TEXT}}},
    };
    for (const Case& c : cases) EXPECT_EQ(TextMarkupParser::Tokenize(c.text), c.tokens) << c.text;
}

// A word here is a run between tag edges, not a word split at spaces. "lindo" sits inside two open
// tags and lists both, while "!" follows both closings and has none.
TEST(AnimatedTextParserTest, RunsListInnermostTagFirst) {
    auto parsed = TextMarkupParser::Parse("Olá <color value=red>mundo <wave>lindo</wave></color>!");
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    ASSERT_EQ(parsed->words.size(), 4u);
    EXPECT_EQ(parsed->GetText(), "Olá mundo lindo!");
    EXPECT_TRUE(parsed->words[0].data.empty());
    EXPECT_EQ(Names(parsed->words[1].data), (std::vector<std::string>{"color"}));
    EXPECT_EQ(Names(parsed->words[2].data), (std::vector<std::string>{"wave", "color"}));
    EXPECT_TRUE(parsed->words[3].data.empty());
}

TEST(AnimatedTextParserTest, PlainTextIsOneWordWithoutTags) {
    auto parsed = TextMarkupParser::Parse("Corra!");
    ASSERT_TRUE(parsed.ok());
    ASSERT_EQ(parsed->words.size(), 1u);
    EXPECT_EQ(parsed->words[0].text, "Corra!");
    EXPECT_TRUE(parsed->words[0].data.empty());
}

// Closings must mirror openings: in the second case size is the innermost open tag when wave
// closes, so Parse fails even though every opening has a closing. Failure comes back through the
// result, together with its message.
TEST(AnimatedTextParserTest, UnbalancedMarkupFailsWithItsMessage) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a</wave>", "Closing tag without opening"},
        {"<wave><size>a</wave></size>", "Closing tag in wrong order"},
        {"<wave><size>a", "2 tags not closed"},
        {"<wave>a", "1 tags not closed"},
        {"<lps value=1 value=2>a</lps>", "Duplicate parameter value in <lps value=1 value=2>"},
    };
    for (const auto& [text, message] : cases) {
        auto parsed = TextMarkupParser::Parse(text);
        EXPECT_FALSE(parsed.ok()) << text;
        EXPECT_EQ(parsed.error(), message) << text;
    }
}

// GetTagData reads one tag by itself, opening or closing. A value ends at a second equals sign, so
// value=2=3 gives "2". Values stay strings, and GetValue returns the caller's default when the
// parameter is absent.
TEST(AnimatedTextParserTest, ReadsNamesAndParameters) {
    struct Case {
        std::string tag, name;
        std::map<std::string, std::string> pms;
    };
    const std::vector<Case> cases = {
        {"<lps value=30>", "lps", {{"value", "30"}}},
        {"</lps>", "lps", {}},
        {"<wave>", "wave", {}},
        {"<pause time=0.5 skip=no>", "pause", {{"time", "0.5"}, {"skip", "no"}}},
        {"<size value=2=3>", "size", {{"value", "2"}}},
        {"<color value=#FF0000>", "color", {{"value", "#FF0000"}}},
    };
    for (const Case& c : cases) {
        auto data = TextMarkupParser::GetTagData(c.tag);
        ASSERT_TRUE(data.ok()) << c.tag;
        EXPECT_EQ(data->name, c.name) << c.tag;
        EXPECT_EQ(data->pms, c.pms) << c.tag;
    }
    auto wave = TextMarkupParser::GetTagData("<wave>");
    EXPECT_EQ(wave->GetValue("value", "1"), "1");
}

// The size run covers indices 2 and 3. Counted in UTF-8 bytes, the two accented letters would fill
// four places and index 4 would still fall inside the tag, so that case guards the letter
// counting.
TEST(AnimatedTextParserTest, FindsTagsByCharacterAtTheBoundaries) {
    // Characters count as letters, so the accented ones take one index each.
    auto parsed = TextMarkupParser::Parse("ab<size value=2>çã</size>d");
    ASSERT_TRUE(parsed.ok());
    const std::vector<std::pair<int, bool>> cases = {
        {0, false}, {1, false}, {2, true}, {3, true}, {4, false}};
    for (auto [index, sized] : cases) {
        // An untagged letter still gets a list, though an empty one; null means the index is
        // outside the text.
        ASSERT_NE(parsed->GetDataFromIndex(index), nullptr) << index;
        EXPECT_EQ(parsed->GetTagFromIndex(index, "size") != nullptr, sized) << index;
    }
    EXPECT_EQ(parsed->GetTagFromIndex(3, "size")->GetValue("value", "1"), "2");
    EXPECT_EQ(parsed->GetTagFromIndex(3, "wave"), nullptr);
    EXPECT_EQ(parsed->GetDataFromIndex(5), nullptr) << "past the end";
    EXPECT_EQ(parsed->GetDataFromIndex(-1), nullptr);
}

class AnimatedTextTest : public UiFixture {
protected:
    // The label gets its text before ScrollableText is added, so the text is there when the
    // component is created. The callbacks count calls on the fixture, which lets a test tell one
    // finish from several.
    ScrollableText& Typed(const std::string& text, float interval) {
        auto& o = Spawn("Dialog", &MakeCanvas().gameObject());
        o.AddComponent<engine::RectNode>();
        o.AddComponent<engine::Label>()->text = text;
        auto* typed = o.AddComponent<ScrollableText>();
        typed->timeInterval = interval;
        typed->onFinishText.push_back([this] { ++finished_; });
        typed->onNextText.push_back([this] { ++next_; });
        return *typed;
    }
    int finished_ = 0;
    int next_ = 0;
};

// Four frames are about 0.067 s: one letter is due at 0.05 s, the second only at 0.1 s. By sixteen
// frames, about 0.27 s, all four are due. The bold tags do not count towards the length, and
// typing raises maxVisibleCharacters instead of cutting the string.
TEST_F(AnimatedTextTest, TypesLetterByLetterAndFinishesOnce) {
    // 0.05 s per letter at 60 frames a second: a letter about every third frame.
    ScrollableText& typed = Typed("<b>Olá</b>!", 0.05f);
    EXPECT_EQ(typed.TextLength(), 4);
    EXPECT_EQ(typed.textMesh()->maxVisibleCharacters, 0) << "cleared when created";
    EXPECT_EQ(typed.textMesh()->text, "<b>Olá</b>!") << "tags stay whole";
    engine().StepFrames(4);
    EXPECT_EQ(typed.textIndex, 1);
    EXPECT_EQ(typed.textMesh()->maxVisibleCharacters, 1);
    EXPECT_EQ(finished_, 0);
    engine().StepFrames(12);
    EXPECT_EQ(typed.textIndex, 4);
    EXPECT_EQ(finished_, 1);
    engine().StepFrames(10);
    EXPECT_EQ(finished_, 1);
    EXPECT_EQ(next_, 0);
}

// What SkipText does depends on whether the text is complete. The first call reveals everything
// and counts as the finish; the second fires onNextText without finishing again.
TEST_F(AnimatedTextTest, SkipShowsAllThenAsksForTheNextText) {
    ScrollableText& typed = Typed("Vamos correr", 0.1f);
    engine().StepFrames(7);
    EXPECT_EQ(typed.textIndex, 1);
    typed.SkipText();
    EXPECT_EQ(typed.textMesh()->maxVisibleCharacters, typed.TextLength());
    EXPECT_EQ(finished_, 1);
    EXPECT_EQ(next_, 0);
    typed.SkipText();
    EXPECT_EQ(next_, 1);
    EXPECT_EQ(finished_, 1);

    typed.ResetText();
    EXPECT_EQ(typed.textIndex, 0);
    EXPECT_EQ(typed.textMesh()->maxVisibleCharacters, 0);
    // Twelve letters at 0.001 s need 0.012 s, less than one frame of about 0.0167 s, so a single
    // step has to type several letters and reach the end.
    typed.timeInterval = 0.001f;
    engine().StepFrames(1);
    EXPECT_EQ(finished_, 2) << "a reset text finishes again";
}

TEST_F(AnimatedTextTest, LettersWaveWobbleAndTakeTheirColour) {
    auto letter = [&](bool wave, bool wobble, float x) -> SingleLetter& {
        auto& o = Spawn("Letter");
        o.transform().SetPosition(engine::Vec3(x, 2, 0));
        auto* l = o.AddComponent<SingleLetter>();
        l->wave = wave;
        l->wobble = wobble;
        l->size = 1.5f;
        l->color = {1, 0, 0, 1};
        return *l;
    };
    SingleLetter& waving = letter(true, false, 0.3f);
    SingleLetter& wobbling = letter(false, true, 0.7f);
    SingleLetter& still = letter(false, false, 1.1f);
    auto* label = still.gameObject().AddComponent<engine::Label>();
    for (int frame = 0; frame < 30; ++frame) {
        engine().StepFrames(1);
        const float t = engine::Time::GameTime();
        // The phase comes from x as well as time, so letters at different places rise at different
        // moments. For x 0.3 at time 0 the height is 2 + 0.2 * sin(0.9), about 2.157.
        EXPECT_NEAR(waving.transform().position().y, 2 + 0.2f * std::sin(3 * 0.3f + 5 * t), 1e-4f);
        EXPECT_FLOAT_EQ(waving.transform().position().x, 0.3f);
        EXPECT_LE(std::abs(wobbling.transform().position().x - 0.7f), 0.2f);
        EXPECT_LE(std::abs(wobbling.transform().position().y - 2), 0.2f);
        EXPECT_EQ(still.transform().position(), engine::Vec3(1.1f, 2, 0));
    }
    EXPECT_NE(wobbling.transform().position(), engine::Vec3(0.7f, 2, 0)) << "it moves";
    EXPECT_EQ(still.transform().localScale(), engine::Vec3(1.5f, 1.5f, 1));
    EXPECT_EQ(label->color, (engine::Color{1, 0, 0, 1}));
}

}  // namespace
}  // namespace korvex::test

namespace korvex::test {
namespace {

// The pen starts at the area's top left, x 10 and y 5. "a" advances it by 1 and "b" by 2, so "c"
// lands on the right edge at 13 and stays on that line. The wrap applies to the next letter: "d"
// returns to x 10, one step of 1.5 lower, at 3.5.
TEST(AnimatedTextLayoutTest, TagsBecomeLetterEffectsAndLinesWrap) {
    auto parsed = TextMarkupParser::Parse(
        "a<size value=2>b</size><color value=red><wave>c</wave></color><color "
        "value=nada><wobble>d</wobble></color>");
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    // Each letter 1 wide, the area 3 wide: the size-2 "b" pushes "c" to x 3, which crosses the edge.
    auto letters =
        LayoutLetters(parsed.value(), {10, 0, 3, 5}, 1, 1.5f, [](const std::string&) { return 1.0f; });
    ASSERT_EQ(letters.size(), 4u);
    struct Expect {
        std::string character;
        engine::Vec2 position;
        float size;
        bool wave, wobble;
        engine::Color color;
    };
    const std::vector<Expect> expected = {
        {"a", {10, 5}, 1, false, false, {}},
        {"b", {11, 5}, 2, false, false, {}},
        {"c", {13, 5}, 1, true, false, {1, 0, 0, 1}},
        {"d", {10, 3.5f}, 1, false, true, {}},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(letters[i].character, expected[i].character);
        EXPECT_EQ(letters[i].position, expected[i].position) << i;
        EXPECT_FLOAT_EQ(letters[i].size, expected[i].size) << i;
        EXPECT_EQ(letters[i].wave, expected[i].wave) << i;
        EXPECT_EQ(letters[i].wobble, expected[i].wobble) << i;
        EXPECT_EQ(letters[i].color, expected[i].color) << i << " (an unreadable colour leaves white)";
    }
}

}  // namespace
}  // namespace korvex::test
