/*
 * Gives visible feedback for clicks on the button beside it. OnStart adds a callback to the
 * button's list, and each click then runs Respond, which counts it and updates the image, the
 * label and the log.
 */
#include "demo/ClickResponder.h"

#include "engine/core/GameObject.h"
#include "engine/platform/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/FormatPattern.h"
#include "engine/ui/Label.h"

namespace demo {

void ClickResponder::OnStart() {
    auto* button = GetComponent<engine::Button>();
    if (!button) {
        engine::Log::Warning("ClickResponder on \"" + gameObject().name() + "\" has no Button to listen to");
        return;
    }
    // Held weakly: this component may be destroyed while the button lives on.
    button->onClick.push_back([self = RefTo<ClickResponder>()] {
        // After this component is gone the callback stays in the list and does nothing.
        if (ClickResponder* responder = self.Get()) responder->Respond();
    });
}

void ClickResponder::Respond() {
    ++clicks_;
    const std::string count = std::to_string(clicks_);
    if (auto* button = GetComponent<engine::Button>())
        if (engine::Widget* image = button->TargetWidget()) image->color = pressedColor;
    // The third click turns "Pressed {0}" into "Pressed 3".
    if (engine::Label* text = label.Get()) text->text = engine::FormatPattern(pressedText, {count});
    engine::Log::Info(gameObject().name() + ": clicked (" + count + ")");
}

}  // namespace demo
