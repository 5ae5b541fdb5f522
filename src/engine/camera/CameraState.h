#pragma once

#include "engine/core/Math.h"

namespace engine {

/// What a camera shows: where it looks and how much of the world it takes in.
struct CameraState {
    /// World point at the middle of the view.
    Vec2 position;
    /// Half the visible height in world units.
    float orthographicSize = 5;

    /// `t` of the way from `a` to `b`, clamped to 0..1.
    static CameraState Lerp(const CameraState& a, const CameraState& b, float t) {
        t = math::Clamp01(t);
        return {a.position + (b.position - a.position) * t,
                math::LerpUnclamped(a.orthographicSize, b.orthographicSize, t)};
    }
};

}  // namespace engine
