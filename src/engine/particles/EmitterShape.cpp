/*
 * Draws a random start offset and heading for one particle according to the shape's type. Point
 * and Circle return from the switch; Cone leaves it and is computed below.
 */
#include "engine/particles/EmitterShape.h"

namespace engine {

EmitterShape::Sample EmitterShape::Pick(Random& rng) const {
    switch (type) {
        case EmitterShapeType::Point:
            return {{}, math::Direction(rng.Range(0.0f, 360.0f))};
        case EmitterShapeType::Circle: {
            const Vec2 offset = rng.InsideUnitCircle() * radius;
            // The centre has no outward direction of its own.
            const Vec2 out = offset.LengthSquared() > 1e-12f ? offset.Normalized()
                                                             : math::Direction(rng.Range(0.0f, 360.0f));
            return {offset, out};
        }
        case EmitterShapeType::Cone:
            break;
    }
    const Vec2 axis = math::Direction(direction);
    // The axis turned a quarter counter-clockwise: direction 90 gives an axis of (0, 1) and a base
    // along (-1, 0).
    const Vec2 across{-axis.y, axis.x};
    const Vec2 offset = radius > 0 ? across * rng.Range(-radius, radius) : Vec2{};
    // A zero angle, like a zero radius, takes no draw from the generator.
    const float spread = angle != 0 ? rng.Range(-angle, angle) : 0.0f;
    return {offset, math::Direction(direction + spread)};
}

}  // namespace engine
