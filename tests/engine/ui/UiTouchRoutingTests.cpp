/*
 * Checks which widget receives a touch when canvases, siblings, groups and clips overlap. The
 * tests build canvases with buttons or images, send touches through the fixture's Tap, Press and
 * Release, and read the outcome from click counters or from UiInput's queries. Rectangles are
 * given in canvas units with y up, while touches are window points, so each touch point goes
 * through Screen first. Click counts add up within a test, so a later expectation includes the
 * earlier taps.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiTestSupport.h"

namespace {

using engine::Button;
using engine::Canvas;
using engine::Rect;
using engine::UiImage;
using engine::UiInput;
using engine::Vec2;

class UiTouchRoutingTest : public korvex::test::UiFixture {
protected:
    struct Clickable {
        Button* button = nullptr;
        UiImage* image = nullptr;
        int clicks = 0;
    };

    // A button drawn as an image over `rect` of the canvas; counts its clicks.
    Clickable& MakeButton(Canvas& canvas, std::string name, Rect rect) {
        auto& node = Box(std::move(name), canvas.gameObject(), rect);
        // The click callback keeps a reference to this entry, so the entry must not move when more
        // buttons are added; growing a deque at its end leaves references to its elements valid.
        auto& entry = buttons_.emplace_back();
        entry.image = node.gameObject().AddComponent<UiImage>();
        entry.button = node.gameObject().AddComponent<Button>();
        entry.button->onClick.push_back([&entry] { ++entry.clicks; });
        return entry;
    }

    // A transparent image over the whole canvas: draws nothing, takes every touch.
    UiImage& MakeBlocker(Canvas& canvas) {
        auto& o = Spawn("Preto", &canvas.gameObject());
        o.AddComponent<engine::RectNode>()->StretchToParent();
        auto* image = o.AddComponent<UiImage>();
        // Alpha 0 affects only what is drawn; whether the image takes touches depends on
        // raycastTarget, its groups and whether its object is active.
        image->color = {1, 1, 1, 0};
        return *image;
    }

    std::deque<Clickable> buttons_;
};

TEST_F(UiTouchRoutingTest, TheHighestOrderTakesTheTouchWhateverTheCreationOrder) {
    // Both passes build the same two canvases with only the creation order swapped, so a result
    // that depended on that order would fail in one of them.
    for (bool highFirst : {false, true}) {
        buttons_.clear();
        Canvas* low = nullptr;
        Canvas* high = nullptr;
        if (highFirst) high = &MakeCanvas("High", 50);
        low = &MakeCanvas("Low", 0);
        if (!highFirst) high = &MakeCanvas("High", 50);
        auto& under = MakeButton(*low, "Under", {0, 0, 1280, 720});
        auto& over = MakeButton(*high, "Over", {500, 300, 200, 100});

        // Canvas (600, 350) is window (600, 370). It lies inside both buttons, as Over spans 500
        // to 700 by 300 to 400.
        Tap(Screen({600, 350}));
        EXPECT_EQ(over.clicks, 1) << "high created first: " << highFirst;
        EXPECT_EQ(under.clicks, 0) << "the top canvas ate it";

        Tap(Screen({50, 50}));
        EXPECT_EQ(under.clicks, 1) << "nothing on top there";
        EXPECT_EQ(over.clicks, 1);

        // The canvases go before the next pass, which would otherwise tap through the old ones
        // too, and before buttons_ is cleared, since the callbacks refer to its entries.
        engine::Destroy(&low->gameObject());
        engine::Destroy(&high->gameObject());
        Frame();
    }
}

TEST_F(UiTouchRoutingTest, AFullScreenTransparentBlockerStopsEverythingBelow) {
    Canvas& popups = MakeCanvas("Popups", 50);
    auto& yes = MakeButton(popups, "Yes", {500, 300, 200, 100});
    Canvas& loading = MakeCanvas("Loading", 100);
    UiImage& blocker = MakeBlocker(loading);

    Press(Screen({600, 350}), 3);
    // The queries are made between Press and Release, while touch 3 is still down.
    EXPECT_TRUE(UiInput::IsTouchOverUi(3));
    EXPECT_EQ(UiInput::TouchCanvas(3), &loading);
    Release(Screen({600, 350}), 3);
    EXPECT_EQ(yes.clicks, 0);

    // Not a raycast target, or in a group that lets touches through: the button below gets it.
    blocker.raycastTarget = false;
    Tap(Screen({600, 350}));
    EXPECT_EQ(yes.clicks, 1);
    blocker.raycastTarget = true;
    auto* group = loading.gameObject().AddComponent<engine::CanvasGroup>();
    group->blocksTouches = false;
    Tap(Screen({600, 350}));
    EXPECT_EQ(yes.clicks, 2);

    group->blocksTouches = true;
    blocker.gameObject().SetActive(false);
    Tap(Screen({600, 350}));
    EXPECT_EQ(yes.clicks, 3) << "the blocker is gone once the popup loaded";
}

TEST_F(UiTouchRoutingTest, ANonInteractableGroupStillEatsTheTouch) {
    Canvas& below = MakeCanvas("Below", 0);
    auto& back = MakeButton(below, "Back", {0, 0, 1280, 720});
    Canvas& above = MakeCanvas("Above", 10);
    auto& front = MakeButton(above, "Front", {500, 300, 200, 100});
    // The group sits on the canvas object, so it disables the button below it without taking the
    // button out of hit testing.
    above.gameObject().AddComponent<engine::CanvasGroup>()->interactable = false;

    Tap(Screen({600, 350}));
    EXPECT_EQ(front.clicks, 0) << "a fading popup does not react";
    EXPECT_EQ(back.clicks, 0) << "nor does what it covers";
    EXPECT_EQ(front.button->State(), engine::ControlState::Disabled);
}

TEST_F(UiTouchRoutingTest, EqualOrdersStackInEnablingOrderAndSiblingsLaterOnTop) {
    Canvas& first = MakeCanvas("First", 5);
    auto& a = MakeButton(first, "A", {0, 0, 400, 400});
    Canvas& second = MakeCanvas("Second", 5);
    auto& b = MakeButton(second, "B", {0, 0, 400, 400});
    // The point lies in A and B alike and the orders tie at 5, so only the enabling order decides.
    Tap(Screen({100, 100}));
    EXPECT_EQ(b.clicks, 1);
    EXPECT_EQ(a.clicks, 0);

    // Within one canvas the later sibling is drawn over the earlier one, and touched first.
    auto& c = MakeButton(first, "C", {600, 0, 200, 200});
    auto& d = MakeButton(first, "D", {650, 50, 200, 200});
    // C spans 600 to 800 by 0 to 200 and D 650 to 850 by 50 to 250, so (700, 100) is in both, and
    // clear of A and B.
    Tap(Screen({700, 100}));
    EXPECT_EQ(d.clicks, 1);
    EXPECT_EQ(c.clicks, 0);
}

TEST_F(UiTouchRoutingTest, ClippedChildrenAreNotTouchedOutsideTheClip) {
    Canvas& canvas = MakeCanvas();
    auto& viewport = Box("Viewport", canvas.gameObject(), {100, 100, 200, 200});
    viewport.clipChildren = true;
    auto& row = Box("Row", viewport.gameObject(), {0, 150, 200, 100});  // half outside, above the top
    auto* image = row.gameObject().AddComponent<UiImage>();

    // The viewport ends at y 300, while the row runs from 250 to 350 on the canvas. So y 280 is in
    // both, and y 330 is in the row but clipped away.
    auto inside = UiInput::Raycast(Screen({150, 280}));
    ASSERT_TRUE(inside.has_value());
    EXPECT_EQ(inside->widget, image);
    EXPECT_FALSE(UiInput::Raycast(Screen({150, 330})).has_value()) << "the row's part above the viewport";

    Press(Screen({900, 600}), 4);
    EXPECT_FALSE(UiInput::IsTouchOverUi(4)) << "a touch on nothing is the game's";
    EXPECT_EQ(UiInput::TouchCanvas(4), nullptr);
    Release(Screen({900, 600}), 4);
}

}  // namespace
