/*
 * Scrolls a content box by writing its anchoredPosition, from drags, the wheel, code and a
 * per-frame step. Drags place the content relative to where the press began, and meanwhile
 * OnLateFrame measures its speed; after release the same method spends that speed on coasting or
 * on the spring back to the edge. OffsetToBounds is the shared test for being out of bounds: it
 * compares the boxes on the canvas and returns the correction in the content's own layout space.
 * It reads the content's current position, so callers that want to test another position put it in
 * place first. Moves end in MoveContentTo, which notifies the listeners.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace engine {

namespace {

// Axis 0 is x, anything else y. This overload returns a reference so that the per-axis loops can
// assign through it.
float& At(Vec2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}

float At(const Vec2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}

// Resistance grows with the distance past the edge and never lets it pass the view's size.
float RubberDelta(float overStretch, float viewSize) {
    // Written as a negation so that NaN also ends here. Example: 100 past the edge of a view of
    // 100 gives (1 - 1 / 1.55) * 100, about 35.
    if (!(viewSize > 0)) return 0;
    return (1 - 1 / (std::abs(overStretch) * 0.55f / viewSize + 1)) * viewSize * math::Sign(overStretch);
}

// A critically damped spring toward `target`; `velocity` carries over between frames.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // The floor keeps an elasticity of zero from dividing by zero.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2 / smoothTime;
    const float x = omega * dt;
    const float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float result = target + (change + temp) * decay;
    // A step that would cross the target lands on it and drops the speed, so a long frame cannot
    // make the spring swing past the edge.
    if ((target - current > 0) == (result > target)) {
        result = target;
        velocity = 0;
    }
    return result;
}

// Below this the spring is done: without it the content would creep toward the edge forever.
constexpr float kSettled = 0.01f;
// In layout units per second. Coasting only multiplies the speed down, so without a cutoff it
// would linger near zero.
constexpr float kStopSpeed = 1;

}  // namespace

RectNode* ScrollView::View() const {
    if (RectNode* v = viewport.Get()) return v;
    return GetComponent<RectNode>();
}

// Converts distances, not points, so the frame's offset plays no part. The scale is that of the
// content's parent, since anchoredPosition lives in its space: 10 canvas units under a scale of 2
// are 5 here. A zero scale gives no movement.
Vec2 ScrollView::ToLocal(Vec2 canvasDelta) const {
    const RectNode* c = content.Get();
    const GameObject* parent = c ? c->gameObject().parent() : nullptr;
    if (!parent) return canvasDelta;
    const Vec2 s = RectNode::FrameOf(*parent).scale;
    return {s.x != 0 ? canvasDelta.x / s.x : 0, s.y != 0 ? canvasDelta.y / s.y : 0};
}

Vec2 ScrollView::ViewSizeLocal() const {
    const RectNode* v = View();
    if (!v) return {};
    const Vec2 size = ToLocal(v->GetWorldRect().size());
    return {std::abs(size.x), std::abs(size.y)};
}

Vec2 ScrollView::OffsetToBounds() const {
    const RectNode* c = content.Get();
    const RectNode* v = View();
    if (!c || !v) return {};
    const Rect view = v->GetWorldRect();
    const Rect box = c->GetWorldRect();
    Vec2 offset;
    for (int axis = 0; axis < 2; ++axis) {
        if (axis == 0 ? !horizontal : !vertical) continue;
        const float vMin = At(view.min(), axis), vMax = At(view.max(), axis);
        float cMin = At(box.min(), axis), cMax = At(box.max(), axis);
        const float excess = (vMax - vMin) - (cMax - cMin);
        // Content smaller than the view is treated as if it filled the view, with the spare room
        // split by its pivot. With 60 to spare and a pivot at the top, all 60 goes below, so the
        // content's top is what gets held against the view's top.
        if (excess > 0) {
            cMin -= excess * At(c->pivot, axis);
            cMax += excess * (1 - At(c->pivot, axis));
        }
        // A view from 0 to 100 over content from -150 to 80 gives +20, which closes the gap at the
        // top. One branch suffices, as a box at least as large as the view cannot leave gaps at
        // both ends.
        if (cMax < vMax)
            At(offset, axis) = vMax - cMax;
        else if (cMin > vMin)
            At(offset, axis) = vMin - cMin;
    }
    return ToLocal(offset);
}

void ScrollView::MoveContentTo(Vec2 anchoredPosition) {
    RectNode* c = content.Get();
    // An unchanged position ends here, so a list at rest does not call its listeners each frame.
    if (!c || c->anchoredPosition == anchoredPosition) return;
    c->anchoredPosition = anchoredPosition;
    const Vec2 normalized = NormalizedPosition();
    // Iterates over a copy, so a callback may add or remove listeners while the loop runs.
    const auto callbacks = onValueChanged;
    for (const auto& callback : callbacks)
        if (callback) callback(normalized);
}

Vec2 ScrollView::NormalizedPosition() const {
    const RectNode* c = content.Get();
    const RectNode* v = View();
    if (!c || !v) return {};
    const Rect view = v->GetWorldRect();
    const Rect box = c->GetWorldRect();
    Vec2 out;
    for (int axis = 0; axis < 2; ++axis) {
        // For a view from 0 to 100 and content from -150 to 150 the room is 200 and the result 150
        // / 200 = 0.75. The value is not clamped, so content pulled past an edge reads below 0 or
        // above 1.
        const float room = At(box.size(), axis) - At(view.size(), axis);
        if (room > 0) At(out, axis) = (At(view.min(), axis) - At(box.min(), axis)) / room;
    }
    return out;
}

void ScrollView::SetNormalizedPosition(Vec2 position) {
    RectNode* c = content.Get();
    const RectNode* v = View();
    if (!c || !v) return;
    const Rect view = v->GetWorldRect();
    const Rect box = c->GetWorldRect();
    Vec2 move;
    for (int axis = 0; axis < 2; ++axis) {
        const float room = At(box.size(), axis) - At(view.size(), axis);
        if (room <= 0) continue;
        // Inverse of NormalizedPosition: 0.75 with a room of 200 puts the content's min 150 below
        // the view's. Axes are not masked here, so one closed to dragging can still be set from
        // code.
        const float wantedMin = At(view.min(), axis) - math::Clamp01(At(position, axis)) * room;
        At(move, axis) = wantedMin - At(box.min(), axis);
    }
    StopMovement();
    MoveContentTo(c->anchoredPosition + ToLocal(move));
}

void ScrollView::OnPointerDown(const PointerEvent& /*event*/) {
    // A finger on a coasting list stops it, as on a phone.
    StopMovement();
}

