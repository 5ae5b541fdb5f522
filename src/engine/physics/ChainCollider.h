#pragma once

#include <vector>

#include "engine/physics/Collider.h"

namespace engine {

/// A closed loop through `points` (local units), for ground outlines. Counter-clockwise loops
/// are solid inside: bodies collide with the outside, and point queries inside the loop find
/// it. Clockwise loops are hollow (bodies move inside them). Neighbouring points closer than
/// a centimetre are merged, so repeating the first point at the end is harmless.
class ChainCollider : public Collider {
public:
    std::vector<Vec2> points{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    ENGINE_FIELDS(ChainCollider, points)

    /// Replaces the points at run time.
    void SetPoints(std::vector<Vec2> value);

    std::string FieldFault() const override;

protected:
    void BuildShapes(ShapeSink& sink) override;
};

}  // namespace engine
