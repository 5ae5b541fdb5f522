#include "engine/core/Math.h"

namespace engine::math {

float Repeat360(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    if (r < 0) r += 360.0f;
    // A tiny negative angle rounds up to 360 itself.
    return r >= 360.0f ? 0.0f : r;
}

float DeltaAngle(float from, float to) {
    float d = Repeat360(to - from);
    return d > 180.0f ? d - 360.0f : d;
}

float MoveTowardsAngle(float current, float target, float maxDelta) {
    float delta = DeltaAngle(current, target);
    if (-maxDelta < delta && delta < maxDelta) return target;
    return MoveTowards(current, current + delta, maxDelta);
}

float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}

Vec2 Rotate(Vec2 v, float degrees) {
    float r = degrees * kDegToRad;
    float c = std::cos(r);
    float s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

Vec2 Direction(float degrees) {
    // Most objects are not turned, and every pose asks; at 0 the rotation is exact anyway.
    if (degrees == 0) return {1, 0};
    return Rotate({1, 0}, degrees);
}

float Angle(Vec2 v) {
    return std::atan2(v.y, v.x) * kRadToDeg;
}

}  // namespace engine::math
