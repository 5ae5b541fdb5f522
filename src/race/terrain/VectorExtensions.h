#pragma once

#include "engine/core/Math.h"

namespace korvex::VectorExtensions {

/// The vector's angle in degrees, counter-clockwise from +x.
inline float DeltaToAngle(engine::Vec2 v) {
    return engine::math::Angle(v);
}
/// The angle of b - a.
inline float AngleBetweenPoints(engine::Vec2 a, engine::Vec2 b) {
    return engine::math::Angle(b - a);
}
inline engine::Vec2 AngularToCartesian(float angle, float radius) {
    return engine::math::Direction(angle) * radius;
}
/// `v` turned counter-clockwise by `degrees`.
inline engine::Vec2 Rotate(engine::Vec2 v, float degrees) {
    return engine::math::Rotate(v, degrees);
}

}  // namespace korvex::VectorExtensions
