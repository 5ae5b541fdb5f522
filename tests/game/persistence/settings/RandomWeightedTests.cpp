/*
 * Pins down the seeded weighted draw of KorvexSettings, from the hash of the seed string to the
 * list entry it picks. The table tests fix hashes and edge cases, with Pick turning an empty
 * result into -1. The later tests feed in decimal seeds such as "0" to "999" and compare the picks
 * with a threshold walk written out here, with the shares the weights promise, and with lists
 * longer or shorter than their weights. The last test ties the overload that takes a generator to
 * the seeded one by running two equal generators in step.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "persistence/settings/KorvexSettings.h"

namespace korvex {
namespace {

// Seeds found by search: their hashes are exactly 0 and INT32_MIN.
constexpr const char* kSeedHashingToZero = "seed85af2b84";
constexpr const char* kSeedHashingToMin = "seed01c489c844";

// Folds the optional index into an int so that a case table can hold "nothing picked" as -1. A
// caller that indexes with the result must pass at least one positive weight.
int Pick(const std::vector<float>& weights, const std::string& seed) {
    auto index = KorvexSettings::RandomWeightedIndex(weights, seed);
    return index ? static_cast<int>(*index) : -1;
}

// FNV-1a, then the MurmurHash3 finaliser (which keeps 0 at 0).
TEST(SettingsRandomWeighted, SeedHashIsFnv1aThenAvalanche) {
    const struct {
        const char* text;
        uint32_t hash;
    } cases[] = {
        {"", 0xab3e7c0bu},
        {"a", 0x1a80b1b3u},
        {"foobar", 0x0c0da6dcu},
        {kSeedHashingToZero, 0u},
        {kSeedHashingToMin, 0x80000000u},
    };
    // The hash is a signed value; the cast lets it be compared with the hexadecimal constants,
    // including those with the top bit set.
    for (auto& c : cases)
        EXPECT_EQ(static_cast<uint32_t>(KorvexSettings::SeedHash(c.text)), c.hash) << c.text;
}

TEST(SettingsRandomWeighted, ChoicesAtTheEdges) {
    const struct {
        const char* name;
        std::vector<float> weights;
        std::string seed;
        int picked;  // -1: nothing
    } cases[] = {
        {"empty list", {}, "7", -1},
        {"all weights zero", {0, 0, 0}, "7", -1},
        {"negative and NaN weights count as zero", {-1, std::nanf(""), -3}, "7", -1},
        {"threshold 0 takes the first positive weight", {0, 0, 2, 1}, kSeedHashingToZero, 2},
        {"threshold 0 with a positive first weight", {1, 1}, kSeedHashingToZero, 0},
        {"|INT32_MIN| reads as INT32_MAX: threshold = sum, the last positive",
         {1, 2, 3, 0},
         kSeedHashingToMin,
         2},
        {"a single positive weight always wins", {0, 5, 0}, "anything", 1},
    };
    // In the INT32_MIN row the weights {1, 2, 3, 0} sum to 6 and the threshold is 6. The running
    // total goes 1, 3, 6 and reaches it at index 2, so the trailing zero weight is not reached.
    for (auto& c : cases) EXPECT_EQ(Pick(c.weights, c.seed), c.picked) << c.name;
}

TEST(SettingsRandomWeighted, ThresholdWalksTheRunningTotal) {
    // threshold = sum × |hash| × 2^-31; the pick is where the running total first reaches it.
    const std::vector<float> weights = {1, 0, 2, 0.5f, 3};
    for (int i = 0; i < 1000; ++i) {
        std::string seed = std::to_string(i);
        int32_t hash = KorvexSettings::SeedHash(seed);
        // std::abs(INT32_MIN) does not fit in an int, so that hash is replaced before the call.
        // INT32_MAX rounds to 2^31 as a float, which makes the fraction below exactly 1.
        float a = static_cast<float>(hash == INT32_MIN ? INT32_MAX : std::abs(hash));
        // 6.5 is the sum of the weights above and must change with them. For a = 2^30 the
        // threshold is 3.25; the running total goes 1, 3, 3.5, so index 3 is expected.
        float threshold = 6.5f * (a * 4.656613e-10f);
        float running = 0;
        int expected = -1;
        for (size_t k = 0; k < weights.size() && expected < 0; ++k) {
            // Weights of zero or less are skipped before the comparison. Otherwise a leading zero
            // weight would win at threshold 0, since 0 >= 0 holds.
            if (weights[k] <= 0) continue;
            running += weights[k];
            if (running >= threshold) expected = static_cast<int>(k);
        }
        ASSERT_EQ(Pick(weights, seed), expected) << seed;
    }
}

TEST(SettingsRandomWeighted, SameSeedSamePickAndZeroWeightNeverPicked) {
    const std::vector<std::string> list = {"bomb", "saw", "missile"};
    const std::vector<float> weights = {1, 0, 3};
    int counts[3] = {};
    for (int i = 0; i < 1000; ++i) {
        std::string seed = std::to_string(i);
        const std::string* first = KorvexSettings::RandomWeighted(list, weights, seed);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(KorvexSettings::RandomWeighted(list, weights, seed), first);
        // The returned pointer points into the list itself, so subtracting its start gives the
        // index. A copy of the element would break this.
        ++counts[first - list.data()];
    }
    EXPECT_EQ(counts[1], 0);
    EXPECT_GT(counts[0], 0);
    // Weights 1 and 3 put the expected counts near 250 and 750, so this order leaves a wide
    // margin.
    EXPECT_GT(counts[2], counts[0]);
}

// The unseeded form only ever sees the seeds "0".."999", so those 1,000 picks must follow the
// weights: a chi-square goodness-of-fit test at the 1 % level, and no share more than 4 points
// off its weight's.
TEST(SettingsRandomWeighted, PicksOverTheThousandDecimalSeedsFitTheWeights) {
    // Upper 1 % points of the chi-square distribution by degrees of freedom.
    const double kCritical[] = {0, 6.635, 9.210, 11.345, 13.277, 15.086};
    // A table of n weights has n - 1 degrees of freedom and reads kCritical[n - 1], so six weights
    // are the most the array covers. The weights must be positive, because the expected count is a
    // divisor below.
    const std::vector<std::vector<float>> tables = {
        {4, 3, 2, 1}, {3, 3, 2, 2}, {1, 3}, {1, 1}, {1, 2, 3, 4, 5}, {10, 1}, {5, 1, 1, 1, 1, 1},
    };
    for (const auto& weights : tables) {
        std::vector<int> counts(weights.size());
        // With no positive weight Pick would give -1, and the cast would turn that into a huge
        // index.
        for (int i = 0; i < 1000; ++i) ++counts[static_cast<size_t>(Pick(weights, std::to_string(i)))];
        float sum = 0;
        for (float w : weights) sum += w;
        double chiSquare = 0;
        for (size_t k = 0; k < weights.size(); ++k) {
            double expected = 1000.0 * weights[k] / sum;
            chiSquare += (counts[k] - expected) * (counts[k] - expected) / expected;
            // Out of 1,000 picks, 10 are one percentage point, so dividing by 10 gives points: 40
            // picks off the expected count is the limit.
            EXPECT_LE(std::abs(counts[k] - expected) / 10.0, 4.0)
                << "weight " << k << " of " << weights.size();
        }
        EXPECT_LT(chiSquare, kCritical[weights.size() - 1]) << "table of " << weights.size();
    }
}

TEST(SettingsRandomWeighted, WeightsBeyondTheListAreIgnoredAndMissingOnesNeverPick) {
    const std::vector<int> list = {10, 20};
    // Within the two-entry list just the second weight is positive, so the seed does not matter
    // here. If the 100 counted, the total would be 101 and nearly all thresholds would fall past
    // the list.
    EXPECT_EQ(*KorvexSettings::RandomWeighted(list, std::vector<float>{0, 1, 100}, "3"), 20);
    const std::vector<int> longer = {10, 20, 30};
    for (int i = 0; i < 200; ++i) {
        const int* picked =
            KorvexSettings::RandomWeighted(longer, std::vector<float>{1, 1}, std::to_string(i));
        ASSERT_NE(picked, nullptr);
        EXPECT_NE(*picked, 30);
    }
}

TEST(SettingsRandomWeighted, UnseededUsesADrawOf0To999AsTheSeed) {
    const std::vector<int> list = {1, 2, 3, 4, 5};
    const std::vector<float> weights = {1, 2, 3, 4, 5};
    // Two generators with one seed stay in step: b shows the number that a draws inside
    // RandomWeighted. This holds as long as that overload takes exactly one Range(0, 1000) per
    // pick; an extra draw would shift the iterations that follow.
    engine::Random a(42);
    engine::Random b(42);
    for (int i = 0; i < 100; ++i) {
        int draw = b.Range(0, 1000);
        ASSERT_GE(draw, 0);
        ASSERT_LT(draw, 1000);
        EXPECT_EQ(KorvexSettings::RandomWeighted(list, weights, a),
                  KorvexSettings::RandomWeighted(list, weights, std::to_string(draw)));
    }
}

}  // namespace
}  // namespace korvex
