#pragma once

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/PointerHandlers.h"
#include "engine/ui/Widget.h"

namespace engine {

/// The state a control shows.
enum class ControlState { Normal, Hover, Pressed, Disabled };

/// Base of the things a player presses (buttons, toggles, sliders, text inputs): whether it
/// reacts, and the tint its target widget takes in each state.
class Control : public Component, public PressHandler, public HoverHandler {
public:
    /// Off: the control still takes touches on its widgets (nothing below gets them) but does
    /// nothing, and shows disabledColor.
    bool interactable = true;
    /// The widget tinted by state; the widget on this object when unset.
    Ref<Widget> target;
    /// Tints by state, multiplying the target's own colour.
    Color normalColor{1, 1, 1, 1};
    Color hoverColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    ENGINE_FIELDS(Control, interactable, target, normalColor, hoverColor, pressedColor, disabledColor)

    /// Interactable, enabled, and allowed by every CanvasGroup above.
    bool IsInteractable() const;
    /// Held by a touch that is still over it.
    bool IsPressed() const { return held_ && over_; }
    bool IsHovered() const { return hovered_; }
    /// What the tint shows this frame.
    ControlState State() const;
    /// The widget that shows the state.
    Widget* TargetWidget() const;

    void OnPointerDown(const PointerEvent& event) override;
    void OnPointerMove(const PointerEvent& event) override;
    void OnPointerUp(const PointerEvent& event) override;
    void OnPointerClick(const PointerEvent& /*event*/) override {}
    void OnPointerEnter() override { hovered_ = true; }
    void OnPointerExit() override { hovered_ = false; }

protected:
    void OnLateFrame() override;
    void OnDisable() override;

private:
    bool held_ = false;
    bool over_ = false;
    bool hovered_ = false;
};

}  // namespace engine
