/*
 * Tests toggle, slider and text input through injected taps, drags, text and keys, running frames
 * so that the controls see them. Make puts each control in the same box, whose centre is window
 * point (300, 570). Callbacks append to vectors, which shows both the values reported and the
 * changes that were meant to stay silent.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextInput.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiTestSupport.h"

namespace {

using engine::Input;
using engine::Key;
using engine::Label;
using engine::RectNode;
using engine::Slider;
using engine::SliderDirection;
using engine::TextInput;
using engine::Toggle;
using engine::UiImage;
using engine::Vec2;

class UiControlTest : public korvex::test::UiFixture {
protected:
    void SetUp() override { canvas_ = &MakeCanvas(); }

    // A control over canvas x 100..500, y 100..200 (window y 520..620), drawn by an image.
    template <typename T>
    T& Make(std::string name) {
        auto& node = Box(std::move(name), canvas_->gameObject(), {100, 100, 400, 100});
        node.gameObject().AddComponent<UiImage>();
        return *node.gameObject().template AddComponent<T>();
    }

    void Type(std::string_view text) {
        Input::InjectText(text);
        Frame();
    }
    // Key down and key up get a frame each, so the press is seen as a step of its own and the key
    // is free again for the next call.
    void PressKey(Key key) {
        Input::InjectKey(key, true);
        Frame();
        Input::InjectKey(key, false);
        Frame();
    }

    engine::Canvas* canvas_ = nullptr;
};

TEST_F(UiControlTest, ToggleFlipsOnClickAndShowsItsMark) {
    Toggle& toggle = Make<Toggle>("Sound");
    auto& mark = Spawn("Check", &toggle.gameObject());
    mark.AddComponent<RectNode>()->StretchToParent();
    toggle.checkmark = mark.AddComponent<UiImage>()->RefTo<engine::Widget>();
    std::vector<bool> seen;
    toggle.onValueChanged.push_back([&](bool on) { seen.push_back(on); });
    // This frame brings the mark in line with the starting value without calling the callbacks.
    Frame();
    EXPECT_FALSE(toggle.checkmark->enabled()) << "off from the start";

    Tap({300, 570});
    EXPECT_TRUE(toggle.isOn);
    EXPECT_TRUE(toggle.checkmark->enabled());
    Tap({300, 570});
    EXPECT_FALSE(toggle.isOn);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));

    // The second argument holds back the callbacks; the mark still changes at once, with no frame
    // in between.
    toggle.SetIsOn(true, false);
    EXPECT_TRUE(toggle.checkmark->enabled());
    EXPECT_EQ(seen.size(), 2u) << "loading a setting is silent";
    toggle.SetIsOn(true);
    EXPECT_EQ(seen.size(), 2u) << "no change, no call";

    toggle.interactable = false;
    Tap({300, 570});
    EXPECT_TRUE(toggle.isOn);
}

struct SliderCase {
    SliderDirection direction;
    Vec2 press;  // window pixels
    float expected;
};

TEST_F(UiControlTest, SliderTakesTheValueUnderThePressAlongItsDirection) {
    Slider& slider = Make<Slider>("Volume");
    slider.minValue = 0;
    slider.maxValue = 10;
    // Box x 100..500 (400 wide), y 100..200 (100 high, window 520..620).
    const SliderCase cases[] = {
        {SliderDirection::LeftToRight, {200, 570}, 2.5f},
        {SliderDirection::RightToLeft, {200, 570}, 7.5f},
        {SliderDirection::BottomToTop, {300, 595}, 2.5f},
        {SliderDirection::TopToBottom, {300, 595}, 7.5f},
    };
    // x 200 is (200 - 100) / 400 = 0.25 along the box, giving 2.5 of 10, or 7.5 counted from the
    // right. y 595 is 25 pixels above the lower edge at 620, again 0.25, or 0.75 counted from the
    // top.
    for (const SliderCase& c : cases) {
        slider.direction = c.direction;
        // Starts from 5, a value no case expects, so a press that did nothing would fail.
        slider.SetValue(5, false);
        Tap(c.press);
        EXPECT_NEAR(slider.value, c.expected, 1e-4f) << static_cast<int>(c.direction);
    }
}

TEST_F(UiControlTest, SliderDragsRoundsAndMovesFillAndHandle) {
    Slider& slider = Make<Slider>("Volume");
    auto& fill = *Spawn("Fill", &slider.gameObject()).AddComponent<RectNode>();
    auto& handle = *Spawn("Handle", &slider.gameObject()).AddComponent<RectNode>();
    slider.fillRect = fill.RefTo<RectNode>();
    slider.handleRect = handle.RefTo<RectNode>();
    slider.maxValue = 4;
    slider.wholeNumbers = true;
    std::vector<float> seen;
    slider.onValueChanged.push_back([&](float v) { seen.push_back(v); });

    // The press rounds to 0, which the slider already holds, so the first value reported is 1.
    Drag({{110, 570}, {160, 570}, {290, 570}, {480, 560}});
    // 10/400 → 0.1 → 0; 60/400 → 0.6 → 1; 190/400 → 1.9 → 2; 380/400 → 3.8 → 4.
    EXPECT_EQ(seen, (std::vector<float>{1, 2, 4}));
    EXPECT_EQ(slider.value, 4);
    Frame();
    EXPECT_EQ(fill.anchorMax, (Vec2{1, 1}));
    // 1 of 4 is 0.25: the fill reaches from 0 to there, while both of the handle's anchors sit on
    // that point.
    slider.SetValue(1);
    Frame();
    EXPECT_EQ(fill.anchorMin, (Vec2{0, 0}));
    EXPECT_EQ(fill.anchorMax, (Vec2{0.25f, 1}));
    EXPECT_EQ(handle.anchorMin, (Vec2{0.25f, 0}));
    EXPECT_EQ(handle.anchorMax, (Vec2{0.25f, 1}));
    EXPECT_EQ(slider.NormalizedValue(), 0.25f);

    slider.SetValue(99);
    EXPECT_EQ(slider.value, 4) << "clamped to the range";
    // (20 - 100) / 400 is -0.2, which is held at the lower end.
    Drag({{300, 570}, {200, 570}, {20, 570}});
    EXPECT_EQ(slider.value, 0) << "dragged off the end";
}

class UiTextInputTest : public UiControlTest {
protected:
    void SetUp() override {
        // The base SetUp makes the canvas that Make needs, so it has to run first.
        UiControlTest::SetUp();
        input_ = &Make<TextInput>("Nickname");
        // Both labels are stretched over the same field, so the placeholder has to be disabled
        // once there is text to show.
        auto label = [&](const char* name) {
            auto& o = Spawn(name, &input_->gameObject());
            o.AddComponent<RectNode>()->StretchToParent();
            return o.AddComponent<Label>()->RefTo<Label>();
        };
        input_->textLabel = label("Text");
        input_->placeholder = label("Placeholder");
        input_->placeholder->text = "Digite seu nome";
        input_->onEndEdit.push_back([&](const std::string& t) { ended_.push_back(t); });
    }

    TextInput* input_ = nullptr;
    std::vector<std::string> ended_;
};

TEST_F(UiTextInputTest, TypingNeedsFocusAndKeepsToTheLimitInCharacters) {
    Type("ignored");
    EXPECT_EQ(input_->text, "");
    EXPECT_TRUE(input_->placeholder->enabled());

    Tap({300, 570});
    EXPECT_TRUE(input_->IsFocused());
    input_->characterLimit = 6;
    Type("Jo\xC3\xA3o");  // "João": 4 characters, 5 bytes
    Type("\tçãoXYZ");     // the tab is dropped; "ç" and "ã" fit, the rest does not
    // 4 characters plus 2 reach the limit of 6, although they take 9 bytes; X, Y and Z are
    // dropped.
    EXPECT_EQ(input_->text, "João\xC3\xA7\xC3\xA3");
    // The caret is added to what the label shows, not to the text itself.
    EXPECT_EQ(input_->textLabel->text, input_->text + TextInput::kCaret);
    EXPECT_FALSE(input_->textLabel->richText) << "typed text is shown as typed";
    EXPECT_FALSE(input_->placeholder->enabled());

    // "ã" takes two bytes, and removing just one would leave a broken UTF-8 sequence.
    PressKey(Key::Backspace);
    EXPECT_EQ(input_->text, "João\xC3\xA7") << "one whole character went";
    PressKey(Key::Enter);
    EXPECT_FALSE(input_->IsFocused());
    EXPECT_EQ(ended_, (std::vector<std::string>{"Joãoç"}));
    EXPECT_EQ(input_->textLabel->text, "Joãoç");
}

TEST_F(UiTextInputTest, APressElsewhereEndsTheEditAndReadOnlyIgnoresTyping) {
    Tap({300, 570});
    Type("<b>Ana</b>");
    // x 900 is outside the field's 100..500; this press ends the edit as Enter does in the test
    // above.
    Tap({900, 100});
    EXPECT_FALSE(input_->IsFocused());
    EXPECT_EQ(ended_, (std::vector<std::string>{"<b>Ana</b>"}));
    Frame();
    EXPECT_EQ(ended_.size(), 1u) << "ended once";

    input_->readOnly = true;
    Tap({300, 570});
    Type("x");
    EXPECT_EQ(input_->text, "<b>Ana</b>");
    EXPECT_EQ(input_->textLabel->text, "<b>Ana</b>") << "no caret when it cannot be edited";
}

}  // namespace
