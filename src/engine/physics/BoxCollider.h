#pragma once

#include "engine/physics/Collider.h"

namespace engine {

/// A rectangle: `size` in the object's local units, turned by `angle` degrees about its centre.
class BoxCollider : public Collider {
public:
    Vec2 size{1, 1};
    /// Degrees, counter-clockwise, relative to the object.
    float angle = 0;
    ENGINE_FIELDS(BoxCollider, size, angle)

    /// Resizes the box at run time.
    void SetSize(Vec2 value);

    std::string FieldFault() const override;

protected:
    void BuildShapes(ShapeSink& sink) override;
};

}  // namespace engine
