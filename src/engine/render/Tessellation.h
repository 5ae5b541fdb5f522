#pragma once

#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Rect.h"
#include "engine/render/Stroke.h"

namespace engine {

/// Triangles over 2D points, built by the tessellate:: functions. They append, so several shapes
/// (a whole particle system) can share one mesh and one draw call.
struct Mesh {
    std::vector<Vec2> positions;
    /// Three per triangle, into positions.
    std::vector<int> indices;
    /// Per position: the input point it was made for (polylines, polygons) or 0. Lets a trail give
    /// each of its points its own colour after stroking.
    std::vector<int> sources;

    void Clear();
    /// Summed area of the triangles, counting overlaps twice.
    float Area() const;
};

/// Shapes turned into triangles. Units are whatever the points are in; the segment counts assume
/// pixels, which is how the renderer calls them.
namespace tessellate {

/// Segments for a circle of `radius` pixels that keep the chord within a quarter pixel of the arc.
int CircleSegments(float radius);

/// A simple polygon (convex or concave, either winding) by ear clipping. Returns false when it
/// is degenerate or self-intersecting; whatever could be covered is still appended.
bool Polygon(std::span<const Vec2> points, Mesh& out);

/// A thick line through `points`. `widths`, when it has one entry per point, overrides
/// stroke.width point by point (tapering trails). Consecutive duplicate points are ignored.
void Polyline(std::span<const Vec2> points, const Stroke& stroke, Mesh& out,
              std::span<const float> widths = {});

/// A filled circle.
void Disc(Vec2 centre, float radius, Mesh& out);

/// A circle outline of `width` centred on `radius`.
void Ring(Vec2 centre, float radius, float width, Mesh& out);

/// A filled rectangle whose corners are rounded by `radius` (clamped to half the short side).
void RoundedRect(const Rect& rect, float radius, Mesh& out);

}  // namespace tessellate
}  // namespace engine
