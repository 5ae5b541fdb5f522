#pragma once

#include <functional>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Ref.h"
#include "engine/ui/Control.h"

namespace engine {

/// An on/off switch: a click flips it.
class Toggle : public Control {
public:
    bool isOn = false;
    /// Shown (enabled) while on: the check mark or the lit half of a switch.
    Ref<Widget> checkmark;
    ENGINE_FIELDS(Toggle, isOn, checkmark)

    /// Called with the new value whenever it changes.
    std::vector<std::function<void(bool)>> onValueChanged;

    /// Sets the value; `notify` false changes it silently (loading settings into the popup).
    void SetIsOn(bool on, bool notify = true);

    void OnPointerClick(const PointerEvent& event) override;

protected:
    void OnStart() override;
    void OnLateFrame() override;

private:
    void ShowState();
};

}  // namespace engine
