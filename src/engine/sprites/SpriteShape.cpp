/*
 * Draws a spline as a stroked polyline: each pair of neighbouring points forms a cubic Bezier
 * segment, which is sampled in local space, moved to the world by the object's pose and joined
 * into a single path. The path is rebuilt on every draw, so edits to the points show without
 * further calls.
 */
#include "engine/sprites/SpriteShape.h"

#include "engine/core/Transform.h"
#include "engine/render/DrawList.h"
#include "engine/render/Stroke.h"

namespace engine {

Vec2 CubicBezier(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float t) {
    t = math::Clamp01(t);
    float u = 1 - t;
    return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
}

// `segment` runs from 0 to the point count minus 2 and is not checked here. Tangents are offsets
// from their point, hence the additions.
Vec2 Spline::SegmentPoint(int segment, float t) const {
    const SplinePoint& a = points[static_cast<size_t>(segment)];
    const SplinePoint& b = points[static_cast<size_t>(segment) + 1];
    return CubicBezier(a.position, a.position + a.rightTangent, b.position + b.leftTangent, b.position, t);
}

void SpriteShape::OnEnable() {
    link_.Connect();
}

void SpriteShape::OnDisable() {
    link_.Disconnect();
}

void SpriteShape::OnLateFrame() {
    link_.Connect();
}

void SpriteShape::Draw(DrawList& list, const View&) {
    if (lineWidth <= 0 || spline.points.size() < 2) return;
    // Sixteen chords a segment reads as a curve at course zoom.
    constexpr int kSteps = 16;
    const Pose2D pose = transform().WorldPose();
    std::vector<Vec2> path;
    // Later segments start at step 1, because their step 0 is the previous segment's end point.
    // Three spline points make two segments and 17 + 16 = 33 path points.
    for (int k = 0; k + 1 < spline.GetPointCount(); ++k)
        for (int i = k == 0 ? 0 : 1; i <= kSteps; ++i)
            path.push_back(pose.Apply(spline.SegmentPoint(k, static_cast<float>(i) / kSteps)));
    Stroke stroke;
    // The pose moves the points only; the width is handed over as it is, without the object's
    // scale.
    stroke.width = lineWidth;
    stroke.join = LineJoin::Round;
    list.Polyline(DrawKey::World(sortingLayer, sortingOrder), path, stroke, color);
}

}  // namespace engine
