#pragma once

#include "engine/core/Math.h"
#include "engine/sprites/SpriteShape.h"

namespace korvex::SplineExtension {

/// Chord samples per segment when measuring.
inline constexpr int kPrecision = 100;
/// Steps of t when looking up a point inside a segment.
inline constexpr int kLookupSteps = 50;

/// Length of segment `segment` (points segment..segment+1) as the sum of `precision` chords.
float GetSplineSegmentDistance(const engine::Spline& spline, int segment, int precision = kPrecision);
float GetSplineTotalDistance(const engine::Spline& spline);
/// Length of the segments before `segment`.
float GetSplineDistanceUpToSegment(const engine::Spline& spline, int segment);
/// The point `distance` along the spline, clamped to its ends.
engine::Vec2 GetPointAtSpline(const engine::Spline& spline, float distance);
engine::Vec2 CubicBezier(engine::Vec2 p0, engine::Vec2 p1, engine::Vec2 p2, engine::Vec2 p3, float t);
/// The point `distance` along one Bézier measured with `precision` chords; its end when the
/// distance is longer than the curve.
engine::Vec2 GetPointAtBezier(int precision, engine::Vec2 p0, engine::Vec2 p1, engine::Vec2 p2,
                              engine::Vec2 p3, float distance);

}  // namespace korvex::SplineExtension
