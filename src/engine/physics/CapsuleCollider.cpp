/*
 * Passes offset, full size and orientation to the sink as one capsule, and rebuilds it on SetSize.
 */
#include "engine/physics/CapsuleCollider.h"

namespace engine {

void CapsuleCollider::SetSize(Vec2 value) {
    size = value;
    Rebuild();
}

void CapsuleCollider::BuildShapes(ShapeSink& sink) {
    sink.AddCapsule(offset, size, direction == CapsuleDirection::Vertical);
}

}  // namespace engine
