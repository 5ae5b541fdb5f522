#pragma once

#include "engine/physics/Collider.h"

namespace engine {

/// A circle of `radius` (local units; under uneven scale it follows the larger axis).
class CircleCollider : public Collider {
public:
    float radius = 0.5f;
    ENGINE_FIELDS(CircleCollider, radius)

    /// Resizes the circle at run time.
    void SetRadius(float value);

    std::string FieldFault() const override;

protected:
    void BuildShapes(ShapeSink& sink) override;
};

}  // namespace engine
