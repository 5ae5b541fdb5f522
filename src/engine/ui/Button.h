#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Control.h"

namespace engine {

/// A control that clicks: a touch that begins on it and ends over it, while it is
/// interactable. A touch that slides off and lifts elsewhere, or that a scroll view above takes
/// over as a drag, does not click.
class Button : public Control {
public:
    /// Content-wired click: the method of that name registered on `clickTarget`'s components
    /// (ENGINE_METHODS) is called through GameObject::SendEvent.
    Ref<GameObject> clickTarget;
    /// Empty for none; a name nothing on the target has is logged as a warning on click.
    std::string clickMethod;
    ENGINE_FIELDS(Button, clickTarget, clickMethod)

    /// Called on every click, in order, before the content-wired method.
    std::vector<std::function<void()>> onClick;

    /// Clicks as a touch would (keyboard shortcuts, tests); nothing when not interactable.
    void Click();

    void OnPointerClick(const PointerEvent& event) override;
};

}  // namespace engine
