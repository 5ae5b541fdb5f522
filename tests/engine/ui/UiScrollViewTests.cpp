/*
 * Drives a scrolling list with simulated touches and wheel input and checks where its content ends
 * up. The fixture puts a 600-tall list in a 200-tall viewport, and the tests read the content's
 * anchoredPosition.y after drags or frames. Touch points are window pixels with y down, so a
 * finger moving to a smaller y pushes the content up and raises that value. Inertia is off unless
 * a test turns it on, which keeps drag results exact.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/Input.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiTestSupport.h"

namespace {

using engine::RectNode;
using engine::ScrollMovement;
using engine::ScrollView;
using engine::UiImage;
using engine::Vec2;
using korvex::test::RectNear;

class UiScrollViewTest : public korvex::test::UiFixture {
protected:
    void SetUp() override {
        canvas_ = &MakeCanvas();
        // Viewport: canvas y 100..300, window y 420..620. The list is 600 tall, top-aligned, so
        // its anchoredPosition.y runs from 0 (top shown) to 400 (bottom shown).
        auto& view = Box("List", canvas_->gameObject(), {100, 100, 200, 200});
        view.gameObject().AddComponent<UiImage>();
        scroll_ = view.gameObject().AddComponent<ScrollView>();
        auto& content = *Spawn("Content", &view.gameObject()).AddComponent<RectNode>();
        // Anchor and pivot both sit at the top-left corner, so a position of zero lines up the two
        // tops, and y tells how far the list has moved up. The range is 600 - 200 = 400.
        content.anchorMin = content.anchorMax = {0, 1};
        content.pivot = {0, 1};
        content.sizeDelta = {200, 600};
        content_ = &content;
        scroll_->content = content.RefTo<RectNode>();
        scroll_->inertia = false;
    }

    float Y() const { return content_->anchoredPosition.y; }

    engine::Canvas* canvas_ = nullptr;
    ScrollView* scroll_ = nullptr;
    RectNode* content_ = nullptr;
};

TEST_F(UiScrollViewTest, ContentFollowsTheFingerInsideItsBounds) {
    Drag({{200, 520}, {200, 500}, {200, 460}, {200, 420}});
    EXPECT_NEAR(Y(), 100, 1e-3f) << "a finger moving up 100 px shows 100 px further down";
    // Normalized y is 1 at the top and 0 at the bottom: 1 - 100 / 400 = 0.75.
    EXPECT_NEAR(scroll_->NormalizedPosition().y, 0.75f, 1e-4f);
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_NEAR(Y(), 100, 1e-3f) << "no inertia: it stays";
    // The list's top is now at canvas y 300 + 100 = 400, so its bottom is at 400 - 600 = -200.
    EXPECT_TRUE(RectNear(content_->GetWorldRect(), {100, -200, 200, 600}));
    EXPECT_TRUE(scroll_->GetComponent<RectNode>()->clipChildren) << "the viewport clips";
}

TEST_F(UiScrollViewTest, ElasticOverPullResistsThenSpringsBack) {
    // Pressed and moved step by step, because the stretched position has to be read while the
    // finger is still down.
    Press({200, 420});
    MoveTo({200, 470});
    MoveTo({200, 520});  // 100 px down: 100 past the top edge
    // Rubber band: (1 - 1 / (100 * 0.55 / 200 + 1)) * 200 ≈ 43.1 shown of the 100 pulled.
    EXPECT_NEAR(Y(), -43.14f, 0.05f);
    Release({200, 520});

    int moves = 0;
    // Added after the release, so it counts the movement of the spring and not that of the drag.
    scroll_->onValueChanged.push_back([&](Vec2) { ++moves; });
    float previous = Y();
    int frames = 0;
    // The frame limit makes a list that never settles fail the checks below instead of looping
    // forever.
    while (std::abs(Y()) > 1e-3f && frames < 120) {
        Frame();
        ++frames;
        EXPECT_GE(Y(), previous) << "heads back up every frame, frame " << frames;
        EXPECT_LE(Y(), 1e-3f) << "without passing the edge";
        previous = Y();
    }
    EXPECT_NEAR(Y(), 0, 1e-3f) << "settled on the edge";
    EXPECT_LT(frames, 60) << "within a second";
    const int settledMoves = moves;
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(moves, settledMoves) << "a settled list stays still";
}

TEST_F(UiScrollViewTest, ClampedNeverPassesTheEdges) {
    scroll_->movement = ScrollMovement::Clamped;
    Drag({{200, 420}, {200, 470}, {200, 520}});
    EXPECT_EQ(Y(), 0);
    // The finger travels 1000 pixels, far more than the 400 available, and ends outside the
    // viewport. The drag still belongs to the list it started on.
    Drag({{200, 600}, {200, 300}, {200, 0}, {200, -400}});
    EXPECT_NEAR(Y(), 400, 1e-3f) << "stops with the bottom shown";
    EXPECT_NEAR(scroll_->NormalizedPosition().y, 0, 1e-4f);
}

TEST_F(UiScrollViewTest, AFlickCoastsSlowsAndComesToRestInBounds) {
    scroll_->inertia = true;
    Drag({{200, 600}, {200, 560}, {200, 520}, {200, 480}, {200, 440}});
    const float released = Y();
    Frame();
    Frame();
    EXPECT_GT(Y(), released) << "kept moving after the finger lifted";
    float speed = std::abs(scroll_->velocity().y);
    // Waits for a velocity of exactly zero, so the list must really stop and not just get ever
    // slower. The limit of 300 frames bounds the wait.
    for (int i = 0; i < 300 && scroll_->velocity().y != 0; ++i) Frame();
    EXPECT_EQ(scroll_->velocity().y, 0);
    EXPECT_NEAR(Y(), 400, 0.01f) << "coasted past the bottom and sprang back to it";
    EXPECT_GT(speed, 0);

    // A finger on a coasting list stops it at once.
    scroll_->SetNormalizedPosition({0, 1});
    Drag({{200, 600}, {200, 560}, {200, 520}, {200, 480}});
    Frame();
    Press({200, 500});
    // Read after the press and compared one frame later: without the press the list would have
    // coasted on during that frame.
    const float held = Y();
    Frame();
    EXPECT_EQ(Y(), held);
    EXPECT_EQ(scroll_->velocity(), Vec2{});
    Release({200, 500});
}

TEST_F(UiScrollViewTest, NormalizedPositionAndWheelMoveTheContent) {
    scroll_->SetNormalizedPosition({0, 0});
    EXPECT_NEAR(Y(), 400, 1e-3f);
    scroll_->SetNormalizedPosition({0, 0.5f});
    EXPECT_NEAR(Y(), 200, 1e-3f);
    scroll_->SetNormalizedPosition({0, 1});
    EXPECT_NEAR(Y(), 0, 1e-3f);

    // The wheel acts on what is under the pointer, so the mouse is first put inside the viewport,
    // window y 420..620.
    engine::Input::InjectMousePosition({200, 500});
    engine::Input::InjectScroll({0, -1});
    Frame();
    EXPECT_NEAR(Y(), scroll_->scrollSensitivity, 1e-3f) << "wheel toward the player shows what is below";
    // Five steps up after one step down would overshoot the top by four; the position is limited
    // at once, without the elastic stretch a finger gets.
    engine::Input::InjectScroll({0, 5});
    Frame();
    EXPECT_NEAR(Y(), 0, 1e-3f) << "the wheel never passes the top";

    // A list shorter than its viewport rests at the top, where its pivot is.
    content_->sizeDelta = {200, 50};
    content_->anchoredPosition = {0, -30};
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_NEAR(Y(), 0, 0.01f);
    EXPECT_EQ(scroll_->NormalizedPosition(), Vec2{});
}

TEST_F(UiScrollViewTest, ADragAcrossASidewaysListGoesToTheListAroundIt) {
    // A sideways row inside the vertical list, like a shop shelf.
    auto& row = Box("Shelf", content_->gameObject(), {0, 450, 200, 100});  // canvas y 150..250
    row.gameObject().AddComponent<UiImage>();
    auto* shelf = row.gameObject().AddComponent<ScrollView>();
    shelf->horizontal = true;
    shelf->vertical = false;
    shelf->inertia = false;
    auto& items = Box("Items", row.gameObject(), {0, 0, 800, 100});
    shelf->content = items.RefTo<RectNode>();

    // Starts on the shelf, which covers window y 470..570, but moves along the axis the shelf does
    // not scroll, so the outer list takes the drag.
    Drag({{200, 520}, {200, 490}, {200, 470}});  // up: the outer list
    EXPECT_NEAR(Y(), 50, 1e-3f);
    EXPECT_EQ(items.anchoredPosition.x, 0);

    // The outer list has moved up by 50, so the shelf is now at window y 420..520 and this press
    // still hits it. The 2-pixel wobble is small beside the 30 pixels sideways and must not move
    // the outer list.
    Drag({{250, 470}, {220, 472}, {150, 470}});  // left: the shelf
    EXPECT_NEAR(items.anchoredPosition.x, -100, 1e-3f);
    EXPECT_NEAR(Y(), 50, 1e-3f);
}

}  // namespace
