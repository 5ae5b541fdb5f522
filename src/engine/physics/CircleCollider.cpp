/*
 * Checks a circle's radius and passes it to the sink with the offset.
 */
#include "engine/physics/CircleCollider.h"

namespace engine {

void CircleCollider::SetRadius(float value) {
    radius = value;
    Rebuild();
}

std::string CircleCollider::FieldFault() const {
    // NaN fails both comparisons and is reported too.
    if (!(radius > 0 && radius <= kMaxCoordinate))
        return "field \"radius\": " + std::to_string(radius) + " must be above 0 and within 1e6";
    return Collider::FieldFault();
}

void CircleCollider::BuildShapes(ShapeSink& sink) {
    sink.AddCircle(offset, radius);
}

}  // namespace engine
