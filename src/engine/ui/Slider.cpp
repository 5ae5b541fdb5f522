/*
 * Maps a point along the slider's box to a value, and lays out the fill and handle boxes from that
 * value. Pointer events run through SetFromPointer, SetNormalizedValue and SetValue, which clamps,
 * stores, shows and then notifies. ShowValue goes the other way, from value to anchors, and also
 * runs at start and every late frame.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

namespace engine {

bool Slider::Vertical() const {
    return direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
}

bool Slider::Reversed() const {
    return direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
}

float Slider::Clamped(float v) const {
    const float lo = std::min(minValue, maxValue);
    const float hi = std::max(minValue, maxValue);
    // NaN and both infinities become the lower limit, whichever field holds it.
    if (!std::isfinite(v)) v = lo;
    v = math::Clamp(v, lo, hi);
    return wholeNumbers ? std::round(v) : v;
}

void Slider::SetValue(float v, bool notify) {
    v = Clamped(v);
    if (v == value) return;
    value = v;
    ShowValue();
    if (!notify) return;
    // Iterating a copy lets a callback change onValueChanged. Each gets the current field, so if
    // one sets another value, those after it see that.
    const auto callbacks = onValueChanged;
    for (const auto& callback : callbacks)
        if (callback) callback(value);
}

float Slider::NormalizedValue() const {
    if (maxValue == minValue) return 0;
    // Works with the limits swapped too: from 10 down to 0, a value of 7.5 gives 0.25.
    return math::Clamp01((value - minValue) / (maxValue - minValue));
}

void Slider::SetNormalizedValue(float t, bool notify) {
    SetValue(math::LerpUnclamped(minValue, maxValue, math::Clamp01(t)), notify);
}

void Slider::SetFromPointer(Vec2 canvasPoint) {
    const RectNode* node = GetComponent<RectNode>();
    if (!node) return;
    const Rect box = node->GetWorldRect();
    const float length = Vertical() ? box.height : box.width;
    if (!(length > 0)) return;
    float t = Vertical() ? (canvasPoint.y - box.y) / length : (canvasPoint.x - box.x) / length;
    // With a box at x 100 and width 200, a pointer at 150 gives 0.25, or 0.75 when reversed.
    // Points past the ends are clamped by SetNormalizedValue.
    if (Reversed()) t = 1 - t;
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(const PointerEvent& event) {
    Control::OnPointerDown(event);
    if (IsInteractable()) SetFromPointer(event.position);
}

bool Slider::WantsDrag(Vec2 movement) const {
    // Across the slider the drag belongs to whatever list holds it.
    return Vertical() ? std::abs(movement.y) >= std::abs(movement.x)
                      : std::abs(movement.x) >= std::abs(movement.y);
}

void Slider::OnBeginDrag(const PointerEvent& event) {
    if (IsInteractable()) SetFromPointer(event.position);
}

void Slider::OnDrag(const PointerEvent& event) {
    if (IsInteractable()) SetFromPointer(event.position);
}

void Slider::OnStart() {
    // Written directly, so starting up calls no callbacks.
    value = Clamped(value);
    ShowValue();
}

void Slider::OnLateFrame() {
    Control::OnLateFrame();
    ShowValue();
}

// Overwrites the anchors of both boxes. At 0.25 the fill spans 0 to 0.25, or 0.75 to 1 when
// reversed; the handle's anchors meet at the value, so sizeDelta alone sets its length along the
// slider.
void Slider::ShowValue() {
    const float t = NormalizedValue();
    const int axis = Vertical() ? 1 : 0;
    auto set = [axis](Vec2& v, float x) { (axis == 0 ? v.x : v.y) = x; };
    if (RectNode* fill = fillRect.Get()) {
        fill->anchorMin = {0, 0};
        fill->anchorMax = {1, 1};
        if (Reversed())
            set(fill->anchorMin, 1 - t);
        else
            set(fill->anchorMax, t);
    }
    if (RectNode* handle = handleRect.Get()) {
        handle->anchorMin = {0, 0};
        handle->anchorMax = {1, 1};
        const float at = Reversed() ? 1 - t : t;
        set(handle->anchorMin, at);
        set(handle->anchorMax, at);
    }
}

}  // namespace engine
