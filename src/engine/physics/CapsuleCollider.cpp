/*
 * Checks a capsule's size and passes it to the sink with its offset and direction.
 */
#include "engine/physics/CapsuleCollider.h"

namespace engine {

void CapsuleCollider::SetSize(Vec2 value) {
    size = value;
    Rebuild();
}

std::string CapsuleCollider::FieldFault() const {
    // Negated so that NaN, which fails any comparison, is reported as well.
    if (!(size.x > 0 && size.y > 0))
        return detail::FieldFaultText("size", size, "must be above 0 on both axes");
    if (!detail::WithinBound(size)) return detail::FieldFaultText("size", size, detail::kBeyondBound);
    return Collider::FieldFault();
}

void CapsuleCollider::BuildShapes(ShapeSink& sink) {
    sink.AddCapsule(offset, size, direction == CapsuleDirection::Vertical);
}

}  // namespace engine
