/*
 * Measures a spline by arc length and finds the point at a given distance along it. Each pair of
 * neighbouring points forms one cubic Bézier, whose length is approximated by summing straight
 * chords. A lookup walks the segments until the distance falls inside one, then walks that curve
 * in coarser steps and interpolates within a chord. Nothing is cached, so lengths are measured
 * afresh on each call.
 */
#include "race/terrain/SplineExtension.h"

#include <algorithm>

namespace korvex::SplineExtension {

namespace {

struct Segment {
    engine::Vec2 p0, p1, p2, p3;
};

Segment ControlPoints(const engine::Spline& spline, int k) {
    const auto& a = spline.points[static_cast<size_t>(k)];
    const auto& b = spline.points[static_cast<size_t>(k) + 1];
    // Tangents are offsets from their own point, so adding them gives the two inner control
    // points.
    return {a.position, a.position + a.rightTangent, b.position + b.leftTangent, b.position};
}

int SegmentCount(const engine::Spline& spline) {
    return std::max(0, spline.GetPointCount() - 1);
}

}  // namespace

engine::Vec2 CubicBezier(engine::Vec2 p0, engine::Vec2 p1, engine::Vec2 p2, engine::Vec2 p3, float t) {
    return engine::CubicBezier(p0, p1, p2, p3, t);
}

float GetSplineSegmentDistance(const engine::Spline& spline, int segment, int precision) {
    if (segment < 0 || segment >= SegmentCount(spline) || precision <= 0) return 0;
    Segment s = ControlPoints(spline, segment);
    float length = 0;
    engine::Vec2 previous = s.p0;
    for (int i = 1; i <= precision; ++i) {
        // The qualifier keeps argument-dependent lookup from also finding engine::CubicBezier,
        // which would make the call ambiguous.
        engine::Vec2 p =
            SplineExtension::CubicBezier(s.p0, s.p1, s.p2, s.p3, static_cast<float>(i) / precision);
        length += engine::Vec2::Distance(previous, p);
        previous = p;
    }
    return length;
}

float GetSplineDistanceUpToSegment(const engine::Spline& spline, int segment) {
    float sum = 0;
    // A segment past the end sums the whole spline; zero or less gives 0.
    for (int k = 0; k < std::min(segment, SegmentCount(spline)); ++k)
        sum += GetSplineSegmentDistance(spline, k);
    return sum;
}

float GetSplineTotalDistance(const engine::Spline& spline) {
    return GetSplineDistanceUpToSegment(spline, SegmentCount(spline));
}

engine::Vec2 GetPointAtBezier(int precision, engine::Vec2 p0, engine::Vec2 p1, engine::Vec2 p2,
                              engine::Vec2 p3, float distance) {
    if (precision <= 0 || distance <= 0) return p0;
    float walked = 0;
    engine::Vec2 previous = p0;
    for (int i = 1; i <= precision; ++i) {
        engine::Vec2 p = SplineExtension::CubicBezier(p0, p1, p2, p3, static_cast<float>(i) / precision);
        float chord = engine::Vec2::Distance(previous, p);
        // Walked 2, chord 0.5 and distance 2.2 give 0.2 / 0.5, 40 percent along this chord. A zero
        // chord is skipped, as it would divide by zero.
        if (walked + chord >= distance && chord > 0)
            return previous + (p - previous) * ((distance - walked) / chord);
        walked += chord;
        previous = p;
    }
    // A coarser walk falls a little short of the measured length: the end, not the start.
    return p3;
}

engine::Vec2 GetPointAtSpline(const engine::Spline& spline, float distance) {
    if (spline.points.empty()) return {};
    if (distance <= 0 || SegmentCount(spline) == 0) return spline.GetPosition(0);
    distance = std::min(distance, GetSplineTotalDistance(spline));
    float before = 0;
    for (int k = 0; k < SegmentCount(spline); ++k) {
        float length = GetSplineSegmentDistance(spline, k);
        // For lengths 4 and 6, distance 7 passes the first segment and looks up 3 in the second.
        // The last segment takes whatever is left, so rounding can't carry the lookup past it.
        if (distance <= before + length || k + 1 == SegmentCount(spline)) {
            Segment s = ControlPoints(spline, k);
            return GetPointAtBezier(kLookupSteps, s.p0, s.p1, s.p2, s.p3, distance - before);
        }
        before += length;
    }
    return spline.GetPosition(spline.GetPointCount() - 1);
}

}  // namespace korvex::SplineExtension
