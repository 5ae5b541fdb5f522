#pragma once

#include <string>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiImage.h"

namespace VelmorLib::UI {

enum class FillMode { Fill = 0, Stretch = 1 };

/// A bar filled to value / maxValue, by image fill or by stretching its fill box.
class ProgressBar : public engine::Component {
public:
    engine::Ref<engine::UiImage> fillBar;
    float value = 0;
    float maxValue = 100;
    /// 0 Fill, 1 Stretch.
    int fillMode = 0;
    bool vertical = false;
    engine::Ref<engine::Label> textValue;
    /// {0} the value, {1} the maximum.
    std::string textFormat = "{0}/{1}";
    ENGINE_FIELDS(ProgressBar, fillBar, value, maxValue, fillMode, vertical, textValue, textFormat)

    void SetValue(float newValue, float newMaxValue);
    /// 0..1; an empty maximum reads as empty.
    float Ratio() const;

protected:
    void OnFrame() override;
};

}  // namespace VelmorLib::UI
