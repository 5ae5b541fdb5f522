#pragma once

#include <functional>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Ref.h"
#include "engine/ui/Control.h"
#include "engine/ui/RectNode.h"

namespace engine {

/// The way a slider's value grows along its box.
ENGINE_ENUM(SliderDirection, LeftToRight, RightToLeft, BottomToTop, TopToBottom)

/// A value between min and max set by pressing or dragging along the slider's box. The fill
/// box is stretched from the start edge to the value and the handle box anchored at it.
class Slider : public Control, public DragHandler {
public:
    float minValue = 0;
    float maxValue = 1;
    float value = 0;
    /// Values are rounded to whole numbers.
    bool wholeNumbers = false;
    SliderDirection direction = SliderDirection::LeftToRight;
    Ref<RectNode> fillRect;
    Ref<RectNode> handleRect;
    ENGINE_FIELDS(Slider, minValue, maxValue, value, wholeNumbers, direction, fillRect, handleRect)

    /// Called with the new value whenever it changes.
    std::vector<std::function<void(float)>> onValueChanged;

    /// Clamps (and rounds) `v`, then sets it; `notify` false changes it silently.
    void SetValue(float v, bool notify = true);
    /// The value as 0..1 of the range (0 when the range is empty).
    float NormalizedValue() const;
    void SetNormalizedValue(float t, bool notify = true);

    void OnPointerDown(const PointerEvent& event) override;
    bool WantsDrag(Vec2 movement) const override;
    void OnBeginDrag(const PointerEvent& event) override;
    void OnDrag(const PointerEvent& event) override;
    void OnEndDrag(const PointerEvent& /*event*/) override {}

protected:
    void OnStart() override;
    void OnLateFrame() override;

private:
    bool Vertical() const;
    bool Reversed() const;
    float Clamped(float v) const;
    void SetFromPointer(Vec2 canvasPoint);
    void ShowValue();
};

}  // namespace engine
