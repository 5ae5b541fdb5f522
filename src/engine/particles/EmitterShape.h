#pragma once

#include "engine/content/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"

namespace engine {

/// Where particles start and which way they go, in the emitter's own space.
ENGINE_ENUM(EmitterShapeType, Point, Circle, Cone)

/// The area a particle system emits from.
struct EmitterShape {
    /// Point: from the origin in every direction. Circle: from anywhere inside `radius`, outward.
    /// Cone: from a base of half width `radius` across `direction`, within `angle` of it.
    EmitterShapeType type = EmitterShapeType::Cone;
    /// World units; see `type`.
    float radius = 0;
    /// Cone spread each side of `direction`, degrees.
    float angle = 25;
    /// Cone axis, degrees counter-clockwise from the emitter's +x (90: up).
    float direction = 90;
    ENGINE_FIELDS(EmitterShape, type, radius, angle, direction)

    struct Sample {
        Vec2 offset;
        /// Unit length.
        Vec2 direction;
    };
    /// A start point and direction for one particle.
    Sample Pick(Random& rng) const;
};

}  // namespace engine
