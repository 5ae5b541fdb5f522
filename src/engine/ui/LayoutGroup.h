#pragma once

#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/ui/UiTypes.h"

namespace engine {

class RectNode;

/// Places the children of its object (those active, with a RectNode) in its box: lists, rows
/// and shop grids. Children are pinned to the box's top-left corner and keep their own sizes
/// unless a group says otherwise. Canvases apply groups every frame, parents first.
class LayoutGroup : public Component {
public:
    /// Free space kept inside the box's edges.
    UiPadding padding;
    /// Where the children sit as a block when the box is bigger than they need.
    UiAlign childAlignment = UiAlign::TopLeft;
    /// Resize the box to what the children need (scroll view contents that grow with the list).
    bool fitWidth = false;
    bool fitHeight = false;
    ENGINE_FIELDS(LayoutGroup, padding, childAlignment, fitWidth, fitHeight)

    /// Places the children now.
    virtual void Apply() = 0;
    /// The size the children need with the padding: what fitWidth and fitHeight give the box.
    virtual Vec2 PreferredSize() const = 0;

    /// How many groups exist, in any scene. While there are none a canvas has nothing to lay
    /// out and spares the walk of its whole tree that it would otherwise make every frame.
    static int Count();

protected:
    /// The children it places, in sibling order.
    std::vector<RectNode*> Children() const;
    /// A child's size: what its own fitting group needs, else its current size.
    static Vec2 ChildSize(const RectNode& child);
    /// Puts a child's box at `topLeft`, measured from this box's top-left corner with y down.
    static void Place(RectNode& child, Vec2 topLeft, Vec2 size);
    /// Resizes this box on the axes that fit, to `needed`.
    void Fit(Vec2 needed);
    /// This box's size in its parent.
    Vec2 BoxSize() const;

private:
    struct Census {
        Census();
        Census(const Census&);
        Census& operator=(const Census&) = default;
        ~Census();
    };
    Census census_;
};

/// Children in one row or column, `spacing` apart.
class LinearLayout : public LayoutGroup {
public:
    /// Between neighbours, canvas units.
    float spacing = 0;
    /// Children take the box's full height (rows) or width (columns), padding left free.
    bool stretchChildren = false;
    ENGINE_FIELDS(LinearLayout, spacing, stretchChildren)

    void Apply() override;
    Vec2 PreferredSize() const override;

protected:
    explicit LinearLayout(bool vertical) : vertical_(vertical) {}

private:
    bool vertical_;
};

/// Children left to right.
class HorizontalLayout : public LinearLayout {
public:
    HorizontalLayout() : LinearLayout(false) {}
};

/// Children top to bottom.
class VerticalLayout : public LinearLayout {
public:
    VerticalLayout() : LinearLayout(true) {}
};

/// Children in equal cells, row by row from the top-left.
class GridLayout : public LayoutGroup {
public:
    /// Every child is given this size.
    Vec2 cellSize{100, 100};
    /// Between columns (x) and rows (y).
    Vec2 spacing;
    /// Cells per row; 0 fits as many as the box's width allows.
    int columns = 0;
    ENGINE_FIELDS(GridLayout, cellSize, spacing, columns)

    void Apply() override;
    Vec2 PreferredSize() const override;
    /// Cells per row at the box's current width.
    int ColumnCount() const;
};

}  // namespace engine
