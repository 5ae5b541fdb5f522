/*
 * Hands a polyline to the sink as separate segments, after a check that it has at least two
 * distinct points.
 */
#include "engine/physics/EdgeCollider.h"

#include "engine/platform/Log.h"

namespace engine {

void EdgeCollider::SetPoints(std::vector<Vec2> value) {
    points = std::move(value);
    Rebuild();
}

std::string EdgeCollider::FieldFault() const {
    if (std::string fault = detail::PointsFault(points, 2); !fault.empty()) return fault;
    return Collider::FieldFault();
}

void EdgeCollider::BuildShapes(ShapeSink& sink) {
    // Writing the bound as `i + 1 < size` keeps an empty list from wrapping below zero.
    for (size_t i = 0; i + 1 < points.size(); ++i) sink.AddEdge(points[i] + offset, points[i + 1] + offset);
}

}  // namespace engine
