/*
 * Sizes and places child boxes in rows, columns and grids. Apply first fits the group's own box to
 * its content, then reads the resulting size, and from the free space and the alignment finds
 * where the first child goes. PreferredSize only measures, going down through ChildSize into
 * nested groups that fit their content. Placing overwrites a child's anchors, size and position,
 * so values set on those by hand last only until the next Apply.
 */
#include "engine/ui/LayoutGroup.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/RectNode.h"

namespace engine {

namespace {

// Content decides the column count; this keeps a typo from making a row of millions.
constexpr int kMaxColumns = 1000;

// Process-wide: scenes are built on loading threads and go live on the main thread, so a count
// per thread missed every group of a scene loaded in the background.
std::atomic<int> g_groups{0};

float& At(Vec2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}

float At(const Vec2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}

// Padding as (left, top): where a box's content starts, y down.
Vec2 Start(const UiPadding& p) {
    return {p.left, p.top};
}

Vec2 Total(const UiPadding& p) {
    return {p.left + p.right, p.top + p.bottom};
}

}  // namespace

LayoutGroup::Census::Census() {
    ++g_groups;
}

// A copied group is one more group whose destructor will subtract one, so the copy has to add one.
// Assignment creates no group and leaves the count alone.
LayoutGroup::Census::Census(const Census&) {
    ++g_groups;
}

LayoutGroup::Census::~Census() {
    --g_groups;
}

int LayoutGroup::Count() {
    return g_groups;
}

std::vector<RectNode*> LayoutGroup::Children() const {
    std::vector<RectNode*> out;
    for (const auto& child : gameObject().children()) {
        // Children passed over here take no space either, so the remaining ones close the gap.
        if (!child->activeInHierarchy() || child->IsPendingDestroy()) continue;
        if (RectNode* node = child->GetComponent<RectNode>()) out.push_back(node);
    }
    return out;
}

Vec2 LayoutGroup::ChildSize(const RectNode& child) {
    Vec2 size = child.size();
    if (const LayoutGroup* group = child.GetComponent<LayoutGroup>(); group && group->isActiveAndEnabled()) {
        // Parents are applied before their children, so a nested group's box may still have an
        // outdated size. Asking what it needs now lets both settle in the same pass.
        const Vec2 wanted = group->PreferredSize();
        if (group->fitWidth) size.x = wanted.x;
        if (group->fitHeight) size.y = wanted.y;
    }
    return size;
}

void LayoutGroup::Place(RectNode& child, Vec2 topLeft, Vec2 size) {
    // With both anchors on the parent's top-left corner the anchor span is zero, which makes
    // sizeDelta the size itself.
    child.anchorMin = {0, 1};
    child.anchorMax = {0, 1};
    child.sizeDelta = size;
    // Turns a corner measured downwards into a pivot position measured upwards: corner (10, 20),
    // size 100 by 50 and a centred pivot give (60, -45).
    child.anchoredPosition = {topLeft.x + size.x * child.pivot.x,
                              -(topLeft.y + size.y * (1 - child.pivot.y))};
}

void LayoutGroup::Fit(Vec2 needed) {
    RectNode* node = GetComponent<RectNode>();
    if (!node) return;
    if (fitWidth) node->SetSizeAlong(0, needed.x);
    if (fitHeight) node->SetSizeAlong(1, needed.y);
}

Vec2 LayoutGroup::BoxSize() const {
    return RectNode::FrameOf(gameObject()).rect.size();
}

Vec2 LinearLayout::PreferredSize() const {
    const int main = vertical_ ? 1 : 0;
    const int cross = 1 - main;
    Vec2 needed;
    const auto children = Children();
    for (size_t i = 0; i < children.size(); ++i) {
        const Vec2 size = ChildSize(*children[i]);
        // Spacing goes before each child but the first: three children of 100 with a spacing of 10
        // need 320.
        At(needed, main) += At(size, main) + (i > 0 ? spacing : 0);
        At(needed, cross) = std::max(At(needed, cross), At(size, cross));
    }
    return needed + Total(padding);
}

void LinearLayout::Apply() {
    const int main = vertical_ ? 1 : 0;
    const int cross = 1 - main;
    // Fitting must come before BoxSize is read, or the free space would be that of the old box.
    Fit(PreferredSize());
    const Vec2 avail = BoxSize() - Total(padding);

    const auto children = Children();
    std::vector<Vec2> sizes;
    float total = 0;
    for (size_t i = 0; i < children.size(); ++i) {
        Vec2 size = ChildSize(*children[i]);
        if (stretchChildren) At(size, cross) = At(avail, cross);
        total += At(size, main) + (i > 0 ? spacing : 0);
        sizes.push_back(size);
    }
    const Vec2 f = AlignFractions(childAlignment);
    // With 300 available, 200 used and a fraction of 0.5, the first child starts 50 after the
    // padding. When the children need more than there is, the free space is negative and a centred
    // block sticks out equally at both ends.
    float cursor = At(Start(padding), main) + (At(avail, main) - total) * At(f, main);
    for (size_t i = 0; i < children.size(); ++i) {
        Vec2 topLeft;
        At(topLeft, main) = cursor;
        At(topLeft, cross) =
            At(Start(padding), cross) + (At(avail, cross) - At(sizes[i], cross)) * At(f, cross);
        Place(*children[i], topLeft, sizes[i]);
        cursor += At(sizes[i], main) + spacing;
    }
}

int GridLayout::ColumnCount() const {
    if (columns > 0) return std::min(columns, kMaxColumns);
    const float avail = BoxSize().x - padding.left - padding.right;
    const float step = cellSize.x + spacing.x;
    // Written as a negation so that NaN is caught along with zero and negative steps, before the
    // division.
    if (!(step > 0)) return 1;
    // A row of n cells has only n - 1 gaps, so one gap is added to the width: 320 with cells of
    // 100 and gaps of 10 gives 330 / 110 = 3 columns, not 2.
    return std::clamp(static_cast<int>(std::floor((avail + spacing.x) / step)), 1, kMaxColumns);
}

namespace {
// A block is only as wide as the cells in use, and rows round up: 7 children in 3 columns take 3
// rows. `cols` must be at least 1, which ColumnCount ensures.
Vec2 GridBlock(int count, int cols, Vec2 cell, Vec2 spacing) {
    const int used = std::min(count, cols);
    const int rows = (count + cols - 1) / cols;
    return {used * cell.x + std::max(0, used - 1) * spacing.x,
            rows * cell.y + std::max(0, rows - 1) * spacing.y};
}
}  // namespace

Vec2 GridLayout::PreferredSize() const {
    return GridBlock(static_cast<int>(Children().size()), ColumnCount(), cellSize, spacing) + Total(padding);
}

void GridLayout::Apply() {
    // Counted before fitting: a box that fits its width must not change its own column count.
    const int cols = ColumnCount();
    const Vec2 block = GridBlock(static_cast<int>(Children().size()), cols, cellSize, spacing);
    Fit(block + Total(padding));
    const Vec2 avail = BoxSize() - Total(padding);
    const Vec2 f = AlignFractions(childAlignment);
    // Alignment shifts the block as a whole, so a last row that is not full still starts at the
    // block's left edge.
    const Vec2 origin = Start(padding) + Vec2{(avail.x - block.x) * f.x, (avail.y - block.y) * f.y};
    const auto children = Children();
    for (size_t i = 0; i < children.size(); ++i) {
        const int col = static_cast<int>(i) % cols;
        const int row = static_cast<int>(i) / cols;
        Place(*children[i], origin + Vec2{col * (cellSize.x + spacing.x), row * (cellSize.y + spacing.y)},
              cellSize);
    }
}

}  // namespace engine
