#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "persistence/settings/KorvexSettings.h"

namespace korvex {
namespace {

TEST(SettingsStatEncoding, SecondsToStatTable) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const struct {
        float seconds;
        int32_t stat;
    } cases[] = {
        {0.0f, 2147483647},
        {30.0f, 1847483647},
        {214.748f, 3583},       // the float step: 2147480000 ticks round to 2147480064
        {0.0004f, 2147483647},  // rounds to 0 ms
        {0.0005f, 2147473647},  // halves round away from zero
        {0.001f, 2147473647},
        {1.5f, 2132483647},
        {214.7484f, 3583},
        {214.749f, 0},  // 214,749 ms and beyond saturate
        {300.0f, 0},
        {1e30f, 0},
        {kInf, 0},
        {-0.0f, 2147483647},
        {-1.0f, 2147483647},  // a negative time counts as 0 s instead of overflowing
        {-kInf, 2147483647},
        {std::nanf(""), 2147483647},
    };
    for (auto& c : cases) EXPECT_EQ(KorvexSettings::SecondsToStat(c.seconds), c.stat) << c.seconds;
}

TEST(SettingsStatEncoding, StatToSecondsTable) {
    const struct {
        int32_t stat;
        float seconds;
    } cases[] = {
        {1847483647, 30.0f},
        {2147483647, 0.0f},
        {2147473647, 0.001f},
        {0, 214.7483647f},
        {-1, 214.7483648f},  // computed in 64 bits: no wrap into a negative time
        {std::numeric_limits<int32_t>::min(), 429.4967295f},
    };
    for (auto& c : cases) EXPECT_FLOAT_EQ(KorvexSettings::StatToSeconds(c.stat), c.seconds) << c.stat;
}

TEST(SettingsStatEncoding, RoundTripKeepsTheMillisecond) {
    // Every 7.3 ms across the encodable range plus its ends; the float step of the encoding
    // (128 ticks at most) and the float result bound the error.
    for (int i = 0;; ++i) {
        float t = i * 0.0073f;
        if (t >= 214.7485f) break;
        double ms = std::trunc(static_cast<double>(t) * 1000.0 + 0.5);
        float back = KorvexSettings::StatToSeconds(KorvexSettings::SecondsToStat(t));
        ASSERT_NEAR(back, ms / 1000.0, 4e-5) << t;
    }
    EXPECT_NEAR(KorvexSettings::StatToSeconds(KorvexSettings::SecondsToStat(214.7484f)), 214.748, 4e-5);
}

TEST(SettingsStatEncoding, FasterTimesRankHigher) {
    int32_t previous = KorvexSettings::SecondsToStat(0);
    for (float t = 0.25f; t < 214.0f; t += 0.25f) {
        int32_t stat = KorvexSettings::SecondsToStat(t);
        ASSERT_LT(stat, previous) << t;
        previous = stat;
    }
}

}  // namespace
}  // namespace korvex
