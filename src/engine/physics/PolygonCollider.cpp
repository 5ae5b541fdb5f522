/*
 * Checks that a point list forms a convex outline and hands it, shifted by the collider's offset,
 * to the shape sink. Check does the geometry and returns a message, which FieldFault prefixes with
 * the field name; an empty string means the list is usable.
 */
#include "engine/physics/PolygonCollider.h"

#include <cmath>

#include "engine/platform/Log.h"

namespace engine {

namespace {
constexpr size_t kMaxPoints = 8;
}

// The list is stored unchecked; judging it is left to the rebuild.
void PolygonCollider::SetPoints(std::vector<Vec2> value) {
    points = std::move(value);
    Rebuild();
}

std::string PolygonCollider::Check(const std::vector<Vec2>& pts) {
    size_t n = pts.size();
    if (n < 3) return std::to_string(n) + " points, a polygon needs at least 3";
    if (n > kMaxPoints)
        return std::to_string(n) + " points, at most 8 are supported (split it into several colliders)";
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(pts[i].x) || !std::isfinite(pts[i].y))
            return "point " + std::to_string(i) + " is not a number";
    // Convex: every turn goes the same way (straight runs allowed).
    float sign = 0;
    for (size_t i = 0; i < n; ++i) {
        // The turn at b, between edges a-b and b-c. On the default square, edges (1, 0) and (0, 1)
        // give +1; the reverse winding gives -1 at each corner.
        Vec2 a = pts[i], b = pts[(i + 1) % n], c = pts[(i + 2) % n];
        float turn = Vec2::Cross(b - a, c - b);
        if (std::fabs(turn) < 1e-9f) continue;
        // The first real turn sets the direction the others must share, so either winding passes.
        if (sign == 0) sign = turn;
        if ((turn > 0) != (sign > 0))
            return "not convex (it turns the other way at point " + std::to_string((i + 1) % n) + ")";
    }
    if (sign == 0) return "the points lie on one line";
    // A convex list that winds around twice passes the turn test; its area gives it away.
    float turning = 0;
    // Sums the signed turning angles: a square gives 4 x 90 = 360 degrees, while a five-pointed
    // star gives 5 x 144 = 720 and is refused.
    for (size_t i = 0; i < n; ++i) {
        Vec2 d1 = pts[(i + 1) % n] - pts[i], d2 = pts[(i + 2) % n] - pts[(i + 1) % n];
        turning += std::atan2(Vec2::Cross(d1, d2), Vec2::Dot(d1, d2));
    }
    if (std::fabs(std::fabs(turning) - 2 * math::kPi) > 0.01f)
        return "not convex (the outline crosses itself)";
    return {};
}

std::string PolygonCollider::FieldFault() const {
    if (std::string problem = Check(points); !problem.empty()) return "field \"points\": " + problem;
    if (std::string fault = detail::PointsFault(points, 3); !fault.empty()) return fault;
    return Collider::FieldFault();
}

void PolygonCollider::BuildShapes(ShapeSink& sink) {
    // Requires at most 8 points, the limit Check enforces, as the array has no more slots.
    Vec2 placed[kMaxPoints];
    for (size_t i = 0; i < points.size(); ++i) placed[i] = points[i] + offset;
    sink.AddPolygon(placed, static_cast<int>(points.size()));
}

}  // namespace engine
