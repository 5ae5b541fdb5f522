/*
 * Pins down the binary format of recorded runs and the way outside data is refused. Encode writes
 * a 2-byte sample count followed by one block per sample, which is 8 bytes longer when the hook is
 * on; EncodeText wraps those bytes in Base64. Decode and DecodeText reverse this and report a
 * reason on failure, while Load and LoadText also refuse an empty run and pass the samples through
 * CleanOrder. Times and animation speeds are quantised, so the round-trip tests either pick values
 * that the codes hit exactly or quantise their expectation first. The fixed byte and text vectors
 * guard runs that are already stored: a change that breaks them makes old recordings unreadable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "competitors/RecordingCodec.h"
#include "engine/core/Base64.h"

namespace korvex::test {
namespace {

using recording::CleanOrder;
using recording::Decode;
using recording::DecodeText;
using recording::Encode;
using recording::EncodeText;
using recording::Load;
using recording::LoadText;

// Builds a sample with the other fields at their defaults, so a test shows just the values it
// depends on.
MPRecord At(float time, engine::Vec2 position = {}) {
    MPRecord r;
    r.time = time;
    r.position = position;
    return r;
}

std::vector<float> Times(const std::vector<MPRecord>& samples) {
    std::vector<float> out;
    for (const MPRecord& r : samples) out.push_back(r.time);
    return out;
}

// Takes ints so that byte values can be written as plain literals; the cast keeps the low eight
// bits of each.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values) out.push_back(static_cast<uint8_t>(v));
    return out;
}

// Overwrites four bytes in place, and the caller must make sure that at + 4 does not pass the end.
// memcpy avoids any alignment demand on the offset, and it writes the host's byte order, which has
// to be little-endian to match the layout.
void PutFloat(std::vector<uint8_t>& bytes, size_t at, float value) {
    std::memcpy(bytes.data() + at, &value, 4);
}

// --- the layout -------------------------------------------------------------------------------

TEST(RecordingLayout, GoldenVectors) {
    // Zero samples still encode to a count, so the text is the Base64 of two zero bytes and not an
    // empty string.
    EXPECT_EQ(EncodeText({}), "AAA=");
    EXPECT_EQ(Encode({}), Bytes({0, 0}));

    // The time 1.23 s becomes code 123, stored low byte first as 0x7B 0x00. The speed 1.5 becomes
    // code 16. The block takes 12 bytes, 14 with the count.
    MPRecord unhooked = At(1.23f, {1.0f, -2.5f});
    unhooked.facingLeft = true;
    unhooked.grounded = true;
    unhooked.boosting = true;
    unhooked.animationSpeed = 1.5f;
    unhooked.hookPos = {9, 9};  // not written: the hook is off
    const std::vector<MPRecord> one{unhooked};
    EXPECT_EQ(Encode(one),
              Bytes({0x01, 0x00, 0x7B, 0x00, 0x09, 0x30, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x20, 0xC0}));
    EXPECT_EQ(EncodeText(one), "AQB7AAkwAACAPwAAIMA=");

    // The hook adds two floats for its tip, which makes the block 20 bytes. The speed 4.5 is above
    // the top of the range and is stored as code 31.
    MPRecord hooked = At(0.29f, {2, 3});
    hooked.trail = true;
    hooked.hook = true;
    hooked.dizzy = true;
    hooked.animationSpeed = 4.5f;
    hooked.hookPos = {4.5f, 6.25f};
    const std::vector<MPRecord> other{hooked};
    EXPECT_EQ(Encode(other), Bytes({0x01, 0x00, 0x1D, 0x00, 0x06, 0x9F, 0x00, 0x00, 0x00, 0x40, 0x00,
                                    0x00, 0x40, 0x40, 0x00, 0x00, 0x90, 0x40, 0x00, 0x00, 0xC8, 0x40}));
    EXPECT_EQ(EncodeText(other), "AQAdAAafAAAAQAAAQEAAAJBAAADIQA==");

    auto decoded = DecodeText("AQB7AAkwAACAPwAAIMA=");
    ASSERT_TRUE(decoded) << decoded.error();
    ASSERT_EQ(decoded.value().size(), 1u);
    const MPRecord& back = decoded.value()[0];
    EXPECT_FLOAT_EQ(back.time, 1.23f);
    EXPECT_TRUE(back.facingLeft && back.grounded && back.boosting);
    EXPECT_FALSE(back.hook || back.trail || back.dizzy || back.invulnerable);
    // Speed does not survive exactly: 1.5 is stored as step 16 of 31 and reads back as about
    // 1.548.
    EXPECT_FLOAT_EQ(back.animationSpeed, 16.0f / 31.0f * 3.0f);
    EXPECT_EQ(back.position, (engine::Vec2{1.0f, -2.5f}));
    EXPECT_EQ(back.hookPos, (engine::Vec2{0, 0})) << "an unhooked sample loads without its hook tip";
}

TEST(RecordingLayout, TimeCodeIsTakenInFloat) {
    // 0.29f x 100 is 28.99999916 in double but rounds to 29 in float: stored runs use 29.
    EXPECT_EQ(static_cast<int>(static_cast<double>(0.29f) * 100.0), 28);
    EXPECT_EQ(recording::TimeCode(0.29f), 29);

    struct Case {
        float time;
        uint16_t code;
    };
    // Time codes are hundredths cut off, not rounded, so 12.349 gives 1234. Negative and NaN times
    // give 0, and times past 655.35 s are held at 65535 instead of wrapping round to small codes.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : {Case{12.349f, 1234}, Case{0, 0}, Case{0.009f, 0}, Case{-3, 0}, Case{nan, 0},
                          Case{655.34f, 65534}, Case{655.36f, 65535}, Case{1e9f, 65535}})
        EXPECT_EQ(recording::TimeCode(c.time), c.code) << "time " << c.time;
}

TEST(RecordingLayout, AFinishTimeIsStoredNoEarlierThanItWas) {
    // Decoded as the loader does.
    auto stored = [](float time) {
        return static_cast<float>(recording::TimeCode(recording::TimeNotBefore(time))) / 100;
    };
    // A time between two hundredths goes up, as 9.5501 does to 9.56, while one already on a
    // hundredth stays put. The exception is 700, which is beyond the range and is held at 655.35.
    const std::vector<std::pair<float, float>> cases = {
        {12.349f, 12.35f}, {12.34f, 12.34f}, {0.29f, 0.29f}, {0, 0}, {9.5501f, 9.56f}, {700, 655.35f}};
    for (auto [time, decoded] : cases) EXPECT_FLOAT_EQ(stored(time), decoded) << "time " << time;
    // Every code is reached, and an exact code stays itself.
    for (int code = 0; code <= 65535; ++code) {
        // Most hundredths have no exact float, so a plain round-up could push some of them one
        // code too far. Trying all 65536 codes catches that wherever it happens.
        const float time = static_cast<float>(code) / 100;
        ASSERT_EQ(recording::TimeCode(recording::TimeNotBefore(time)), code) << "code " << code;
    }
}

// The code is speed x 31 / 3, rounded and held within 0..31. A speed of 0.05 gives about 0.52 and
// so 1; 4.5 would give 46.5 and is held at 31. Negative and NaN speeds give 0.
TEST(RecordingLayout, SpeedCodeRoundsHalvesToEven) {
    struct Case {
        float speed;
        uint8_t code;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 1.5 is 15.5 steps: the even neighbour is 16.
    for (const Case& c :
         {Case{0, 0}, Case{-1, 0}, Case{nan, 0}, Case{1.5f, 16}, Case{3, 31}, Case{4.5f, 31}, Case{0.05f, 1}})
        EXPECT_EQ(recording::SpeedCode(c.speed), c.code) << "speed " << c.speed;
    // The highest code must map back to exactly the top speed of 3.
    EXPECT_FLOAT_EQ(recording::SpeedFromCode(31), 3.0f);
    EXPECT_FLOAT_EQ(recording::SpeedFromCode(0), 0.0f);
}

// With one flag set per sample, two flags sharing a bit or swapped between write and read would
// show up as a mismatch. A new flag in MPRecord has to be added to this list to be covered.
TEST(RecordingLayout, EveryFlagRoundTripsAlone) {
    using Flag = bool MPRecord::*;
    const Flag flags[] = {&MPRecord::facingLeft,   &MPRecord::trail,    &MPRecord::hook,
                          &MPRecord::grounded,     &MPRecord::tyro,     &MPRecord::wall,
                          &MPRecord::jump,         &MPRecord::mapBoost, &MPRecord::boosting,
                          &MPRecord::invulnerable, &MPRecord::dizzy};
    std::vector<MPRecord> samples;
    for (size_t i = 0; i < std::size(flags); ++i) {
        // Half-second steps and whole-number positions are exact in both the codes and the floats,
        // so the samples can be compared without tolerance.
        MPRecord r = At(0.5f * static_cast<float>(i), {static_cast<float>(i), -static_cast<float>(i)});
        r.*flags[i] = true;
        // A hook tip is set just for the hooked sample, because for the others it is not written
        // and would read back as {0, 0}.
        if (r.hook) r.hookPos = {7.25f, -1.5f};
        // Speeds are taken from codes 0, 3, 6 up to 30, so quantising them again changes nothing.
        r.animationSpeed = recording::SpeedFromCode(static_cast<uint8_t>(i * 3));
        samples.push_back(r);
    }
    const std::vector<uint8_t> bytes = Encode(samples);
    // One of the eleven samples has the hook on: 2 + 10 x 12 + 20 = 142 bytes.
    EXPECT_EQ(bytes.size(), 2 + 10 * recording::kSampleBytes + recording::kHookedSampleBytes);
    auto back = Decode(bytes);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back.value(), samples);
}

TEST(RecordingLayout, RoundTripsThroughTheText) {
    std::vector<MPRecord> run;
    for (int i = 0; i < 500; ++i) {
        MPRecord r = At(static_cast<float>(i) * 0.05f,
                        {static_cast<float>(i) * 0.3f, std::sin(static_cast<float>(i))});
        // Hooked and unhooked samples alternate in runs of three and four, so the reader must work
        // out each block's length from its own flags to find the next one.
        r.hook = i % 7 < 3;
        if (r.hook) r.hookPos = {r.position.x + 2, 5};
        r.grounded = i % 3 == 0;
        r.animationSpeed = recording::SpeedFromCode(static_cast<uint8_t>(i % 32));
        run.push_back(r);
    }
    auto back = LoadText(EncodeText(run));
    ASSERT_TRUE(back) << back.error();
    ASSERT_EQ(back.value().size(), run.size());
    for (size_t i = 0; i < run.size(); ++i) {
        MPRecord expected = run[i];
        // The expectation goes through the same truncation and float division as the loader;
        // comparing with the raw multiple of 0.05 could fail on the last bits.
        expected.time = static_cast<float>(recording::TimeCode(run[i].time)) / 100.0f;
        EXPECT_EQ(back.value()[i], expected) << i;
    }
}

TEST(RecordingLayout, EncodingStopsBeforeTheCountOrTheTimeWraps) {
    // 655.35 s is the last time that fits in 16 bits. The sample at 655.36 ends the encoding, and
    // the one after it is left out too, leaving two.
    std::vector<MPRecord> longRun{At(655.0f), At(655.35f), At(655.36f), At(700)};
    auto back = Decode(Encode(longRun));
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value().size(), 2u);

    // All samples share one time, so the count is the only limit that can stop the encoding here.
    std::vector<MPRecord> many(recording::kMaxSamples + 5, At(1));
    const std::vector<uint8_t> bytes = Encode(many);
    // The count is stored low byte first and must stop at 65535; one more would wrap it to 0.
    EXPECT_EQ(bytes[0] | (bytes[1] << 8), 65535);
    EXPECT_EQ(bytes.size(), 2 + 65535 * recording::kSampleBytes);
}

// --- outside data -----------------------------------------------------------------------------

TEST(RecordingDecode, RejectsMalformedInputSayingWhy) {
    // A valid 14-byte recording that the malformed cases are derived from, each with one thing
    // broken: the count is at 0, the time at 2, the flags at 4 and the position at 6 and 10.
    std::vector<uint8_t> one = Encode(std::vector<MPRecord>{At(1, {1, 2})});
    std::vector<uint8_t> hooked = one;
    hooked[4] = 0x04;  // the hook bit, without the hook floats behind it
    std::vector<uint8_t> nanPosition = one;
    PutFloat(nanPosition, 10, std::numeric_limits<float>::quiet_NaN());  // position.y
    // Here the 8 bytes for the hook tip are present, so decoding gets past the length check and
    // reaches the infinite y at offset 18.
    std::vector<uint8_t> infHook = hooked;
    infHook.resize(one.size() + 8);
    PutFloat(infHook, 14, 1);
    PutFloat(infHook, 18, std::numeric_limits<float>::infinity());
    std::vector<uint8_t> countTooLarge = one;
    // The count now promises two samples while the data holds one, so the error must name sample 1
    // as the missing one.
    countTooLarge[0] = 2;

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"no bytes", {}, "ends inside its 2-byte sample count"},
        {"one byte", Bytes({1}), "ends inside its 2-byte sample count"},
        {"count past the data", countTooLarge, "sample 1: the data ends after 1 of 2 samples"},
        {"sample cut short", std::vector<uint8_t>(one.begin(), one.end() - 1), "sample 0: the data ends"},
        {"hook floats missing", hooked, "sample 0: the data ends inside its hook position"},
        {"NaN position", nanPosition, "sample 0: position is not a finite number"},
        {"infinite hook tip", infHook, "sample 0: hook position is not a finite number"},
        {"huge count in a short file", Bytes({0xFF, 0xFF, 0, 0}), "the data ends after 0 of 65535"},
    };
    for (const Case& c : cases) {
        auto result = Decode(c.bytes);
        ASSERT_FALSE(result) << c.name;
        // The reason is matched as a substring, so the wording around it may change without
        // touching the table.
        EXPECT_NE(result.error().find(c.reason), std::string::npos) << c.name << ": " << result.error();
    }
}

TEST(RecordingDecode, RejectsBadTextSayingWhy) {
    struct Case {
        std::string text;
        const char* reason;
    };
    // Padding in the wrong place, a trailing newline and the URL-safe letters are all refused.
    // "AQ==" is proper Base64 for a single byte, so it gets through to the decoder and fails on
    // the count there. The oversized text has a length divisible by four and valid letters, which
    // leaves its size as the only fault.
    const Case cases[] = {
        {"AAA", "not valid Base64"},
        {"AA*=", "not valid Base64"},
        {"A===", "not valid Base64"},
        {"AA=A", "not valid Base64"},
        {"=AAA", "not valid Base64"},
        {"AAA=\n", "not valid Base64"},
        {"AA-_", "not valid Base64"},
        {"AQ==", "ends inside its 2-byte sample count"},
        {std::string(recording::kMaxTextBytes + 4, 'A'), "over the 2097152-byte limit"},
    };
    for (const Case& c : cases) {
        auto result = DecodeText(c.text);
        // Names the case by its first 16 characters, since the longest text is over 2 MB.
        ASSERT_FALSE(result) << c.text.substr(0, 16);
        EXPECT_NE(result.error().find(c.reason), std::string::npos)
            << c.text.substr(0, 16) << ": " << result.error();
    }
}

// Zero samples is a well-formed recording to DecodeText, but LoadText refuses it, so its callers
// can read the first or last sample of a loaded run.
TEST(RecordingDecode, EmptyRecordingDecodesButDoesNotLoad) {
    auto decoded = DecodeText("AAA=");
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded.value().empty());
    auto loaded = LoadText("AAA=");
    ASSERT_FALSE(loaded);
    EXPECT_NE(loaded.error().find("no sample"), std::string::npos);
}

TEST(RecordingDecode, IgnoresTrailingBytes) {
    std::vector<uint8_t> bytes = Encode(std::vector<MPRecord>{At(1, {1, 2}), At(2, {3, 4})});
    // The count decides where reading ends; the extra bytes are neither read as a third sample nor
    // treated as an error.
    bytes.insert(bytes.end(), {0xDE, 0xAD, 0xBE});
    auto back = Decode(bytes);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(Times(back.value()), (std::vector<float>{1, 2}));
}

TEST(Base64, MatchesTheStandardAlphabetAndPadding) {
    struct Case {
        std::string plain;
        std::string text;
    };
    // The plain texts cover all three remainders of length modulo three, and so no, one or two
    // padding signs. The last case is made of the sextets 62 and 63, the two that the URL-safe
    // alphabet writes differently.
    for (const Case& c :
         {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"}, Case{"foob", "Zm9vYg=="},
          Case{"fooba", "Zm9vYmE="}, Case{"foobar", "Zm9vYmFy"}, Case{"\xFB\xFF\xBF", "+/+/"}}) {
        // Converting char to uint8_t wraps modulo 256, so bytes such as 0xFB arrive intact even
        // where char is signed.
        const std::vector<uint8_t> bytes(c.plain.begin(), c.plain.end());
        EXPECT_EQ(engine::EncodeBase64(bytes), c.text);
        auto back = engine::DecodeBase64(c.text);
        ASSERT_TRUE(back) << c.text;
        EXPECT_EQ(*back, bytes) << c.text;
    }
}

// --- order cleaning ---------------------------------------------------------------------------

TEST(RecordingCleanOrder, DropsEverySampleLaterThanTheOneKeptAfterIt) {
    struct Case {
        const char* name;
        std::vector<float> in;
        std::vector<float> out;
    };
    // The rule is easiest to follow from the back. In {1, 5, 2, 3} the 3 stays, 2 is not later
    // than 3 and stays, 5 is later than 2 and goes, and 1 stays. Since the last sample is the
    // reference, {4, 5, 6, 0} shrinks to {0}.
    const Case cases[] = {
        {"in order", {1, 2, 3}, {1, 2, 3}},
        {"equal times stay", {1, 1, 2, 2}, {1, 1, 2, 2}},
        {"one late sample", {1, 5, 2, 3}, {1, 2, 3}},
        {"the last always stays", {4, 5, 6, 0}, {0}},
        {"a run of late ones", {1, 9, 8, 7, 2}, {1, 2}},
        // The time code wrapped at 655.36 s: the samples before the wrap are later than the
        // ones after it.
        {"wrapped time code", {654.9f, 655.0f, 655.3f, 0.1f, 0.2f}, {0.1f, 0.2f}},
        {"single sample", {3}, {3}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<MPRecord> samples;
        for (size_t i = 0; i < c.in.size(); ++i) samples.push_back(At(c.in[i], {static_cast<float>(i), 0}));
        CleanOrder(samples);
        EXPECT_EQ(Times(samples), c.out) << c.name;
    }
}

TEST(RecordingCleanOrder, KeepsTheSurvivorsThemselves) {
    // Each x is tied to its sample, so the check notices if times were moved without their
    // positions. The two samples at time 2 must both stay, in their original order.
    std::vector<MPRecord> samples{At(1, {10, 0}), At(3, {30, 0}), At(2, {20, 0}), At(2, {21, 0})};
    CleanOrder(samples);
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[0].position.x, 10);
    EXPECT_EQ(samples[1].position.x, 20);
    EXPECT_EQ(samples[2].position.x, 21);
}

TEST(RecordingCleanOrder, LoadingCleansTheOrder) {
    // All four times fit the 16-bit code, so Encode writes them although they run backwards. Load
    // then drops the first two, which are later than 0.01.
    std::vector<uint8_t> bytes = Encode(std::vector<MPRecord>{At(655.2f), At(655.3f), At(0.01f), At(0.02f)});
    auto loaded = Load(bytes);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(Times(loaded.value()), (std::vector<float>{0.01f, 0.02f}));
}

}  // namespace
}  // namespace korvex::test
