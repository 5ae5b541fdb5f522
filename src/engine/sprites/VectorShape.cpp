/*
 * Draws vector shapes by turning each into an outline in local units, moving its points into the
 * world through a pose, and passing them to the draw list as a fill, a stroke or both. Circles
 * under an even pose skip the outline and go to the list as true circles. Shapes with nothing to
 * paint, a collapsed pose or bounds outside the view are dropped before anything is added. Two
 * per-thread buffers are reused from one shape to the next.
 */
#include "engine/sprites/VectorShape.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Tessellation.h"

namespace engine {

namespace {

// Scratch for outlines: shapes are drawn every frame and must not allocate once warmed up.
thread_local std::vector<Vec2> tLocal;
// tLocal holds the outline and tWorld the same points after the pose; both are overwritten by the
// next shape drawn on this thread.
thread_local std::vector<Vec2> tWorld;

// One length scale for a pose that may stretch unevenly: the square root of the area its axes
// span. Perpendicular axes of length 2 and 8 give 4. A mirrored pose has a negative cross product,
// hence the fabs; parallel or zero axes give 0.
float AreaScale(const Pose2D& pose) {
    return std::sqrt(std::fabs(Vec2::Cross(pose.axisX, pose.axisY)));
}

// Circles stay circles only when the pose does not stretch one axis against the other.
bool KeepsCircles(const Pose2D& pose) {
    const float lx = pose.axisX.Length();
    const float ly = pose.axisY.Length();
    // Relative to the longer axis, so large and small poses are judged alike: lengths 100 and
    // 100.005 pass, 1 and 1.01 do not.
    const float tolerance = 1e-4f * std::max(lx, ly);
    return std::fabs(lx - ly) <= tolerance && std::fabs(Vec2::Dot(pose.axisX, pose.axisY)) <= tolerance * lx;
}

// Segments for part of a circle, rounded up: if a full circle takes 30, a quarter takes 8. Tiny
// radii count as half a pixel, and the result is at least 2 so that an arc keeps a bend.
int Segments(float radiusPixels, float fraction) {
    const int full = tessellate::CircleSegments(std::max(radiusPixels, 0.5f));
    return std::max(2, static_cast<int>(std::ceil(static_cast<float>(full) * fraction)));
}

// Appends a counter-clockwise quarter turn with both ends included, so `segments` + 1 points: 2
// segments from 0 degrees give 0, 45 and 90. `segments` must not be 0, as it divides.
void AddArc(Vec2 centre, float radius, float fromDegrees, int segments, std::vector<Vec2>& out) {
    for (int i = 0; i <= segments; ++i) {
        const float a =
            (fromDegrees + 90.0f * static_cast<float>(i) / static_cast<float>(segments)) * math::kDegToRad;
        out.push_back(centre + Vec2{std::cos(a), std::sin(a)} * radius);
    }
}

// The shape's outline in local units, before `offset` and `rotation`.
void Outline(const ShapeDraw& s, float pixelsPerLocal, std::vector<Vec2>& out) {
    const Vec2 half = s.size * 0.5f;
    switch (s.shape) {
        case ShapeKind::Rect:
            out.insert(out.end(),
                       {{-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}});
            return;
        case ShapeKind::RoundedRect: {
            // The corners may not overlap, so the radius stops at half the shorter side: size 4 by
            // 2 with radius 5 gives r = 1 and corner centres at x = 1 and -1, y = 0.
            const float r = math::Clamp(s.radius, 0.0f, std::min(std::fabs(half.x), std::fabs(half.y)));
            if (r <= 0) {
                // Square corners take the Rect case through a copy; arcs of radius 0 would only
                // pile up equal points.
                ShapeDraw plain = s;
                plain.shape = ShapeKind::Rect;
                Outline(plain, pixelsPerLocal, out);
                return;
            }
            const int n = Segments(r * pixelsPerLocal, 0.25f);
            const Vec2 inner{std::fabs(half.x) - r, std::fabs(half.y) - r};
            // Corners run counter-clockwise from the bottom right; the straight sides appear by
            // themselves between the end of one arc and the start of the next.
            AddArc({inner.x, -inner.y}, r, -90, n, out);
            AddArc({inner.x, inner.y}, r, 0, n, out);
            AddArc({-inner.x, inner.y}, r, 90, n, out);
            AddArc({-inner.x, -inner.y}, r, 180, n, out);
            return;
        }
        case ShapeKind::Circle: {
            // Reached for circles whose pose stretches or skews them; the points become an ellipse
            // once the pose is applied.
            const int n = std::max(8, Segments(s.radius * pixelsPerLocal, 1.0f));
            for (int i = 0; i < n; ++i) {
                const float a = 2.0f * math::kPi * static_cast<float>(i) / static_cast<float>(n);
                out.push_back(Vec2{std::cos(a), std::sin(a)} * s.radius);
            }
            return;
        }
        case ShapeKind::Polygon:
        case ShapeKind::Polyline:
            out.insert(out.end(), s.points.begin(), s.points.end());
            return;
    }
}

// Compares the points' bounding box, grown by `margin`, with the visible area; touching edges
// count as overlap. `points` must not be empty, which the caller's point count check ensures.
bool Overlaps(const std::vector<Vec2>& points, float margin, const Rect& visible) {
    Vec2 lo = points.front(), hi = points.front();
    for (Vec2 p : points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return hi.x + margin >= visible.x && lo.x - margin <= visible.x + visible.width &&
           hi.y + margin >= visible.y && lo.y - margin <= visible.y + visible.height;
}

}  // namespace

// `points` is a span into `shape`, so the result must not outlive it or a change to its vector.
ShapeDraw ShapeDraw::Of(const VectorShape& shape) {
    ShapeDraw s;
    s.shape = shape.shape;
    s.offset = shape.offset;
    s.size = shape.size;
    s.radius = shape.radius;
    s.points = shape.points;
    s.rotation = shape.rotation;
    s.lineWidth = shape.lineWidth;
    s.fillColor = shape.fillColor;
    s.lineColor = shape.lineColor;
    return s;
}

// The result applies `inner` first and `outer` second. Depth comes from `outer` alone; the inner z
// is dropped.
Pose2D ComposePose(const Pose2D& outer, const Pose2D& inner) {
    Pose2D p;
    p.origin = outer.Apply(inner.origin);
    p.axisX = outer.ApplyDirection(inner.axisX);
    p.axisY = outer.ApplyDirection(inner.axisY);
    p.rotation = outer.rotation + inner.rotation;
    p.z = outer.z;
    return p;
}

void DrawVectorShape(DrawList& list, DrawKey key, const ShapeDraw& shapeDraw, const Pose2D& pose,
                     const View& view) {
    const bool fill = shapeDraw.fillColor.a > 0 && shapeDraw.shape != ShapeKind::Polyline;
    const bool line = shapeDraw.lineWidth > 0 && shapeDraw.lineColor.a > 0;
    if (!fill && !line) return;
    const float scale = AreaScale(pose);
    if (scale <= 0) return;
    // The line gets one width all round even under an uneven pose: with axes 2 and 8, a local
    // width of 0.1 becomes 0.4.
    const float width = shapeDraw.lineWidth * scale;

    if (shapeDraw.shape == ShapeKind::Circle && KeepsCircles(pose)) {
        // The shape's rotation is left out here because turning a circle about its own centre
        // changes nothing.
        const Vec2 centre = pose.Apply(shapeDraw.offset);
        const float r = shapeDraw.radius * scale;
        const Rect visible = view.VisibleWorld();
        const float reach = r + width;
        if (centre.x + reach < visible.x || centre.x - reach > visible.x + visible.width ||
            centre.y + reach < visible.y || centre.y - reach > visible.y + visible.height)
            return;
        if (fill) list.FillCircle(key, centre, r, shapeDraw.fillColor);
        if (line) list.CircleOutline(key, centre, r, width, shapeDraw.lineColor);
        return;
    }

    tLocal.clear();
    // The scale turns a local radius into pixels, so curves get more segments as they grow on
    // screen.
    Outline(shapeDraw, view.PixelsPerUnit() * scale, tLocal);
    const size_t needed = shapeDraw.shape == ShapeKind::Polyline ? 2 : 3;
    if (tLocal.size() < needed) return;
    tWorld.clear();
    // The shape turns about its own origin first, then moves by `offset`, then goes through the
    // pose; another order would swing it round the carrier's origin.
    for (Vec2 p : tLocal)
        tWorld.push_back(pose.Apply(shapeDraw.offset + math::Rotate(p, shapeDraw.rotation)));
    if (!Overlaps(tWorld, width, view.VisibleWorld())) return;

    if (fill) list.FillPolygon(key, tWorld, shapeDraw.fillColor);
    if (line) {
        Stroke stroke;
        stroke.width = width;
        stroke.join = LineJoin::Round;
        stroke.cap = LineCap::Round;
        stroke.closed = shapeDraw.shape != ShapeKind::Polyline;
        list.Polyline(key, tWorld, stroke, shapeDraw.lineColor);
    }
}

}  // namespace engine