// The parameter is the pointer's travel and hides the member of the same name. A one-axis view
// takes a drag that runs mainly along its axis, an exact diagonal included.
bool ScrollView::WantsDrag(Vec2 movement) const {
    if (horizontal && vertical) return true;
    if (horizontal) return std::abs(movement.x) >= std::abs(movement.y);
    if (vertical) return std::abs(movement.y) >= std::abs(movement.x);
    return false;
}

void ScrollView::OnBeginDrag(const PointerEvent& event) {
    RectNode* c = content.Get();
    if (!c) return;
    StopMovement();
    dragging_ = true;
    // From where the finger went down: the content keeps under it, threshold distance included.
    pointerStart_ = event.pressPosition;
    contentStart_ = c->anchoredPosition;
}

void ScrollView::OnDrag(const PointerEvent& event) {
    RectNode* c = content.Get();
    if (!c || !dragging_) return;
    // Computed afresh from the start of the drag, so the resistance below is applied to the full
    // distance and does not pile up from event to event.
    Vec2 position = contentStart_ + Masked(ToLocal(event.position - pointerStart_));
    if (movement != ScrollMovement::Unrestricted) {
        c->anchoredPosition = position;
        const Vec2 offset = OffsetToBounds();
        const Vec2 view = ViewSizeLocal();
        for (int axis = 0; axis < 2; ++axis) {
            const float off = At(offset, axis);
            if (off == 0) continue;
            // First back to the edge, then out again by the damped distance. Clamped stops after
            // the first step.
            At(position, axis) += off;
            if (movement == ScrollMovement::Elastic) At(position, axis) -= RubberDelta(off, At(view, axis));
        }
        c->anchoredPosition = contentStart_;
    }
    MoveContentTo(position);
}

