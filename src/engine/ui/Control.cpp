/*
 * Turns pointer callbacks into three flags and, once per late frame, into a tint on the target
 * widget. State ranks them: a control that may not react shows Disabled whatever the pointer does,
 * and a press outranks hover. Sliding off while held ends Pressed, and sliding back restores it.
 */
#include "engine/ui/Control.h"

#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"

namespace engine {

bool Control::IsInteractable() const {
    return interactable && isActiveAndEnabled() && CanvasGroup::InteractableAt(gameObject());
}

ControlState Control::State() const {
    if (!IsInteractable()) return ControlState::Disabled;
    if (IsPressed()) return ControlState::Pressed;
    if (hovered_) return ControlState::Hover;
    return ControlState::Normal;
}

Widget* Control::TargetWidget() const {
    if (Widget* w = target.Get()) return w;
    return GetComponent<Widget>();
}

void Control::OnPointerDown(const PointerEvent& event) {
    held_ = true;
    over_ = event.over;
}

void Control::OnPointerMove(const PointerEvent& event) {
    over_ = event.over;
}

void Control::OnPointerUp(const PointerEvent& /*event*/) {
    held_ = false;
    over_ = false;
}

void Control::OnLateFrame() {
    Widget* widget = TargetWidget();
    if (!widget) return;
    switch (State()) {
        case ControlState::Normal:
            widget->tint = normalColor;
            break;
        case ControlState::Hover:
            widget->tint = hoverColor;
            break;
        case ControlState::Pressed:
            widget->tint = pressedColor;
            break;
        case ControlState::Disabled:
            widget->tint = disabledColor;
            break;
    }
}

// Drops the pointer flags so that a control enabled again does not come back pressed or hovered.
// The tint is stored on the widget and would outlast the control, so it returns to a default
// Color.
void Control::OnDisable() {
    held_ = false;
    over_ = false;
    hovered_ = false;
    if (Widget* widget = TargetWidget()) widget->tint = Color{};
}

}  // namespace engine
