/*
 * Turns size, angle and offset into a four-cornered polygon, and rejects sizes that cannot make
 * one.
 */
#include "engine/physics/BoxCollider.h"

#include <cmath>

namespace engine {

void BoxCollider::SetSize(Vec2 value) {
    size = value;
    Rebuild();
}

std::string BoxCollider::FieldFault() const {
    // The negated test also catches NaN.
    if (!(size.x > 0 && size.y > 0))
        return detail::FieldFaultText("size", size, "must be above 0 on both axes");
    if (!detail::WithinBound(size)) return detail::FieldFaultText("size", size, detail::kBeyondBound);
    return Collider::FieldFault();
}

void BoxCollider::BuildShapes(ShapeSink& sink) {
    Vec2 h(std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f);
    Vec2 corners[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
    // Turning before shifting keeps the box's centre at offset, whatever the angle.
    for (Vec2& c : corners) c = math::Rotate(c, angle) + offset;
    sink.AddPolygon(corners, 4);
}

}  // namespace engine
