/*
 * Checks the random generator in two ways: exact sequences for given seeds, and the bounds and
 * spread of large samples for each kind of draw. The generators are seeded with constants, so a
 * statistical check gives the same outcome on each run and does not fail by chance now and then.
 * The last test works on the shared default source and puts it back in place before it ends.
 */
#include "engine/core/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <set>
#include <vector>

namespace {

using engine::Random;
using engine::Vec2;

// Large enough for the 0.01 tolerances: the mean of this many uniform values in 0..1 has a
// standard error of about 0.0009.
constexpr int kDraws = 100000;

// Draws from the caller's generator by reference, so a second call continues where the first
// stopped.
std::vector<std::uint32_t> Sequence(Random& random, int count) {
    std::vector<std::uint32_t> values;
    for (int i = 0; i < count; ++i) values.push_back(random.Next32());
    return values;
}

TEST(RandomTest, SameSeedGivesTheSameSequence) {
    Random a(1234);
    Random b(1234);
    EXPECT_EQ(Sequence(a, 1000), Sequence(b, 1000));
}

TEST(RandomTest, DifferentSeedsGiveDifferentSequences) {
    Random a(1);
    Random b(2);
    EXPECT_NE(Sequence(a, 16), Sequence(b, 16));
}

TEST(RandomTest, SeedRestartsTheSequence) {
    Random random(99);
    std::vector<std::uint32_t> first = Sequence(random, 100);
    random.Seed(99);
    EXPECT_EQ(Sequence(random, 100), first);
}

// Pinned outputs: recorded replays and seeded content depend on these never changing, on any
// platform or compiler. If this fails, the generator or its mapping changed.
TEST(RandomTest, SequenceIsPinned) {
    Random random(42);
    EXPECT_EQ(Sequence(random, 4),
              (std::vector<std::uint32_t>{1776835114u, 4165204688u, 17111135u, 2317295270u}));
    // Seeding again before each draw makes it map the first output: 1776835114 / 2^32 is about
    // 0.4137, which becomes 413 in the range 0 to 1000.
    random.Seed(42);
    EXPECT_EQ(random.Value(), 0.413701683f);
    random.Seed(42);
    EXPECT_EQ(random.Range(0, 1000), 413);
}

TEST(RandomTest, ValueStaysInZeroToOneAndSpreads) {
    Random random(7);
    double sum = 0;
    int low = 0;
    for (int i = 0; i < kDraws; ++i) {
        float v = random.Value();
        // ASSERT ends the test at the first bad draw instead of reporting up to 100000 of them.
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        sum += v;
        if (v < 0.25f) ++low;
    }
    EXPECT_NEAR(sum / kDraws, 0.5, 0.01);
    EXPECT_NEAR(double(low) / kDraws, 0.25, 0.01);
}

TEST(RandomTest, FloatRangeStaysInsideItsBounds) {
    struct Row {
        float min, max;
    };
    // Bounds may come in reverse order, as in {5, -5}. For {3, 3} the tolerance further down is 0,
    // so each draw has to be exactly 3.
    const Row rows[] = {{0.f, 1.f}, {-5.f, 5.f}, {0.17f, 0.37f}, {5.f, -5.f}, {3.f, 3.f}, {-1e30f, 1e30f}};
    Random random(11);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.min) + ".." + std::to_string(row.max));
        float lo = std::min(row.min, row.max);
        float hi = std::max(row.min, row.max);
        double sum = 0;
        for (int i = 0; i < kDraws; ++i) {
            float v = random.Range(row.min, row.max);
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
            sum += v;
        }
        EXPECT_NEAR(sum / kDraws, (double(lo) + hi) / 2, (double(hi) - lo) * 0.01);
    }
}

TEST(RandomTest, IntRangeExcludesMaxAndHitsEveryValue) {
    Random random(5);
    std::vector<int> counts(7, 0);
    for (int i = 0; i < kDraws; ++i) {
        int v = random.Range(-3, 4);
        ASSERT_GE(v, -3);
        ASSERT_LT(v, 4);
        // Shifts the values -3..3 onto the indices 0..6.
        ++counts[v + 3];
    }
    for (int count : counts) EXPECT_NEAR(double(count) / kDraws, 1.0 / 7, 0.01);
}

TEST(RandomTest, IntRangeWithMaxNotAboveMinReturnsMin) {
    Random random(5);
    EXPECT_EQ(random.Range(3, 3), 3);
    EXPECT_EQ(random.Range(3, 2), 3);
    EXPECT_EQ(random.Range(INT_MAX, INT_MIN), INT_MAX);
    EXPECT_EQ(random.Range(0, 1), 0);
}

TEST(RandomTest, IntRangeCoversTheWholeIntSpan) {
    Random random(8);
    bool negative = false;
    bool positive = false;
    for (int i = 0; i < 1000; ++i) {
        // The width of this range is 4294967295, which does not fit in an int, so a span computed
        // in signed int would overflow.
        int v = random.Range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
        negative |= v < 0;
        positive |= v > 0;
    }
    EXPECT_TRUE(negative);
    EXPECT_TRUE(positive);
}

TEST(RandomTest, InsideUnitCircleIsInsideAndUniform) {
    Random random(3);
    Vec2 sum;
    int inner = 0;
    for (int i = 0; i < kDraws; ++i) {
        Vec2 p = random.InsideUnitCircle();
        ASSERT_LE(p.LengthSquared(), 1.0f);
        sum += p;
        // A disc of radius 0.5 holds a quarter of the area.
        if (p.LengthSquared() < 0.25f) ++inner;
    }
    EXPECT_NEAR(sum.x / kDraws, 0.0, 0.01);
    EXPECT_NEAR(sum.y / kDraws, 0.0, 0.01);
    // Catches a radius drawn evenly from 0 to 1, which would crowd the centre and put half of the
    // points in the inner disc.
    EXPECT_NEAR(double(inner) / kDraws, 0.25, 0.01);
}

TEST(RandomTest, DefaultSourceCanBeReseededAndReplaced) {
    engine::Rng().Seed(77);
    std::uint32_t fromDefault = engine::Rng().Next32();
    Random expected(77);
    EXPECT_EQ(fromDefault, expected.Next32());

    Random injected(5);
    engine::SetRng(&injected);
    EXPECT_EQ(&engine::Rng(), &injected);
    // The installed source is a local variable, so it must be taken out again before the test
    // returns.
    engine::SetRng(nullptr);
    EXPECT_NE(&engine::Rng(), &injected);
}

}  // namespace
