#pragma once

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Rect.h"

namespace engine {

class Canvas;
class GameObject;

/// Where a box's layout space lands on its canvas: canvas = local * scale + offset, per axis.
/// Layout space is canvas units with y up; the scales of the objects above (Transform
/// localScale, about each box's pivot) are what make it differ from the canvas.
struct UiFrame {
    /// The box in its layout space.
    Rect rect;
    Vec2 scale{1, 1};
    Vec2 offset;

    Vec2 ToCanvas(Vec2 local) const { return {local.x * scale.x + offset.x, local.y * scale.y + offset.y}; }
    /// Inverse of ToCanvas; a zero scale maps everything to the offset's point.
    Vec2 FromCanvas(Vec2 canvas) const;
    Rect ToCanvas(const Rect& local) const;
    /// The box on the canvas.
    Rect CanvasRect() const { return ToCanvas(rect); }
};

/// The box of an interface object, placed inside its parent's box. Units are canvas units with
/// y up: anchors and pivot are fractions from the bottom-left, and a positive y offset moves up.
/// The box's corners are
///     anchor box = parent box's min + parent size * [anchorMin, anchorMax]
///     size       = anchor box size + sizeDelta
///     pivot point= anchor box's min + anchor box size * pivot + anchoredPosition
/// so equal anchors give a fixed-size box and anchors 0 and 1 stretch it with the parent.
/// The object's Transform contributes only its localScale (about the pivot, for pop-in
/// animations); its position and rotation are not used. An object inside a canvas without a
/// RectNode takes its parent's box, and so do its children. The canvas object's own box is
/// always the whole canvas.
class RectNode final : public Component {
public:
    /// Corners of the anchor box as fractions (0..1) of the parent's box.
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    /// The point of this box (fractions of its size) that anchoredPosition places and scale turns around.
    Vec2 pivot{0.5f, 0.5f};
    /// The pivot's offset from its place in the anchor box.
    Vec2 anchoredPosition;
    /// Size beyond the anchor box's: the size itself when the anchors meet, minus the sum of
    /// the insets when they stretch.
    Vec2 sizeDelta{100, 100};
    /// Descendants are drawn and touched only inside this box (scroll view viewports).
    bool clipChildren = false;
    ENGINE_FIELDS(RectNode, anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta, clipChildren)

    /// The box inside a parent box `parent` (layout space, before this object's scale).
    Rect RectIn(const Rect& parent) const;
    /// This box and its frame, given the parent's.
    UiFrame FrameIn(const UiFrame& parent) const;

    /// The box in its parent's layout space, as layout groups and scroll views see it.
    Rect GetLocalRect() const;
    /// The parent's box in the same space.
    Rect GetParentRect() const;
    /// The box on its canvas, in canvas units with y up, scales applied.
    Rect GetWorldRect() const;
    /// The box in window pixels, y down: where it is drawn and touched.
    Rect GetScreenRect() const;
    /// The pivot point on the canvas.
    Vec2 GetWorldPivot() const;
    /// Box and mapping together (the tree walk of a canvas computes the same without walking up).
    UiFrame GetFrame() const;
    /// The canvas this box is on (the nearest one above, itself included), or null.
    Canvas* GetCanvas() const;
    /// The frame of any object: a canvas's whole area, a RectNode's box, or the parent's.
    static UiFrame FrameOf(const GameObject& object);

    /// The box's corners relative to the anchor box's corners.
    Vec2 offsetMin() const { return anchoredPosition - Vec2{sizeDelta.x * pivot.x, sizeDelta.y * pivot.y}; }
    Vec2 offsetMax() const {
        return anchoredPosition + Vec2{sizeDelta.x * (1 - pivot.x), sizeDelta.y * (1 - pivot.y)};
    }
    /// Moves one corner, keeping the other.
    void SetOffsetMin(Vec2 value) { SetOffsets(value, offsetMax()); }
    void SetOffsetMax(Vec2 value) { SetOffsets(offsetMin(), value); }
    /// Sets both corners' offsets from the anchor box (anchors and pivot stay).
    void SetOffsets(Vec2 min, Vec2 max);
    /// Anchors 0..1 with zero offsets: the whole parent (full-screen blockers, backgrounds).
    void StretchToParent();
    /// Gives the box this size in its current parent (on stretched axes by adjusting sizeDelta).
    void SetSize(Vec2 size);
    /// SetSize on one axis: 0 is x, 1 is y.
    void SetSizeAlong(int axis, float size);
    /// Current size in layout space.
    Vec2 size() const { return GetLocalRect().size(); }
};

}  // namespace engine
