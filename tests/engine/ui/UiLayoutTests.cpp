/*
 * Checks where layout groups put their children, by comparing world rects with hand-worked numbers
 * in canvas units, y up. Each test builds rect nodes under the fixture's canvas, adds groups, runs
 * the layout through UpdateLayout or a whole frame, and reads the rects back. Beyond plain
 * placement it covers columns that fit their rows, nested and hidden rows, and the count of live
 * groups, which has to include clones and groups made on other threads.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/content/Clone.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/UiRegistration.h"
#include "engine/ui/UiTestSupport.h"

namespace {

using engine::GridLayout;
using engine::HorizontalLayout;
using engine::LayoutGroup;
using engine::Rect;
using engine::RectNode;
using engine::UiAlign;
using engine::UiPadding;
using engine::Vec2;
using engine::VerticalLayout;
using korvex::test::RectNear;

class UiLayoutTest : public korvex::test::UiFixture {
protected:
    void SetUp() override { canvas_ = &MakeCanvas(); }

    // Children start somewhere arbitrary (and stretched) to show the group places them itself.
    std::vector<RectNode*> AddChildren(RectNode& parent, const std::vector<Vec2>& sizes) {
        // The nodes come back in the order they were added, so index i matches entry i of the
        // expected rects. Columns and rows keep sizeDelta as the child's size unless they stretch
        // it; grids replace it with their cell size.
        std::vector<RectNode*> out;
        for (size_t i = 0; i < sizes.size(); ++i) {
            auto& node = *Spawn("Item" + std::to_string(i), &parent.gameObject()).AddComponent<RectNode>();
            node.anchorMin = {0.3f, 0.2f};
            node.anchorMax = {0.3f, 0.2f};
            node.anchoredPosition = {999, -999};
            node.sizeDelta = sizes[i];
            out.push_back(&node);
        }
        return out;
    }

    engine::Canvas* canvas_ = nullptr;
};

enum class Kind { Vertical, Horizontal, Grid };

struct LayoutCase {
    const char* name;
    Kind kind;
    std::function<void(LayoutGroup&)> configure;
    std::vector<Vec2> children;
    std::vector<Rect> expected;  // canvas units, y up; the box is x 0..300, y 0..200
};

TEST_F(UiLayoutTest, GroupsPlaceTheirChildren) {
    const LayoutCase cases[] = {
        {"column with padding and spacing",
         Kind::Vertical,
         [](LayoutGroup& g) {
             // Padding runs left, right, top, bottom. The first child's bottom is 200 - 20 - 30 =
             // 150, the second's 150 - 5 - 40 = 105.
             g.padding = UiPadding{10, 10, 20, 20};
             static_cast<VerticalLayout&>(g).spacing = 5;
         },
         {{100, 30}, {50, 40}},
         {{10, 150, 100, 30}, {10, 105, 50, 40}}},
        {"column centred",
         Kind::Vertical,
         [](LayoutGroup& g) {
             // The block is 30 + 10 + 40 = 80 high, leaving 60 above and below, so the first child
             // spans 110 to 140. Each child is centred across on its own: (300 - 50) / 2 = 125 for
             // the second.
             g.childAlignment = UiAlign::Center;
             static_cast<VerticalLayout&>(g).spacing = 10;
         },
         {{100, 30}, {50, 40}},
         {{100, 110, 100, 30}, {125, 60, 50, 40}}},
        {"column stretching its children",
         Kind::Vertical,
         [](LayoutGroup& g) {
             g.padding = UiPadding{10, 20, 0, 0};
             // Only the width stretches, to 300 - 10 - 20 = 270; the height stays 30.
             static_cast<VerticalLayout&>(g).stretchChildren = true;
         },
         {{50, 30}},
         {{10, 170, 270, 30}}},
        {"row at the bottom right",
         Kind::Horizontal,
         [](LayoutGroup& g) {
             g.padding = UiPadding{5, 5, 5, 5};
             // The row is 50 + 10 + 60 = 120 wide and ends at 300 - 5 = 295, so it starts at 175.
             // Both children rest on the bottom padding despite their different heights.
             g.childAlignment = UiAlign::BottomRight;
             static_cast<HorizontalLayout&>(g).spacing = 10;
         },
         {{50, 20}, {60, 40}},
         {{175, 5, 50, 20}, {235, 5, 60, 40}}},
        {"grid fitting columns to the width",
         Kind::Grid,
         [](LayoutGroup& g) {
             auto& grid = static_cast<GridLayout&>(g);
             // Three columns take 3 * 80 + 2 * 10 = 260 of the 300 units; a fourth would need 350,
             // so the fourth child starts a new row at 150 - 10 - 50 = 90.
             grid.cellSize = {80, 50};
             grid.spacing = {10, 10};
         },
         {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}},
         {{0, 150, 80, 50}, {90, 150, 80, 50}, {180, 150, 80, 50}, {0, 90, 80, 50}, {90, 90, 80, 50}}},
        {"grid of two columns, centred",
         Kind::Grid,
         [](LayoutGroup& g) {
             auto& grid = static_cast<GridLayout&>(g);
             grid.cellSize = {80, 50};
             grid.spacing = {10, 10};
             // Two columns are 170 wide and three rows 170 high, so the block starts at x 65 and y
             // 15. The lone fifth cell stays in the left column and is not centred.
             grid.columns = 2;
             grid.childAlignment = UiAlign::Center;
         },
         {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}},
         {{65, 135, 80, 50}, {155, 135, 80, 50}, {65, 75, 80, 50}, {155, 75, 80, 50}, {65, 15, 80, 50}}},
    };
    for (const LayoutCase& c : cases) {
        RectNode& box = Box(c.name, canvas_->gameObject(), {0, 0, 300, 200});
        LayoutGroup* group = nullptr;
        switch (c.kind) {
            case Kind::Vertical:
                group = box.gameObject().AddComponent<VerticalLayout>();
                break;
            case Kind::Horizontal:
                group = box.gameObject().AddComponent<HorizontalLayout>();
                break;
            case Kind::Grid:
                group = box.gameObject().AddComponent<GridLayout>();
                break;
        }
        // The configure functions cast to a concrete group without checking, so a case's kind must
        // match the type its function casts to.
        c.configure(*group);
        const auto children = AddChildren(box, c.children);
        canvas_->UpdateLayout();
        ASSERT_EQ(children.size(), c.expected.size());
        for (size_t i = 0; i < children.size(); ++i)
            EXPECT_TRUE(RectNear(children[i]->GetWorldRect(), c.expected[i])) << c.name << ", child " << i;
        // Finished boxes stay on the canvas, so each is switched off before the next case adds its
        // own.
        box.gameObject().SetActive(false);
    }
}

TEST_F(UiLayoutTest, AFittingColumnGrowsWithItsRowsAndSkipsHiddenOnes) {
    // A scroll list's content: pinned to the top, as tall as its rows.
    RectNode& content = Box("Content", canvas_->gameObject(), {0, 0, 300, 10});
    // Anchor and pivot both sit at the top left, so a change in height moves the bottom edge while
    // the top stays at 720.
    content.anchorMin = content.anchorMax = {0, 1};
    content.pivot = {0, 1};
    content.anchoredPosition = {0, 0};
    auto* list = content.gameObject().AddComponent<VerticalLayout>();
    list->padding = UiPadding{0, 0, 5, 5};
    list->spacing = 10;
    list->fitHeight = true;
    const auto rows = AddChildren(content, {{300, 50}, {300, 50}, {300, 50}});

    // The second row is a nested column that fits its own two 20-high lines.
    auto* inner = rows[1]->gameObject().AddComponent<VerticalLayout>();
    // The fitted height of 20 + 20 = 40 replaces the 50 this row was created with, and the outer
    // column must use the new value in the same frame.
    inner->fitHeight = true;
    AddChildren(*rows[1], {{100, 20}, {100, 20}});

    Frame();
    EXPECT_TRUE(RectNear(content.GetWorldRect(), {0, 720 - 170, 300, 170}))
        << "5 + 50 + 10 + 40 + 10 + 50 + 5";
    EXPECT_TRUE(RectNear(rows[1]->GetWorldRect(), {0, 720 - 105, 300, 40}));
    EXPECT_TRUE(RectNear(rows[2]->GetWorldRect(), {0, 720 - 115 - 50, 300, 50}));

    // Hiding the row takes out its 40 units and one gap of 10, so the column shrinks from 170 to
    // 120.
    rows[1]->gameObject().SetActive(false);
    Frame();
    EXPECT_TRUE(RectNear(content.GetWorldRect(), {0, 720 - 120, 300, 120}));
    EXPECT_TRUE(RectNear(rows[2]->GetWorldRect(), {0, 720 - 65 - 50, 300, 50})) << "moved up into the gap";
    EXPECT_EQ(list->PreferredSize(), (Vec2{300, 120}));
}

TEST_F(UiLayoutTest, ACopiedGroupStillLaysOutOnceItsOriginalIsGone) {
    // Canvases skip the layout walk while no group exists; copies must count as groups.
    auto& registry = engine::ComponentRegistry::Get();
    // The registry is shared by the process, so the types are registered only if an earlier test
    // has not done it.
    if (!registry.Find("Canvas")) engine::RegisterUiComponents(registry);
    RectNode& box = Box("Column", canvas_->gameObject(), {0, 0, 300, 200});
    box.gameObject().AddComponent<VerticalLayout>();
    AddChildren(box, {{100, 30}});
    auto copy = engine::Clone(box.gameObject(), &canvas_->gameObject());
    ASSERT_TRUE(copy.ok()) << copy.error();
    // With the original gone, its own count can no longer keep the layout walk running on the
    // copy's behalf.
    engine::Destroy(&box.gameObject());
    Frame();

    ASSERT_EQ(copy.value()->childCount(), 1u);
    auto* item = copy.value()->child(0)->GetComponent<RectNode>();
    // Knocks the item out of place so that only a fresh layout pass can bring it back, to 200 - 30
    // = 170.
    item->anchoredPosition = {999, -999};
    Frame();
    EXPECT_TRUE(RectNear(item->GetWorldRect(), {0, 170, 100, 30}));
}

TEST_F(UiLayoutTest, AGroupMadeOnALoadingThreadCountsOnTheMainThread) {
    // Scenes are built on loading threads; their groups must still wake the canvas's layout walk.
    const int before = LayoutGroup::Count();
    std::unique_ptr<VerticalLayout> built;
    // Joining first ensures the group is fully built, and its count visible here, before the main
    // thread reads either. A counter kept per thread would still show the old value.
    std::thread([&] { built = std::make_unique<VerticalLayout>(); }).join();
    EXPECT_EQ(LayoutGroup::Count(), before + 1);
    // Destroyed on a different thread from the one that made it, and the count must still return
    // to where it began.
    built.reset();
    EXPECT_EQ(LayoutGroup::Count(), before);
}

}  // namespace
