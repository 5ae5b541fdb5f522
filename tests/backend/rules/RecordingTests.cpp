/*
 * Checks how run times become leaderboard integers and how recordings survive their Base64 form,
 * without starting a service. Samples go through EncodeRecording and back through DecodeRecording,
 * while byte counts and deliberately damaged strings pin the layout: a 2-byte header, then 12
 * bytes per sample, or 20 while hooked.
 */
#include <gtest/gtest.h>

#include <string>

#include "backend/core/Text.h"
#include "backend/rules/Recording.h"

namespace korvex::backend::test {
namespace {

TEST(BackendRecording, TimeEncodingMatchesTheGame) {
    // Stats count down from 2147483647 by 10000 per millisecond, so a faster run has the larger
    // value: 30 s takes off 300000000. The time is rounded to milliseconds first, so 0.0004 s
    // costs nothing and 0.0005 s costs a whole one. For 214.748 s the expected 3583, rather than
    // 3647, matches 2147480000 rounded to a 32-bit float, 2147480064. A time too long for the
    // range gives 0.
    const std::pair<double, int32_t> cases[] = {
        {0, 2147483647},      {30, 1847483647}, {0.0004, 2147483647},
        {0.0005, 2147473647}, {214.748, 3583},  {300, 0},
    };
    for (const auto& [seconds, stat] : cases) EXPECT_EQ(SecondsToStat(seconds), stat) << seconds;
    EXPECT_DOUBLE_EQ(StatToSeconds(1847483647), 30.0);
    for (double t : {0.0, 1.5, 12.345, 99.999, 200.0})
        EXPECT_NEAR(StatToSeconds(SecondsToStat(t)), t, 1e-4) << t;
}

TEST(BackendRecording, DecodesWhatTheRecorderWritesHookFloatsOnlyWhileHooked) {
    std::vector<RecordingSample> samples(3);
    samples[0] = {0, 0x08, 0x1F, 1.0f, 2.0f, 0, 0};
    // Bit 0x04 marks the sample as hooked, which adds two 4-byte floats to its 12 bytes.
    samples[1] = {5, 0x04 | 0x01, 0xE0, -3.5f, 4.25f, 10.0f, 20.0f};
    samples[2] = {1234, 0x80, 0x00, 7.0f, 8.0f, 0, 0};
    std::string text = EncodeRecording(samples);
    auto bytes = DecodeBase64(text);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 2u + 12 + 20 + 12);
    auto decoded = DecodeRecording(text);
    ASSERT_TRUE(decoded) << decoded.error().message;
    ASSERT_EQ(decoded->size(), 3u);
    EXPECT_EQ(decoded.value()[1].timeCode, 5);
    EXPECT_TRUE(decoded.value()[1].hooked());
    EXPECT_EQ(decoded.value()[1].hookY, 20.0f);
    // Time codes are hundredths of a second, so 1234 reads back as 12.34.
    EXPECT_EQ(decoded.value()[2].seconds(), 12.34);
    EXPECT_EQ(decoded.value()[2].hookX, 0.0f);
}

TEST(BackendRecording, RefusesTextThatIsNotARecording) {
    std::string one = *DecodeBase64(EncodeRecording(std::vector<RecordingSample>(1)));
    std::string hooked = one;
    hooked[4] = 0x04;  // state byte of the only sample: hooked, but no hook floats follow
    // The two zero bytes need an explicit length, because a plain C string would end at the first
    // one.
    const std::pair<std::string, std::string> cases[] = {
        {"not base64!", "not Base64"},
        {EncodeBase64("\x01"), "shorter than its 2-byte header"},
        {EncodeBase64(std::string("\0\0", 2)), "no samples"},
        {EncodeBase64(one.substr(0, one.size() - 1)), "ends inside sample 0"},
        {EncodeBase64(hooked), "ends inside the hook position"},
        {EncodeBase64(one + "x"), "1 bytes after its last sample"},
    };
    for (const auto& [text, why] : cases) {
        auto decoded = DecodeRecording(text);
        ASSERT_FALSE(decoded) << why;
        EXPECT_EQ(decoded.error().code, "RecordingInvalid");
        EXPECT_NE(decoded.error().message.find(why), std::string::npos) << decoded.error().message;
    }
}

}  // namespace
}  // namespace korvex::backend::test
