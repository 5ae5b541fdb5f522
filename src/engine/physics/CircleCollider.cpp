/*
 * Gives the sink one circle centred on the offset, and rebuilds it on SetRadius.
 */
#include "engine/physics/CircleCollider.h"

namespace engine {

void CircleCollider::SetRadius(float value) {
    radius = value;
    Rebuild();
}

void CircleCollider::BuildShapes(ShapeSink& sink) {
    sink.AddCircle(offset, radius);
}

}  // namespace engine
