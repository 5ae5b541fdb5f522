/*
 * Checks the vector types and the scalar and angle helpers against values worked out by hand.
 * Angles are in degrees, and results that may pick up rounding are compared within a tolerance.
 */
#include "engine/core/Math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using engine::Vec2;
using engine::Vec3;
namespace math = engine::math;

constexpr float kEps = 1e-4f;

void ExpectNear(Vec2 actual, Vec2 expected, float eps = kEps) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
}

TEST(CoreMathTest, VectorArithmetic) {
    Vec2 a{3, 4};
    EXPECT_FLOAT_EQ(a.Length(), 5);
    EXPECT_FLOAT_EQ(a.LengthSquared(), 25);
    ExpectNear(a.Normalized(), {0.6f, 0.8f});
    // A zero vector has no direction, and normalising it gives zero rather than a division by
    // zero.
    EXPECT_EQ(Vec2{}.Normalized(), Vec2{});
    EXPECT_EQ(a + Vec2(1, 1), Vec2(4, 5));
    EXPECT_EQ(2.0f * a, a * 2.0f);
    EXPECT_FLOAT_EQ(Vec2::Dot({1, 2}, {3, 4}), 11);
    EXPECT_FLOAT_EQ(Vec2::Cross({1, 0}, {0, 1}), 1);
    EXPECT_FLOAT_EQ(Vec2::Distance({1, 1}, {4, 5}), 5);
    EXPECT_EQ(Vec3(Vec2(1, 2), 3).xy(), Vec2(1, 2));
}

struct AngleCase {
    float from;
    float to;
    float delta;
};

TEST(CoreMathTest, DeltaAngleIsTheShortestWayRound) {
    // The delta is to minus from, brought into the range above -180 up to and including 180. So 0
    // to 270 gives -90, and a half turn reads +180 both from 0 to 180 and from 180 to 0.
    const AngleCase cases[] = {
        {0, 90, 90},   {0, 270, -90},  {350, 10, 20}, {10, 350, -20}, {0, 180, 180},
        {180, 0, 180}, {-720, 30, 30}, {45, 45, 0},   {0, -180, 180}, {0, 540, 180},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(math::DeltaAngle(c.from, c.to), c.delta, kEps) << c.from << "->" << c.to;
}

TEST(CoreMathTest, Repeat360StaysInRange) {
    // Tiny negative inputs are the hard ones: -1e-7f + 360 rounds to exactly 360 in float, which
    // the range excludes.
    const float inputs[] = {0, 360, -360, 720.5f, -0.5f, -1e-6f, -1e-7f, 359.9f, -359.9f, 1e6f};
    for (float v : inputs) {
        float r = math::Repeat360(v);
        EXPECT_GE(r, 0) << v;
        EXPECT_LT(r, 360) << v;
        // Measures the distance to the nearest whole turn, so it does not matter how many turns
        // were taken off.
        EXPECT_NEAR(std::remainder(r - v, 360.0f), 0, 1e-2f) << v;
    }
}

TEST(CoreMathTest, MoveTowards) {
    EXPECT_FLOAT_EQ(math::MoveTowards(0, 10, 3), 3);
    EXPECT_FLOAT_EQ(math::MoveTowards(0, -10, 3), -3);
    EXPECT_FLOAT_EQ(math::MoveTowards(0, 2, 3), 2);
    // Across the wrap the short way: 350 toward 10 goes up through 360.
    EXPECT_NEAR(math::Repeat360(math::MoveTowardsAngle(350, 10, 5)), 355, kEps);
    EXPECT_NEAR(math::Repeat360(math::MoveTowardsAngle(350, 10, 30)), 10, kEps);
    // The short way from 10 to 350 is -20, so a step of 5 goes down to 5.
    EXPECT_NEAR(math::MoveTowardsAngle(10, 350, 5), 5, kEps);
}

TEST(CoreMathTest, RotationAndDirection) {
    ExpectNear(math::Rotate({1, 0}, 90), {0, 1});
    ExpectNear(math::Rotate({1, 0}, -90), {0, -1});
    ExpectNear(math::Rotate({2, 1}, 180), {-2, -1});
    ExpectNear(math::Direction(45), {std::sqrt(0.5f), std::sqrt(0.5f)});
    EXPECT_NEAR(math::Angle({0, 1}), 90, kEps);
    EXPECT_NEAR(math::Angle({-1, 0}), 180, kEps);
    EXPECT_NEAR(math::Angle(math::Direction(-30)), -30, kEps);
}

TEST(CoreMathTest, ClampLerpSign) {
    EXPECT_FLOAT_EQ(math::Clamp(5.0f, 0.0f, 1.0f), 1);
    EXPECT_EQ(math::Clamp(-5, 0, 3), 0);
    EXPECT_FLOAT_EQ(math::Lerp(0, 10, 0.25f), 2.5f);
    // Lerp holds the factor at 1, while LerpUnclamped carries on to 20.
    EXPECT_FLOAT_EQ(math::Lerp(0, 10, 2), 10);
    EXPECT_FLOAT_EQ(math::LerpUnclamped(0, 10, 2), 20);
    // Zero counts as positive, so Sign gives no 0 here.
    EXPECT_FLOAT_EQ(math::Sign(0), 1);
    EXPECT_FLOAT_EQ(math::Sign(-0.1f), -1);
}

}  // namespace
