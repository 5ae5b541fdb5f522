/*
 * Shows a value against its maximum as a bar and as text. SetValue only stores the numbers; the
 * next OnFrame turns them into a ratio and applies it to the image's fill amount or to the fill
 * box's far edge. The text shows the numbers as stored, not clamped.
 */
#include "ui/widgets/ProgressBar.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/core/GameObject.h"
#include "engine/ui/FormatPattern.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/UiImage.h"

namespace VelmorLib::UI {

namespace {
// Stream output drops trailing zeros, so 50 reads "50", not "50.000000".
std::string Number(float v) {
    std::ostringstream text;
    text << v;
    return text.str();
}
}  // namespace

void ProgressBar::SetValue(float newValue, float newMaxValue) {
    value = newValue;
    maxValue = newMaxValue;
}

float ProgressBar::Ratio() const {
    // The negated test also catches a NaN maximum, which a plain `maxValue <= 0` would let
    // through.
    if (!(maxValue > 0)) return 0;
    return std::clamp(value / maxValue, 0.0f, 1.0f);
}

void ProgressBar::OnFrame() {
    const float ratio = Ratio();
    if (engine::UiImage* fill = fillBar.Get()) {
        auto* node = fill->GetComponent<engine::RectNode>();
        if (fillMode == static_cast<int>(FillMode::Fill)) {
            fill->fillMethod = vertical ? engine::FillMethod::Vertical : engine::FillMethod::Horizontal;
            fill->fillOrigin = vertical ? engine::FillOrigin::Bottom : engine::FillOrigin::Left;
            fill->fillAmount = ratio;
            if (node)
                node->SetOffsetMax({vertical ? node->offsetMax().x : 0, vertical ? 0 : node->offsetMax().y});
        } else if (node) {
            auto* bar = GetComponent<engine::RectNode>();
            const engine::Vec2 size = bar ? bar->size() : engine::Vec2{};
            // Pulls the far edge back by the empty share: a ratio of 0.25 on a 200 wide bar gives
            // -150.
            const float edge = (ratio - 1) * (vertical ? size.y : size.x);
            node->SetOffsetMax(
                {vertical ? node->offsetMax().x : edge, vertical ? edge : node->offsetMax().y});
        }
    }
    if (engine::Label* label = textValue.Get())
        label->text = engine::FormatPattern(textFormat, {Number(value), Number(maxValue)});
}

}  // namespace VelmorLib::UI
