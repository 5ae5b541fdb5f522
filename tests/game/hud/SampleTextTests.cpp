// Marked-up text laid out as separate letters from the shipped letter template.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameRegistration.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiTestSupport.h"
#include "hud/text/AnimatedText.h"
#include "hud/text/SampleText.h"

namespace korvex::test {
namespace {

class SampleTextTest : public UiFixture {
protected:
    void SetUp() override { ASSERT_TRUE(InitEngineModules()); }

    // Lays out the text in a fresh box of the given width and returns the letter objects in child
    // order. The letters appear during the frame, so the fields must be set before it.
    std::vector<engine::GameObject*> Letters(const std::string& text, float width) {
        auto& canvas = MakeCanvas();
        engine::RectNode& box = Box("Title", canvas.gameObject(), {100, 100, width, 200});
        auto* sample = box.gameObject().AddComponent<SampleText>();
        sample->text = text;
        sample->letterTemplate = engine::ObjectTemplateRef("templates/ui/SampleLetter");
        sample->lineSpacing = 56;
        Frame();
        std::vector<engine::GameObject*> letters;
        // Children already marked for destruction can still be in the list and would spoil the
        // count.
        for (const auto& child : box.gameObject().children())
            if (!child->IsPendingDestroy()) letters.push_back(child.get());
        return letters;
    }
};

TEST_F(SampleTextTest, OneLetterPerCharacterWithItsTagsAndWrapping) {
    auto letters = Letters("ab<color value=red><wave>c</wave></color><size value=2>d</size>", 1000);
    ASSERT_EQ(letters.size(), 4u);
    std::string shown;
    for (auto* l : letters) shown += l->GetComponent<engine::Label>()->text;
    // Tags must leave no letters behind, so the four labels joined give just the plain characters.
    EXPECT_EQ(shown, "abcd");
    auto* a = letters[0]->GetComponent<SingleLetter>();
    auto* c = letters[2]->GetComponent<SingleLetter>();
    auto* d = letters[3]->GetComponent<SingleLetter>();
    EXPECT_FALSE(a->wave);
    EXPECT_TRUE(c->wave);
    EXPECT_EQ(c->color, *engine::ParseHtmlColor("red"));
    EXPECT_EQ(d->size, 2);
    // From the top-left corner, left to right on one line.
    const auto pos = [&](int i) {
        return letters[static_cast<size_t>(i)]->GetComponent<engine::RectNode>()->anchoredPosition;
    };
    // The origin is the box's bottom-left corner, so the top line sits at y = 200, the box's
    // height.
    EXPECT_EQ(pos(0), engine::Vec2(0, 200));
    EXPECT_GT(pos(1).x, pos(0).x);
    EXPECT_GT(pos(3).x, pos(2).x);
    EXPECT_EQ(pos(3).y, 200);

    // A narrow box: each letter that crosses the edge ends its line.
    auto narrow = Letters("abc", 1);
    ASSERT_EQ(narrow.size(), 3u);
    const auto y = [&](int i) {
        return narrow[static_cast<size_t>(i)]->GetComponent<engine::RectNode>()->anchoredPosition.y;
    };
    // The first letter stays on the top line although it is wider than the box. Each further one
    // drops by the line spacing of 56: 200, 144, 88.
    EXPECT_EQ(y(0), 200);
    EXPECT_EQ(y(1), 200 - 56);
    EXPECT_EQ(y(2), 200 - 112);
}

// An unclosed tag rejects the whole text, including the letter that could have been shown.
TEST_F(SampleTextTest, BrokenMarkupMakesNoLetters) {
    EXPECT_TRUE(Letters("<wave>a", 1000).empty());
}

}  // namespace
}  // namespace korvex::test
