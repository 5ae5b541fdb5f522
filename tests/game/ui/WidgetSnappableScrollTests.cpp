/*
 * Checks that a scroll view's content can be moved so that a chosen row lands at a given place, at
 * once or eased over a second, and that a press interrupts the move. SetUp builds a view, a taller
 * content and one row far below the visible part, and tests compare the row's world rectangle or
 * the content's y. The later tests need none of that and use the plain UI fixture to feed touches
 * to the gesture helpers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiTestSupport.h"
#include "ui/widgets/SnappableScroll.h"
#include "ui/widgets/TouchGestures.h"
#include "ui/widgets/Utilities.h"

namespace korvex::test {
namespace {

using VelmorLib::UI::SnapDirection;
using VelmorLib::UI::SnappableScroll;
using VelmorLib::UI::SnapType;

/// A 200-high view at canvas y 0..200 over a 1000-high list; the row sits 600 below the top.
class WidgetSnappableScrollTest : public UiFixture {
protected:
    void SetUp() override {
        engine::Canvas& canvas = MakeCanvas();
        engine::RectNode& view = Box("View", canvas.gameObject(), {0, 0, 300, 200});
        view.gameObject().AddComponent<engine::UiImage>();
        scroll_ = view.gameObject().AddComponent<engine::ScrollView>();
        // At y -800 and 1000 high, the content's top edge meets the view's top at 200, which is
        // the unscrolled position.
        content_ = &Box("Content", view.gameObject(), {0, -800, 300, 1000});
        scroll_->content = content_->RefTo<engine::RectNode>();
        // The row's top is at -800 + 350 + 50 = -400, so aligning it with the view's top at 200
        // moves the content up by 600.
        row_ = &Box("Row", content_->gameObject(), {0, 350, 300, 50});
        snap_ = view.gameObject().AddComponent<SnappableScroll>();
        Frame();
    }
    float ContentY() const { return content_->anchoredPosition.y; }

    engine::ScrollView* scroll_ = nullptr;
    engine::RectNode* content_ = nullptr;
    engine::RectNode* row_ = nullptr;
    SnappableScroll* snap_ = nullptr;
};

TEST_F(WidgetSnappableScrollTest, PlacesTheTargetAtOnce) {
    struct Case {
        SnapType type;
        engine::Vec2 offset;
        float rowTop;
    };
    // Top puts the row's upper edge at 200. Center puts its middle at 100, so the 50-high row ends
    // at 125. An offset of 20 is added to the result, giving 220. Each case starts where the last
    // one left the content, so the target must not depend on the scroll position.
    for (Case c :
         {Case{SnapType::Top, {}, 200}, Case{SnapType::Center, {}, 125}, Case{SnapType::Top, {0, 20}, 220}}) {
        snap_->SnapTo(*row_, c.type, c.offset, SnapDirection::Vertical, true);
        EXPECT_FALSE(snap_->snapping);
        EXPECT_NEAR(row_->GetWorldRect().max().y, c.rowTop, 0.01f) << static_cast<int>(c.type);
    }
}

TEST_F(WidgetSnappableScrollTest, SelectingAnElementBringsItBelowTheTop) {
    auto& cell = Spawn("Cell", &row_->gameObject());
    cell.AddComponent<engine::RectNode>();
    auto* button = cell.AddComponent<engine::Button>();
    // With useParent the snap aims at the cell's parent, the row, instead of the cell itself.
    cell.AddComponent<VelmorLib::UI::EventSensitiveScrollRect>()->useParent = true;
    Frame();
    engine::UiInput::SetSelected(button);
    // Selection starts an eased snap, and 70 frames outlast its one second.
    engine().StepFrames(70);
    EXPECT_NEAR(row_->GetWorldRect().max().y, 200, 0.01f) << "the row, the element's parent, at the top";
}

TEST_F(WidgetSnappableScrollTest, EasesThenLandsExactlyAfterASecond) {
    const float start = ContentY();
    snap_->SnapTo(*row_, SnapType::Top, {}, SnapDirection::Vertical, false);
    // The eased SnapTo has not moved anything before the next frame, so the row's top is still at
    // -400 and the goal is start + 600. The first frame then covers a fifth, 120 units.
    const float goal = start + (200 - row_->GetWorldRect().max().y);
    Frame();
    EXPECT_NEAR(ContentY(), start + (goal - start) / 5, 0.5f);
    for (int i = 0; i < 61 && snap_->snapping; ++i) Frame();
    EXPECT_FALSE(snap_->snapping);
    EXPECT_NEAR(ContentY(), goal, 0.01f);
}

TEST_F(WidgetSnappableScrollTest, APressStopsTheSnapWhereTheContentIs) {
    snap_->SnapTo(*row_, SnapType::Top, {}, SnapDirection::Vertical, false);
    // At a fifth per frame, about 400 of the 600 units are covered after five frames, so the press
    // arrives in mid-move.
    for (int i = 0; i < 5; ++i) Frame();
    Press(Screen({150, 100}));
    EXPECT_FALSE(snap_->snapping);
    const float held = ContentY();
    // A snap still running would have reached its goal within these 60 frames, so an unmoved
    // content shows that it really stopped.
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_NEAR(ContentY(), held, 0.5f);
    Release(Screen({150, 100}));
}

using WidgetGestureTest = UiFixture;

// The mouse touch begins after finger 3 yet takes index 0 and pushes the finger to index 1, so an
// index is not tied to one finger while touches come and go.
TEST_F(WidgetGestureTest, GeneralTouchListsTheMouseFirst) {
    using VelmorLib::Utils::GeneralTouch;
    EXPECT_EQ(GeneralTouch::GetTouchCount(), 0);
    engine::Input::BeginTouch(3, {10, 10});
    Frame();
    EXPECT_EQ(GeneralTouch::GetMouseTouches(), 0);
    EXPECT_EQ(GeneralTouch::GetTouch(0).id, 3);
    engine::Input::BeginTouch(engine::Touch::kMouseTouchId, {50, 50});
    Frame();
    EXPECT_EQ(GeneralTouch::GetTouchCount(), 2);
    EXPECT_EQ(GeneralTouch::GetMouseTouches(), 1);
    EXPECT_EQ(GeneralTouch::GetTouch(0).id, engine::Touch::kMouseTouchId);
    EXPECT_EQ(GeneralTouch::GetTouch(1).id, 3);
    // Input is reached through static calls, so both touches are ended before the test finishes.
    engine::Input::EndTouch(engine::Touch::kMouseTouchId, {50, 50});
    engine::Input::EndTouch(3, {10, 10});
    Frame();
}

TEST_F(WidgetGestureTest, SwipesNeedDistanceAndSpeed) {
    auto* swipe = Spawn("Swipe").AddComponent<VelmorLib::UI::SwipeDetection>();
    swipe->minSwipeDistance = 40;
    std::vector<engine::Vec2> swipes;
    swipe->OnSwiped.push_back([&](engine::Vec2 v) { swipes.push_back(v); });
    struct Case {
        float distance;
        int heldFrames;
        bool swiped;
    };
    // With a minimum of 40, 100 units over 10 moves is a swipe, 30 is too short, and the same 100
    // spread over 70 moves is too slow.
    for (Case c : {Case{100, 10, true}, Case{30, 10, false}, Case{100, 70, false}}) {
        swipes.clear();
        Press({100, 100});
        // The last step already reaches the end point, so the release adds no jump that could pass
        // for speed.
        for (int i = 0; i < c.heldFrames; ++i)
            MoveTo({100 + c.distance * static_cast<float>(i + 1) / c.heldFrames, 100});
        Release({100 + c.distance, 100});
        ASSERT_EQ(swipes.size(), c.swiped ? 1u : 0u) << c.distance << " " << c.heldFrames;
        if (c.swiped) {
            EXPECT_EQ(swipes[0], engine::Vec2(c.distance, 0));
        }
    }
}

TEST_F(WidgetGestureTest, QuickPressClicksOnlyWhenTheFingerStaysPut) {
    engine::Canvas& canvas = MakeCanvas();
    engine::RectNode& box = Box("Quick", canvas.gameObject(), {0, 0, 200, 200});
    box.gameObject().AddComponent<engine::UiImage>();
    auto* button = box.gameObject().AddComponent<VelmorLib::UI::QuickPressButton>();
    button->maximumDistance = 5;
    int clicks = 0;
    button->onClick.push_back([&] { ++clicks; });
    Tap(Screen({100, 100}));
    EXPECT_EQ(clicks, 1);
    Drag({Screen({100, 100}), Screen({103, 100})});
    EXPECT_EQ(clicks, 2) << "within the distance";
    // The limit is 5: the 3-unit drag above still clicked, while this 8-unit one leaves the count
    // at 2.
    Drag({Screen({100, 100}), Screen({108, 100})});
    EXPECT_EQ(clicks, 2) << "moved too far";
}

}  // namespace
}  // namespace korvex::test
