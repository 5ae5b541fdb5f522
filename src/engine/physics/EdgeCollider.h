#pragma once

#include <vector>

#include "engine/physics/Collider.h"

namespace engine {

/// An open line through `points` (local units), solid from both sides: thin paths and ledges.
class EdgeCollider : public Collider {
public:
    std::vector<Vec2> points{{-0.5f, 0}, {0.5f, 0}};
    ENGINE_FIELDS(EdgeCollider, points)

    /// Replaces the points at run time.
    void SetPoints(std::vector<Vec2> value);

    std::string FieldFault() const override;

protected:
    void BuildShapes(ShapeSink& sink) override;
};

}  // namespace engine
