/*
 * Drives one button with simulated touches and mouse moves, then checks its click count, its state
 * and the tint it gives its image. Touches use window pixels with y down, while boxes are placed
 * in canvas units with y up; the canvas is 720 high, so canvas y 300 is window y 420. The counting
 * callback from SetUp stays on the button beside those a test adds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiTestSupport.h"
#include "support/LogCapture.h"

namespace {

using engine::Button;
using engine::ControlState;
using engine::UiImage;
using engine::Vec2;

// Stands in for a popup whose buttons content wires by method name.
class PopupProbe : public engine::Component {
public:
    int yes = 0;
    void YesClicked() { ++yes; }
    // Makes the method reachable by the string "YesClicked", which the wiring test puts in
    // `clickMethod`.
    ENGINE_METHODS(PopupProbe, YesClicked)
};

class UiButtonTest : public korvex::test::UiFixture {
protected:
    void SetUp() override {
        canvas_ = &MakeCanvas();
        // Canvas x 500..700, y 300..400; window y 320..420.
        auto& node = Box("Ok", canvas_->gameObject(), {500, 300, 200, 100});
        image_ = node.gameObject().AddComponent<UiImage>();
        button_ = node.gameObject().AddComponent<Button>();
        button_->onClick.push_back([this] { ++clicks_; });
    }

    engine::Canvas* canvas_ = nullptr;
    UiImage* image_ = nullptr;
    Button* button_ = nullptr;
    int clicks_ = 0;
};

struct TouchPath {
    const char* name;
    std::vector<Vec2> points;  // window pixels: press, moves, release
    bool clicks;
};

TEST_F(UiButtonTest, ClicksWhenTheTouchBeginsAndEndsOnIt) {
    // What counts is where the touch begins and ends; x 800 in between lies outside 500..700 and
    // does no harm if the finger returns. The far edge is excluded: x 699 is inside, 700 is not.
    const TouchPath paths[] = {
        {"tap in the middle", {{600, 370}, {600, 370}}, true},
        {"wiggle inside", {{520, 330}, {680, 410}, {600, 370}}, true},
        {"slide off and lift outside", {{600, 370}, {800, 370}, {900, 370}}, false},
        {"slide off and back", {{600, 370}, {800, 370}, {610, 380}}, true},
        {"begin outside, end inside", {{900, 370}, {600, 370}}, false},
        {"lift on the far edge (half-open)", {{600, 370}, {700, 370}}, false},
    };
    for (const TouchPath& path : paths) {
        clicks_ = 0;
        Drag(path.points);
        EXPECT_EQ(clicks_, path.clicks ? 1 : 0) << path.name;
        Frame();
    }
}

TEST_F(UiButtonTest, ACanceledTouchNeverClicks) {
    Press({600, 370}, 2);
    // Must name the same touch id as the press. No release follows, so the cancel alone has to
    // clear the pressed state.
    engine::Input::CancelTouch(2);
    Frame();
    EXPECT_EQ(clicks_, 0);
    EXPECT_FALSE(button_->IsPressed());
}

TEST_F(UiButtonTest, TintFollowsPressedHoverAndDisabled) {
    auto tint = [&] { return image_->tint; };
    Frame();
    EXPECT_EQ(tint(), button_->normalColor);

    Press({600, 370});
    EXPECT_EQ(button_->State(), ControlState::Pressed);
    EXPECT_EQ(tint(), button_->pressedColor);
    MoveTo({900, 370});
    EXPECT_EQ(button_->State(), ControlState::Normal) << "held but not over it";
    MoveTo({600, 370});
    EXPECT_EQ(tint(), button_->pressedColor);
    // Hover comes from the mouse position, so a touch that lifts over the button leaves the normal
    // tint.
    Release({600, 370});
    EXPECT_EQ(tint(), button_->normalColor);

    engine::Input::InjectMousePosition({600, 370});
    Frame();
    EXPECT_EQ(button_->State(), ControlState::Hover);
    EXPECT_EQ(tint(), button_->hoverColor);
    engine::Input::InjectMousePosition({10, 10});
    Frame();
    EXPECT_EQ(tint(), button_->normalColor);

    button_->interactable = false;
    Frame();
    EXPECT_EQ(tint(), button_->disabledColor);
    // The press and release on the button above already counted as a click.
    clicks_ = 0;
    Tap({600, 370});
    EXPECT_EQ(clicks_, 0) << "not interactable";
    EXPECT_EQ(image_->color, engine::Color{}) << "tints never touch the widget's own colour";
}

TEST_F(UiButtonTest, ContentWiredClickCallsTheMethodOnTheTarget) {
    static engine::ComponentRegistry registry;
    // Static locals are set up once per process, so a repeated run does not register the probe
    // twice, and the type outlives the component made from it.
    static const engine::ComponentType* probeType = registry.Register<PopupProbe>("PopupProbe");
    ASSERT_TRUE(probeType);
    auto& popup = Spawn("Popup");
    auto* probe = static_cast<PopupProbe*>(popup.AddComponent(probeType->create()));
    button_->clickTarget = popup.RefTo();
    button_->clickMethod = "YesClicked";

    // Code callbacks first, and one added by a click runs from the next click on.
    std::vector<std::string> order;
    button_->onClick.push_back([&] {
        order.push_back("code");
        // The size is 1 during the first click and larger later, so one "late" callback is added.
        // It joins the list while the list is being called, and the first tap must not reach it.
        if (order.size() == 1) button_->onClick.push_back([&] { order.push_back("late"); });
    });
    Tap({600, 370});
    EXPECT_EQ(probe->yes, 1);
    EXPECT_EQ(order, (std::vector<std::string>{"code"}));
    Tap({600, 370});
    EXPECT_EQ(probe->yes, 2);
    EXPECT_EQ(order, (std::vector<std::string>{"code", "code", "late"}));

    korvex::test::LogCapture log;
    button_->clickMethod = "NoSuchMethod";
    Tap({600, 370});
    ASSERT_EQ(log.Texts(engine::LogLevel::Warning).size(), 1u);
    EXPECT_NE(log.Texts(engine::LogLevel::Warning)[0].find("NoSuchMethod"), std::string::npos);
}

TEST_F(UiButtonTest, ADragTakenByAScrollViewCancelsThePress) {
    // A list whose row is this button: dragging the row scrolls the list instead of clicking.
    auto& view = Box("List", canvas_->gameObject(), {400, 100, 400, 400});
    view.gameObject().AddComponent<UiImage>();
    auto* scroll = view.gameObject().AddComponent<engine::ScrollView>();
    // 800 high in a list 400 high, starting 400 below its bottom edge: the tops meet and 400 units
    // are left to scroll.
    auto& content = Box("Content", view.gameObject(), {0, -400, 400, 800});
    scroll->content = content.RefTo<engine::RectNode>();
    button_->gameObject().SetParent(&content.gameObject(), false);
    // x is 400 + 100 = 500 and y is 100 - 400 + 600 = 300, so the button is back where the touch
    // points expect it.
    button_->GetComponent<engine::RectNode>()->anchoredPosition = {100, 600};  // canvas 500..700, 300..400

    // The finger goes up 50 pixels and the row follows it, so the click is missing because the
    // scroll view took the touch, not because the finger left the row.
    Drag({{600, 370}, {600, 360}, {600, 340}, {600, 320}});
    EXPECT_EQ(clicks_, 0);
    EXPECT_FALSE(button_->IsPressed());
    EXPECT_GT(content.anchoredPosition.y, -400) << "the list moved up with the finger";

    // Leftover motion would shift the row between working out the tap point and the tap. If the
    // list has moved up 30, the tap goes to window y 340.
    scroll->StopMovement();
    Tap({600, 370 - (content.anchoredPosition.y + 400)});
    EXPECT_EQ(clicks_, 1) << "a tap on the row still clicks";
}

}  // namespace
