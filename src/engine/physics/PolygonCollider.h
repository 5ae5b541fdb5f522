#pragma once

#include <string>
#include <vector>

#include "engine/physics/Collider.h"

namespace engine {

/// A convex polygon of 3 to 8 points in the object's local units, either winding. Other point
/// lists are refused with an error in the log and make no shape.
class PolygonCollider : public Collider {
public:
    std::vector<Vec2> points{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    ENGINE_FIELDS(PolygonCollider, points)

    /// Replaces the points at run time.
    void SetPoints(std::vector<Vec2> value);
    /// Why `points` cannot make a shape, or an empty string when they can.
    static std::string Check(const std::vector<Vec2>& points);

    std::string FieldFault() const override;

protected:
    void BuildShapes(ShapeSink& sink) override;
};

}  // namespace engine
