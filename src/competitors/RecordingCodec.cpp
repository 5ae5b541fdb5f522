#include "competitors/RecordingCodec.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/core/Base64.h"

namespace korvex::recording {

namespace {

static_assert(std::endian::native == std::endian::little, "the layout is written as the CPU stores it");

enum StateBit : uint8_t {
    kFacingLeft = 1 << 0,
    kTrail = 1 << 1,
    kHook = 1 << 2,
    kGrounded = 1 << 3,
    kTyro = 1 << 4,
    kWall = 1 << 5,
    kJump = 1 << 6,
    kMapBoost = 1 << 7,
};
enum MotionBit : uint8_t {
    kSpeedMask = 0x1F,
    kBoosting = 1 << 5,
    kInvulnerable = 1 << 6,
    kDizzy = 1 << 7,
};

uint8_t StateByte(const MPRecord& r) {
    return static_cast<uint8_t>((r.facingLeft ? kFacingLeft : 0) | (r.trail ? kTrail : 0) |
                                (r.hook ? kHook : 0) | (r.grounded ? kGrounded : 0) | (r.tyro ? kTyro : 0) |
                                (r.wall ? kWall : 0) | (r.jump ? kJump : 0) | (r.mapBoost ? kMapBoost : 0));
}

uint8_t MotionByte(const MPRecord& r) {
    return static_cast<uint8_t>(SpeedCode(r.animationSpeed) | (r.boosting ? kBoosting : 0) |
                                (r.invulnerable ? kInvulnerable : 0) | (r.dizzy ? kDizzy : 0));
}

void PutFloat(uint8_t* at, float value) {
    std::memcpy(at, &value, 4);
}

float GetFloat(const uint8_t* at) {
    float value;
    std::memcpy(&value, at, 4);
    return value;
}

// The flags are declared in bit order, the state byte's eight and then the motion byte's
// three, so one table load sets each group; per-flag tests cost a third of the decode.
static_assert(sizeof(bool) == 1);
static_assert(offsetof(MPRecord, mapBoost) == offsetof(MPRecord, facingLeft) + 7);
static_assert(offsetof(MPRecord, boosting) == offsetof(MPRecord, mapBoost) + 1);
static_assert(offsetof(MPRecord, dizzy) == offsetof(MPRecord, boosting) + 2);

template <size_t N>
constexpr std::array<std::array<bool, 8>, N> FlagBytes() {
    std::array<std::array<bool, 8>, N> table{};
    for (size_t value = 0; value < N; ++value)
        for (size_t bit = 0; bit < 8; ++bit) table[value][bit] = (value >> bit) & 1;
    return table;
}
constexpr auto kStateFlags = FlagBytes<256>();
constexpr auto kMotionFlags = FlagBytes<8>();

// The 32 speeds a code can give, as SpeedFromCode computes them.
const std::array<float, 32> kSpeeds = [] {
    std::array<float, 32> speeds{};
    for (uint8_t code = 0; code < 32; ++code) speeds[code] = SpeedFromCode(code);
    return speeds;
}();

float DecodedTime(uint16_t code) {
    return static_cast<float>(code) / 100.0f;
}

std::string Where(size_t index) {
    return "sample " + std::to_string(index) + ": ";
}

}  // namespace

uint16_t TimeCode(float time) {
    // Kept in float: the stored codes are the ones a float multiply gives (0.29 s is 29, where
    // a double would give 28).
    const float hundredths = time * 100.0f;
    if (!(hundredths > 0)) return 0;
    if (hundredths >= 65535.0f) return 65535;
    return static_cast<uint16_t>(hundredths);
}

float TimeNotBefore(float time) {
    uint16_t code = TimeCode(time);
    if (code < 65535 && DecodedTime(code) < time) ++code;
    float stored = DecodedTime(code);
    // code / 100 times 100 can fall a hair short of the code in float.
    while (TimeCode(stored) < code) stored = std::nextafter(stored, 1e9f);
    return stored;
}

uint8_t SpeedCode(float animationSpeed) {
    const float share = animationSpeed / 3.0f;
    if (!(share > 0)) return 0;
    if (share >= 1) return 31;
    // nearbyint rounds halves to even in the default rounding mode.
    return static_cast<uint8_t>(std::nearbyint(share * 31.0f));
}

float SpeedFromCode(uint8_t code) {
    return static_cast<float>(code) / 31.0f * 3.0f;
}

std::vector<uint8_t> Encode(std::span<const MPRecord> samples) {
    size_t count = 0;
    size_t size = 2;
    for (const MPRecord& r : samples) {
        if (count == kMaxSamples || r.time > kMaxTime) break;
        ++count;
        size += r.hook ? kHookedSampleBytes : kSampleBytes;
    }
    std::vector<uint8_t> out(size);
    out[0] = static_cast<uint8_t>(count);
    out[1] = static_cast<uint8_t>(count >> 8);
    uint8_t* at = out.data() + 2;
    for (size_t i = 0; i < count; ++i) {
        const MPRecord& r = samples[i];
        const uint16_t code = TimeCode(r.time);
        at[0] = static_cast<uint8_t>(code);
        at[1] = static_cast<uint8_t>(code >> 8);
        at[2] = StateByte(r);
        at[3] = MotionByte(r);
        PutFloat(at + 4, r.position.x);
        PutFloat(at + 8, r.position.y);
        if (r.hook) {
            PutFloat(at + 12, r.hookPos.x);
            PutFloat(at + 16, r.hookPos.y);
            at += kHookedSampleBytes;
        } else {
            at += kSampleBytes;
        }
    }
    return out;
}

std::string EncodeText(std::span<const MPRecord> samples) {
    return engine::EncodeBase64(Encode(samples));
}

engine::Result<std::vector<MPRecord>> Decode(std::span<const uint8_t> bytes) {
    if (bytes.size() < 2)
        return engine::Failure("recording of " + std::to_string(bytes.size()) +
                               " bytes ends inside its 2-byte sample count");
    const size_t count = bytes[0] | (size_t{bytes[1]} << 8);
    std::vector<MPRecord> samples;
    // A count larger than the bytes can hold fails below; don't let it size the allocation.
    samples.reserve(std::min(count, (bytes.size() - 2) / kSampleBytes));
    const uint8_t* at = bytes.data() + 2;
    const uint8_t* end = bytes.data() + bytes.size();
    for (size_t i = 0; i < count; ++i) {
        const size_t left = static_cast<size_t>(end - at);
        if (left < kSampleBytes)
            return engine::Failure(Where(i) + "the data ends after " + std::to_string(i) + " of " +
                                   std::to_string(count) + " samples");
        const uint8_t state = at[2];
        const uint8_t motion = at[3];
        const bool hooked = state & kHook;
        if (hooked && left < kHookedSampleBytes)
            return engine::Failure(Where(i) + "the data ends inside its hook position");
        // Filled where it lies: a sample built aside and copied in stalls on its byte-wide
        // flag stores, which doubled the decode time.
        MPRecord& r = samples.emplace_back();
        r.time = DecodedTime(static_cast<uint16_t>(at[0] | (at[1] << 8)));
        std::memcpy(&r.facingLeft, &kStateFlags[state], 8);
        r.animationSpeed = kSpeeds[motion & kSpeedMask];
        std::memcpy(&r.boosting, &kMotionFlags[motion >> 5], 3);
        r.position = {GetFloat(at + 4), GetFloat(at + 8)};
        if (!std::isfinite(r.position.x) || !std::isfinite(r.position.y))
            return engine::Failure(Where(i) + "position is not a finite number");
        if (hooked) {
            r.hookPos = {GetFloat(at + 12), GetFloat(at + 16)};
            if (!std::isfinite(r.hookPos.x) || !std::isfinite(r.hookPos.y))
                return engine::Failure(Where(i) + "hook position is not a finite number");
            at += kHookedSampleBytes;
        } else {
            at += kSampleBytes;
        }
    }
    return samples;
}

engine::Result<std::vector<MPRecord>> DecodeText(std::string_view text) {
    if (text.size() > kMaxTextBytes)
        return engine::Failure("recording text of " + std::to_string(text.size()) + " bytes is over the " +
                               std::to_string(kMaxTextBytes) + "-byte limit");
    auto bytes = engine::DecodeBase64(text);
    if (!bytes) return engine::Failure("recording text is not valid Base64");
    return Decode(*bytes);
}

void CleanOrder(std::vector<MPRecord>& samples) {
    if (samples.size() < 2) return;
    // The tail already in order stays where it is; nearly every run is in order throughout,
    // and then nothing is moved.
    size_t keep = samples.size() - 1;
    while (keep > 0 && samples[keep - 1].time <= samples[keep].time) --keep;
    if (keep == 0) return;
    // Kept samples are gathered at the back, so each is compared with the one kept after it.
    for (size_t i = keep; i-- > 0;) {
        if (samples[i].time > samples[keep].time) continue;
        samples[--keep] = samples[i];
    }
    samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(keep));
}

namespace {

engine::Result<std::vector<MPRecord>> Finish(engine::Result<std::vector<MPRecord>> decoded) {
    if (!decoded) return decoded;
    std::vector<MPRecord> samples = std::move(decoded.value());
    if (samples.empty()) return engine::Failure("recording holds no sample");
    CleanOrder(samples);
    return samples;
}

}  // namespace

engine::Result<std::vector<MPRecord>> Load(std::span<const uint8_t> bytes) {
    return Finish(Decode(bytes));
}

engine::Result<std::vector<MPRecord>> LoadText(std::string_view text) {
    return Finish(DecodeText(text));
}

}  // namespace korvex::recording
