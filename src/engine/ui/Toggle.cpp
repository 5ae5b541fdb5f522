#include "engine/ui/Toggle.h"

namespace engine {

void Toggle::SetIsOn(bool on, bool notify) {
    if (on == isOn) return;
    isOn = on;
    ShowState();
    if (!notify) return;
    const auto callbacks = onValueChanged;
    for (const auto& callback : callbacks)
        if (callback) callback(isOn);
}

void Toggle::OnPointerClick(const PointerEvent& /*event*/) {
    if (IsInteractable()) SetIsOn(!isOn);
}

void Toggle::OnStart() {
    ShowState();
}

void Toggle::OnLateFrame() {
    Control::OnLateFrame();
    // isOn is a plain field: content and code may write it directly.
    ShowState();
}

void Toggle::ShowState() {
    if (Widget* mark = checkmark.Get()) mark->SetEnabled(isOn);
}

}  // namespace engine