void ScrollView::OnEndDrag(const PointerEvent& /*event*/) {
    // The measured speed is kept; the next OnLateFrame turns it into coasting or hands it to the
    // spring.
    dragging_ = false;
}

void ScrollView::OnScroll(Vec2 delta) {
    RectNode* c = content.Get();
    if (!c) return;
    // Wheel away from the player shows what is above (or, on a sideways list, to the left).
    Vec2 move{-delta.x * scrollSensitivity, -delta.y * scrollSensitivity};
    // Lets an ordinary vertical wheel drive a list that only scrolls sideways.
    if (horizontal && !vertical && delta.x == 0) move.x = delta.y * scrollSensitivity;
    Vec2 position = c->anchoredPosition + ToLocal(Masked(move));
    // Elastic stops dead at the edge here too, as the wheel gets no overshoot. The old position is
    // put back so that MoveContentTo can see the change.
    if (movement != ScrollMovement::Unrestricted) {
        const Vec2 before = c->anchoredPosition;
        c->anchoredPosition = position;
        position += OffsetToBounds();
        c->anchoredPosition = before;
    }
    StopMovement();
    MoveContentTo(position);
}

void ScrollView::OnStart() {
    if (RectNode* v = View()) v->clipChildren = true;
}

void ScrollView::OnLateFrame() {
    RectNode* c = content.Get();
    if (!c) return;
    const float dt = Time::RealDelta();
    // The speed measurement below divides by dt.
    if (!(dt > 0)) return;

    Vec2 position = c->anchoredPosition;
    if (!dragging_) {
        const Vec2 offset = OffsetToBounds();
        for (int axis = 0; axis < 2; ++axis) {
            if (axis == 0 ? !horizontal : !vertical) {
                At(velocity_, axis) = 0;
                continue;
            }
            float& v = At(velocity_, axis);
            float& p = At(position, axis);
            // Rounding leaves a settled list a hair off its edge; that is not a reason to move.
            const float off = std::abs(At(offset, axis)) < kSettled ? 0 : At(offset, axis);
            // The spring takes over from coasting once the content is outside, starting with the
            // speed it already had.
            if (movement == ScrollMovement::Elastic && off != 0) {
                const float target = p + off;
                p = SmoothDamp(p, target, v, elasticity, dt);
                if (std::abs(p - target) < kSettled) {
                    p = target;
                    v = 0;
                }
            } else if (inertia) {
                // Raising the rate to dt makes the decay independent of the frame rate: at 0.135,
                // a speed of 1000 is 135 after one second however many frames that took.
                v *= std::pow(math::Clamp01(decelerationRate), dt);
                if (std::abs(v) < kStopSpeed) v = 0;
                p += v * dt;
            } else {
                v = 0;
            }
        }
        // Tests the position after coasting and cancels the speed only on the axis that hit its
        // edge.
        if (movement == ScrollMovement::Clamped) {
            const Vec2 before = c->anchoredPosition;
            c->anchoredPosition = position;
            const Vec2 back = OffsetToBounds();
            c->anchoredPosition = before;
            position += back;
            if (back.x != 0) velocity_.x = 0;
            if (back.y != 0) velocity_.y = 0;
        }
        MoveContentTo(position);
    } else if (inertia && hasPrevious_) {
        const Vec2 measured = (position - previousPosition_) / dt;
        // Smooths out jittery pointer input: a 1/60 s frame moves the speed about 17% of the way
        // to the new measurement, and a frame of 0.1 s or longer takes it whole.
        velocity_ = velocity_ + (measured - velocity_) * math::Clamp01(dt * 10);
    }
    // Recorded in every frame with a positive dt, dragging or not, so the first measurement of a
    // drag has a recent position to start from. It is read back from the content because a
    // listener may have moved it again.
    previousPosition_ = c->anchoredPosition;
    hasPrevious_ = true;
}

}  // namespace engine
