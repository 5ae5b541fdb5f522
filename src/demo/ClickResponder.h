#pragma once

#include <string>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/Label.h"

namespace demo {

/// Shows that the Button on its object took a click: the button's image turns `pressedColor`,
/// `label` reads `pressedText` ({0}: the clicks so far), and a line goes to the log.
class ClickResponder : public engine::Component {
public:
    engine::Ref<engine::Label> label;
    std::string pressedText = "Pressed {0}";
    engine::Color pressedColor{0.2f, 0.7f, 0.35f, 1};
    ENGINE_FIELDS(ClickResponder, label, pressedText, pressedColor)

    int clicks() const { return clicks_; }

protected:
    void OnStart() override;

private:
    void Respond();

    int clicks_ = 0;
};

}  // namespace demo
