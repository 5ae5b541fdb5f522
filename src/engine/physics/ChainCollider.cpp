/*
 * Checks a closed outline's points and passes them to the sink, shifted by the offset.
 */
#include "engine/physics/ChainCollider.h"

#include "engine/platform/Log.h"

namespace engine {

void ChainCollider::SetPoints(std::vector<Vec2> value) {
    points = std::move(value);
    Rebuild();
}

std::string ChainCollider::FieldFault() const {
    if (std::string fault = detail::PointsFault(points, 3); !fault.empty()) return fault;
    return Collider::FieldFault();
}

void ChainCollider::BuildShapes(ShapeSink& sink) {
    // Works on a copy, so repeated rebuilds do not add the offset twice.
    std::vector<Vec2> placed(points);
    for (Vec2& p : placed) p += offset;
    sink.AddLoop(placed.data(), static_cast<int>(placed.size()));
}

}  // namespace engine
