#pragma once

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace VelmorLib::UI {

/// Share of the gap an eased value closes this frame: a fifth per 60 Hz frame, never past
/// the target however long the frame.
inline float EaseFactor(float delta, float divisor = 5) {
    return std::clamp(delta * 60.0f / divisor, 0.0f, 1.0f);
}

inline float Ease(float value, float target, float delta, float divisor = 5) {
    return value + (target - value) * EaseFactor(delta, divisor);
}
inline engine::Vec2 Ease(engine::Vec2 value, engine::Vec2 target, float delta, float divisor = 5) {
    return {Ease(value.x, target.x, delta, divisor), Ease(value.y, target.y, delta, divisor)};
}

/// Shows or hides an optional widget: designer references left unset are skipped.
inline void Show(engine::GameObject* object, bool shown) {
    if (object) object->SetActive(shown);
}

}  // namespace VelmorLib::UI
