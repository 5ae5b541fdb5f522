/*
 * Builds an open line from separate two-point segments and remakes it when SetPoints replaces the
 * points.
 */
#include "engine/physics/EdgeCollider.h"

#include "engine/platform/Log.h"

namespace engine {

void EdgeCollider::SetPoints(std::vector<Vec2> value) {
    points = std::move(value);
    Rebuild();
}

void EdgeCollider::BuildShapes(ShapeSink& sink) {
    if (points.size() < 2) {
        Log::Error(Describe() + ": " + std::to_string(points.size()) +
                   " points, an edge needs at least 2; no shape made");
        return;
    }
    // Three points give two segments, 0 to 1 and 1 to 2; nothing joins the ends.
    for (size_t i = 0; i + 1 < points.size(); ++i) sink.AddEdge(points[i] + offset, points[i + 1] + offset);
}

}  // namespace engine
