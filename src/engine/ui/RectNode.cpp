/*
 * Works out where a box lies by composing frames from the canvas down. A frame keeps its rect
 * unscaled, next to a scale and offset that take it to canvas units, so anchors and sizes are
 * resolved without regard to scaling. The getters climb the parents again on each call and store
 * nothing, so a changed anchor or scale shows at once, at a cost that grows with depth.
 */
#include "engine/ui/RectNode.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine {

namespace {

Vec2 Clamp01(Vec2 v) {
    return {math::Clamp01(v.x), math::Clamp01(v.y)};
}

float Axis(const Vec2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}

float& Axis(Vec2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}

}  // namespace

Vec2 UiFrame::FromCanvas(Vec2 canvas) const {
    // A scale of zero has no inverse, so that axis yields 0 instead of dividing by zero.
    auto back = [](float value, float s, float o) { return s != 0 ? (value - o) / s : 0.0f; };
    return {back(canvas.x, scale.x, offset.x), back(canvas.y, scale.y, offset.y)};
}

Rect UiFrame::ToCanvas(const Rect& local) const {
    const Vec2 a = ToCanvas(local.min());
    const Vec2 b = ToCanvas(local.max());
    // A negative scale mirrors; the rect still goes from its smallest corner.
    return Rect::FromMinMax({std::min(a.x, b.x), std::min(a.y, b.y)},
                            {std::max(a.x, b.x), std::max(a.y, b.y)});
}

// The size is the anchors' span plus sizeDelta. In a parent 400 wide starting at 0, anchors 0 and
// 1, sizeDelta -20 and a centred pivot give a width of 380 starting at 10.
Rect RectNode::RectIn(const Rect& parent) const {
    const Vec2 lo = Clamp01(anchorMin);
    const Vec2 hi = Clamp01(anchorMax);
    const Vec2 a0{parent.x + parent.width * lo.x, parent.y + parent.height * lo.y};
    const Vec2 a1{parent.x + parent.width * hi.x, parent.y + parent.height * hi.y};
    const Vec2 span = a1 - a0;
    const Vec2 size = span + sizeDelta;
    const Vec2 pivotPoint = a0 + Vec2{span.x * pivot.x, span.y * pivot.y} + anchoredPosition;
    return {pivotPoint.x - size.x * pivot.x, pivotPoint.y - size.y * pivot.y, size.x, size.y};
}

UiFrame RectNode::FrameIn(const UiFrame& parent) const {
    UiFrame frame;
    frame.rect = RectIn(parent.rect);
    const Vec2 p{frame.rect.x + frame.rect.width * pivot.x, frame.rect.y + frame.rect.height * pivot.y};
    const Vec3& s = transform().localScale();
    frame.scale = {parent.scale.x * s.x, parent.scale.y * s.y};
    // The offset keeps the pivot in place while the box scales around it: a pivot at 100 with
    // scale 2 gets offset -100, and 100 * 2 - 100 is 100 again.
    frame.offset = {(p.x - p.x * s.x) * parent.scale.x + parent.offset.x,
                    (p.y - p.y * s.y) * parent.scale.y + parent.offset.y};
    return frame;
}

UiFrame RectNode::FrameOf(const GameObject& object) {
    // A canvas ends the climb, and a RectNode on the same object has no say in its frame. Objects
    // without a RectNode pass their parent's frame on.
    if (const Canvas* canvas = object.GetComponent<Canvas>()) return UiFrame{canvas->CanvasRect()};
    UiFrame parent = object.parent() ? FrameOf(*object.parent()) : UiFrame{};
    if (const RectNode* node = object.GetComponent<RectNode>()) return node->FrameIn(parent);
    return parent;
}

UiFrame RectNode::GetFrame() const {
    return FrameOf(gameObject());
}

Rect RectNode::GetParentRect() const {
    // A canvas object has no parent box to be measured against, so it gets its own rect.
    if (gameObject().GetComponent<Canvas>()) return GetFrame().rect;
    const GameObject* parent = gameObject().parent();
    return parent ? FrameOf(*parent).rect : Rect{};
}

Rect RectNode::GetLocalRect() const {
    return GetFrame().rect;
}

Rect RectNode::GetWorldRect() const {
    return GetFrame().CanvasRect();
}

Rect RectNode::GetScreenRect() const {
    const Canvas* canvas = GetCanvas();
    const Rect world = GetWorldRect();
    // Without a canvas there is no conversion to the window, and the rect stays in canvas units.
    return canvas ? canvas->CanvasToScreen(world) : world;
}

Vec2 RectNode::GetWorldPivot() const {
    const UiFrame frame = GetFrame();
    return frame.ToCanvas(
        Vec2{frame.rect.x + frame.rect.width * pivot.x, frame.rect.y + frame.rect.height * pivot.y});
}

Canvas* RectNode::GetCanvas() const {
    return gameObject().GetComponentInParent<Canvas>();
}

void RectNode::SetOffsets(Vec2 min, Vec2 max) {
    // `min` is measured from the lower-left anchor and `max` from the upper-right one: (10, 10)
    // and (-10, -10) leave a margin of 10 on each side, with sizeDelta -20.
    sizeDelta = max - min;
    anchoredPosition = min + Vec2{sizeDelta.x * pivot.x, sizeDelta.y * pivot.y};
}

void RectNode::StretchToParent() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    SetOffsets({}, {});
}

void RectNode::SetSizeAlong(int axis, float size) {
    const Rect parent = GetParentRect();
    // The anchors are clamped as in RectIn, or the box would not come out at `size`. Stretched
    // across a parent of 400, a size of 300 needs sizeDelta -100. The position is untouched, so
    // the box grows or shrinks around its pivot.
    const float span = Axis(parent.size(), axis) *
                       (math::Clamp01(Axis(anchorMax, axis)) - math::Clamp01(Axis(anchorMin, axis)));
    Axis(sizeDelta, axis) = size - span;
}

void RectNode::SetSize(Vec2 size) {
    SetSizeAlong(0, size.x);
    SetSizeAlong(1, size.y);
}

}  // namespace engine
