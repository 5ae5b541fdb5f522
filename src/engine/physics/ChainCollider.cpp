/*
 * Gives the sink a closed loop through the points, or logs an error and makes no shape when there
 * are too few.
 */
#include "engine/physics/ChainCollider.h"

#include "engine/platform/Log.h"

namespace engine {

void ChainCollider::SetPoints(std::vector<Vec2> value) {
    points = std::move(value);
    Rebuild();
}

void ChainCollider::BuildShapes(ShapeSink& sink) {
    if (points.size() < 3) {
        Log::Error(Describe() + ": " + std::to_string(points.size()) +
                   " points, a loop needs at least 3; no shape made");
        return;
    }
    // The offset goes into a copy; added to `points` itself, it would pile up with each rebuild.
    std::vector<Vec2> placed(points);
    for (Vec2& p : placed) p += offset;
    sink.AddLoop(placed.data(), static_cast<int>(placed.size()));
}

}  // namespace engine
