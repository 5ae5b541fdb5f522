#include "engine/ui/Button.h"

#include "engine/platform/Log.h"

namespace engine {

void Button::Click() {
    if (!IsInteractable()) return;
    // A callback may add callbacks (or close the popup this button is on); the copy runs the
    // list as it was when the click happened.
    const auto callbacks = onClick;
    for (const auto& callback : callbacks)
        if (callback) callback();
    if (clickMethod.empty()) return;
    if (GameObject* target = clickTarget.Get()) {
        if (target->SendEvent(clickMethod) == 0)
            Log::Warning("button \"" + gameObject().name() + "\": nothing on \"" + target->name() +
                         "\" has the method \"" + clickMethod + "\"");
    }
}

void Button::OnPointerClick(const PointerEvent& /*event*/) {
    Click();
}

}  // namespace engine
