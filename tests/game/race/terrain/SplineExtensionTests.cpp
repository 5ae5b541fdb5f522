/*
 * Checks distance measurement and lookup along Bezier splines, then the angle helpers. A polyline
 * with exact lengths pins down the sums and the clamping; a symmetric arc covers real curvature,
 * where lengths are only approximated by sampling.
 */
#include <gtest/gtest.h>

#include "race/terrain/SplineExtension.h"
#include "race/terrain/VectorExtensions.h"

namespace korvex::test {
namespace {

using engine::Vec2;

engine::Spline Straight() {
    engine::Spline spline;
    // Zero tangents make both segments straight, with lengths 5 (a 3-4-5 triangle) and 6.
    spline.points = {{{0, 0}, {}, {}}, {{3, 4}, {}, {}}, {{3, 10}, {}, {}}};
    return spline;
}

TEST(SplineExtension, StraightSegmentsMeasureTheirLength) {
    engine::Spline spline = Straight();
    EXPECT_NEAR(SplineExtension::GetSplineSegmentDistance(spline, 0, 100), 5, 1e-4f);
    EXPECT_NEAR(SplineExtension::GetSplineSegmentDistance(spline, 1, 100), 6, 1e-4f);
    EXPECT_NEAR(SplineExtension::GetSplineTotalDistance(spline), 11, 1e-4f);
    EXPECT_NEAR(SplineExtension::GetSplineDistanceUpToSegment(spline, 1), 5, 1e-4f);
    // Index 2 is the last point, which starts no segment, so its length is 0.
    EXPECT_EQ(SplineExtension::GetSplineSegmentDistance(spline, 2, 100), 0);
    EXPECT_EQ(SplineExtension::GetSplineTotalDistance(engine::Spline{}), 0);
}

TEST(SplineExtension, PointsAlongTheSplineClampToItsEnds) {
    engine::Spline spline = Straight();
    struct Case {
        float distance;
        // Distance 8 uses up the first segment's 5 and goes 3 into the second: (3, 4 + 3).
        Vec2 expected;
    } cases[] = {{0, {0, 0}}, {-3, {0, 0}}, {2.5f, {1.5f, 2}}, {8, {3, 7}}, {11, {3, 10}}, {50, {3, 10}}};
    for (const Case& c : cases) {
        Vec2 p = SplineExtension::GetPointAtSpline(spline, c.distance);
        EXPECT_NEAR(p.x, c.expected.x, 1e-3f) << c.distance;
        EXPECT_NEAR(p.y, c.expected.y, 1e-3f) << c.distance;
    }
}

TEST(SplineExtension, CurvedSegmentIsLongerThanItsChordAndEndsAtItsPoints) {
    engine::Spline arc;
    // Tangents are relative to their point, so the control points are (0, 2) and (4, 2).
    arc.points = {{{0, 0}, {}, {0, 2}}, {{4, 0}, {0, 2}, {}}};
    float length = SplineExtension::GetSplineTotalDistance(arc);
    EXPECT_GT(length, 4.5f);
    // The control polygon, 2 + 4 + 2 = 8, bounds the curve's length from above.
    EXPECT_LT(length, 4 + 2 + 2);
    Vec2 top = SplineExtension::CubicBezier({0, 0}, {0, 2}, {4, 2}, {4, 0}, 0.5f);
    EXPECT_FLOAT_EQ(top.x, 2);
    EXPECT_FLOAT_EQ(top.y, 1.5f);
    // By symmetry, half the length falls at t = 0.5, the top computed above.
    Vec2 mid = SplineExtension::GetPointAtSpline(arc, length / 2);
    EXPECT_NEAR(mid.x, 2, 0.02f);
    EXPECT_NEAR(mid.y, 1.5f, 0.02f);
    // Looked up with fewer steps than it was measured with, the full length is still the end.
    Vec2 end = SplineExtension::GetPointAtSpline(arc, length);
    EXPECT_NEAR(end.x, 4, 1e-3f);
    EXPECT_NEAR(end.y, 0, 1e-3f);
}

TEST(VectorExtensions, AnglesAndTurnsAreDegreesCounterClockwise) {
    EXPECT_FLOAT_EQ(VectorExtensions::DeltaToAngle({0, 2}), 90);
    // The angle runs from the first point to the second, along (-1, -1); swapped arguments would
    // give 45.
    EXPECT_FLOAT_EQ(VectorExtensions::AngleBetweenPoints({1, 1}, {0, 0}), -135);
    Vec2 v = VectorExtensions::AngularToCartesian(180, 2);
    EXPECT_NEAR(v.x, -2, 1e-5f);
    EXPECT_NEAR(v.y, 0, 1e-5f);
    Vec2 r = VectorExtensions::Rotate({1, 0}, 90);
    EXPECT_NEAR(r.x, 0, 1e-5f);
    EXPECT_NEAR(r.y, 1, 1e-5f);
}

}  // namespace
}  // namespace korvex::test
