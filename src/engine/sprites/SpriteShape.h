#pragma once

#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Drawer.h"
#include "engine/sprites/DrawerLink.h"

namespace engine {

/// A control point of a spline; tangents are relative to the point.
struct SplinePoint {
    Vec2 position;
    Vec2 leftTangent;
    Vec2 rightTangent;
    ENGINE_FIELDS(SplinePoint, position, leftTangent, rightTangent)
};

/// Points joined by cubic Bézier segments: segment k runs from point k (leaving along its right
/// tangent) to point k+1 (arriving along its left tangent). Zero tangents make straight segments.
struct Spline {
    std::vector<SplinePoint> points;
    bool isOpenEnded = true;
    ENGINE_FIELDS(Spline, points, isOpenEnded)

    int GetPointCount() const { return static_cast<int>(points.size()); }
    Vec2 GetPosition(int index) const { return points[static_cast<size_t>(index)].position; }
    /// The point at t (clamped to 0..1) of segment `segment`; needs points segment and segment+1.
    Vec2 SegmentPoint(int segment, float t) const;
};

/// (1-t)^3 p0 + 3(1-t)^2 t p1 + 3(1-t) t^2 p2 + t^3 p3, with t clamped to 0..1.
Vec2 CubicBezier(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float t);

/// A shape drawn along a spline in its object's local units: paths, rails, open ground edges.
class SpriteShape : public Component, public Drawer {
public:
    Spline spline;
    /// Width of the drawn line; 0 draws nothing.
    float lineWidth = 0.2f;
    Color color{0.3f, 0.3f, 0.3f, 1};
    int sortingLayer = 0;
    int sortingOrder = 0;
    ENGINE_FIELDS(SpriteShape, spline, lineWidth, color, sortingLayer, sortingOrder)

    void Draw(DrawList& list, const View& view) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnLateFrame() override;

private:
    DrawerLink link_{*this};
};

}  // namespace engine
