/*
 * Drives the horizontal carousel through its own methods, its arrow buttons and simulated touches,
 * then checks the selected page, the strip's x and the reported changes. The fixture wires view,
 * strip, drag detector and arrows together and runs a frame; a test then calls Build to make the
 * pages before it moves anything. A page is as wide as the 400-unit viewport, so page i rests at
 * strip x = -400 * i. Immediate moves can be checked straight away, while eased ones need frames
 * in between. The progress bar test borrows the fixture but puts its bar on a second canvas.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiTestSupport.h"
#include "ui/widgets/Carousel.h"
#include "ui/widgets/ProgressBar.h"

namespace korvex::test {
namespace {

using VelmorLib::UI::DragAreaDetector;
using VelmorLib::UI::HorizontalCaroussel;

/// A 400-unit viewport at the canvas's bottom-left taking the drags, with a strip of pages.
class WidgetCarouselTest : public UiFixture {
protected:
    void SetUp() override {
        engine::Canvas& canvas = MakeCanvas();
        engine::RectNode& view = Box("View", canvas.gameObject(), {0, 0, 400, 200});
        view.gameObject().AddComponent<engine::UiImage>();
        auto* detector = view.gameObject().AddComponent<DragAreaDetector>();
        engine::RectNode& strip = Box("Strip", view.gameObject(), {0, 0, 400, 200});
        left_ =
            Box("Left", canvas.gameObject(), {500, 0, 50, 50}).gameObject().AddComponent<engine::Button>();
        right_ =
            Box("Right", canvas.gameObject(), {600, 0, 50, 50}).gameObject().AddComponent<engine::Button>();
        carousel_ = view.gameObject().AddComponent<HorizontalCaroussel>();
        carousel_->rect = strip.RefTo<engine::RectNode>();
        carousel_->dragDetector = detector->RefTo<DragAreaDetector>();
        carousel_->LeftButton = left_->RefTo<engine::Button>();
        carousel_->RightButton = right_->RefTo<engine::Button>();
        // Records the number passed to the listeners, which can differ from the index the carousel
        // ends up with.
        carousel_->OnChanged.push_back([this](int i) { changes_.push_back(i); });
        Frame();
    }
    // Construct calls the callback with each page's index in ascending order, so built_ shows both
    // how many pages were made and in which order.
    void Build(int pages) {
        carousel_->Construct(pages, [this](int i, engine::GameObject&) { built_.push_back(i); });
    }
    float StripX() const { return carousel_->rect->anchoredPosition.x; }

    HorizontalCaroussel* carousel_ = nullptr;
    engine::Button* left_ = nullptr;
    engine::Button* right_ = nullptr;
    std::vector<int> changes_;
    std::vector<int> built_;
};

TEST_F(WidgetCarouselTest, SetIndexClampsButReportsTheRequest) {
    Build(3);
    EXPECT_EQ(built_, (std::vector<int>{0, 1, 2}));
    EXPECT_FLOAT_EQ(carousel_->sectionWidth, 400);
    EXPECT_FALSE(left_->interactable);
    EXPECT_TRUE(right_->interactable);

    struct Case {
        int requested, index;
        float x;
        bool left, right;
    };
    // With three pages the last index is 2: a request for 7 lands on 2 at x = -800 and turns the
    // right arrow off, yet listeners still receive 7. Likewise -3 selects page 0 and is reported
    // as -3.
    for (Case c :
         {Case{7, 2, -800, true, false}, Case{1, 1, -400, true, true}, Case{-3, 0, 0, false, true}}) {
        changes_.clear();
        // Passing false places the strip at once, which is why its x is checked without running a
        // frame.
        carousel_->SetIndex(c.requested, false);
        EXPECT_EQ(carousel_->GetSelectedValue(), c.index) << c.requested;
        EXPECT_EQ(changes_, std::vector<int>{c.requested});
        EXPECT_FLOAT_EQ(StripX(), c.x);
        EXPECT_EQ(left_->interactable, c.left);
        EXPECT_EQ(right_->interactable, c.right);
    }
}

TEST_F(WidgetCarouselTest, ArrowsStepWithinThePagesAndTheStripEases) {
    Build(2);
    right_->Click();
    right_->Click();
    EXPECT_EQ(carousel_->index, 1);
    EXPECT_EQ(changes_, (std::vector<int>{1})) << "the last page's right arrow is off";
    Frame();
    EXPECT_NEAR(StripX(), -400.0f / 5, 0.5f) << "a fifth of the gap at 60 frames a second";
    // A fifth of the gap per frame leaves 400 * 0.8^n units after n frames. That drops to about
    // 0.5 near frame 30, so 120 frames leave plenty of room.
    for (int i = 0; i < 120; ++i) Frame();
    EXPECT_NEAR(StripX(), -400, 0.5f);
    left_->Click();
    EXPECT_EQ(carousel_->index, 0);
}

// The last delta decides first: 60 turns a page, 50 does not. Otherwise the total movement
// decides: 2 units to the right go back a page, while 0.5 is too little and the page stays.
TEST_F(WidgetCarouselTest, DragEndPicksThePageByFlickThenByDistance) {
    Build(3);
    struct Case {
        float moved, lastDelta;
        int index;
    };
    // From the middle page; moved = drag steps' sum (halved by the sensitivity rule).
    const std::vector<Case> cases = {
        {0, 60, 0}, {0, -60, 2}, {20, 50, 0}, {-20, 50, 2}, {0, 50, 1}, {0.5f, -50, 1}, {2, -50, 0},
    };
    for (const Case& c : cases) {
        // Starting from the middle page leaves a neighbour on both sides, so clamping cannot hide
        // a wrong direction.
        carousel_->SetIndex(1, false);
        carousel_->BeginDragEvent({}, {});
        // Dragging counts for half, so doubling the input makes the strip move by exactly c.moved.
        carousel_->DragEvent({}, {c.moved * 2, 0});
        carousel_->EndDragEvent({}, {c.lastDelta, 0});
        EXPECT_EQ(carousel_->index, c.index) << c.moved << " " << c.lastDelta;
        EXPECT_FALSE(carousel_->dragMode);
    }
}

TEST_F(WidgetCarouselTest, TouchDragFollowsTheFingerAndSnapsToTheNextPage) {
    Build(3);
    Press(Screen({300, 100}));
    MoveTo(Screen({280, 100}));
    MoveTo(Screen({240, 100}));
    EXPECT_TRUE(carousel_->dragMode);
    EXPECT_LT(StripX(), 0) << "follows the finger";
    Release(Screen({200, 100}));
    EXPECT_EQ(carousel_->index, 1);
    for (int i = 0; i < 120; ++i) Frame();
    EXPECT_NEAR(StripX(), -400, 0.5f);
}

// One page leaves no distance to scroll, so turning a position into a page has to cope with a
// range of zero. The long drag to the left must also end back at x = 0.
TEST_F(WidgetCarouselTest, FreeScrollingReadsThePageFromThePosition) {
    carousel_->snapToContent = false;
    Build(1);
    EXPECT_EQ(carousel_->GetSelectedValue(), 0) << "one page never divides by zero";
    carousel_->BeginDragEvent({}, {});
    carousel_->DragEvent({}, {-1000, 0});
    carousel_->EndDragEvent({}, {-100, 0});
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_NEAR(StripX(), 0, 0.01f) << "clamped to the only page";
}

using WidgetProgressBarTest = WidgetCarouselTest;

TEST_F(WidgetProgressBarTest, FillsStretchesAndWritesItsText) {
    engine::Canvas& canvas = MakeCanvas("Bars");
    engine::RectNode& bar = Box("Bar", canvas.gameObject(), {0, 300, 200, 20});
    auto* progress = bar.gameObject().AddComponent<VelmorLib::UI::ProgressBar>();
    engine::RectNode& fill = Box("Fill", bar.gameObject(), {0, 0, 0, 0});
    fill.anchorMin = {0, 0};
    fill.anchorMax = {1, 1};
    // Anchors at the bar's corners with zero offsets make the fill as large as the bar, so a later
    // offset is the size of the empty part.
    fill.SetOffsets({0, 0}, {0, 0});
    auto* image = fill.gameObject().AddComponent<engine::UiImage>();
    auto* text = Box("Text", bar.gameObject(), {0, 0, 200, 20}).gameObject().AddComponent<engine::Label>();
    progress->fillBar = image->RefTo<engine::UiImage>();
    progress->textValue = text->RefTo<engine::Label>();
    progress->textFormat = "{0} de {1}";

    progress->SetValue(25, 50);
    Frame();
    EXPECT_EQ(image->fillMethod, engine::FillMethod::Horizontal);
    EXPECT_FLOAT_EQ(image->fillAmount, 0.5f);
    EXPECT_EQ(text->text, "25 de 50");

    progress->fillMode = static_cast<int>(VelmorLib::UI::FillMode::Stretch);
    progress->SetValue(3, 4);
    Frame();
    // 3 of 4 leaves a quarter of the 200-unit bar empty, so the right edge moves in by 50.
    EXPECT_FLOAT_EQ(fill.offsetMax().x, -50);
    EXPECT_EQ(text->text, "3 de 4");
    progress->vertical = true;
    progress->SetValue(0, 0);
    Frame();
    // 0 of 0 counts as a ratio of zero, and the top edge comes down by the bar's whole height of
    // 20.
    EXPECT_FLOAT_EQ(fill.offsetMax().y, -20) << "an empty maximum shows an empty bar";
}

}  // namespace
}  // namespace korvex::test
