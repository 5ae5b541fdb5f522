/*
 * Converts challenge recordings between Base64 text and samples, and race times between seconds
 * and an integer stat. The binary form is a 16-bit sample count followed by 12 bytes per sample,
 * with 8 more for a hooked one, all low byte first. DecodeRecording and EncodeRecording share this
 * layout and have to change together. The stat counts down from the largest 32-bit integer, so a
 * shorter time gives a larger stat.
 */
#include "backend/rules/Recording.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "backend/core/Text.h"

namespace korvex::backend {
namespace {

ApiError Invalid(std::string what) {
    return Refused("RecordingInvalid", "the challenge recording " + what);
}

// Does no bounds check; the caller makes sure both bytes exist. The casts to unsigned char keep
// bytes from 0x80 up from turning negative. The bytes 0x2C 0x01 give 300.
uint16_t ReadU16(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                 (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

float ReadFloat(const std::string& bytes, size_t at) {
    uint32_t bits = 0;
    // Runs from the last byte to the first, so the result does not depend on the byte order of the
    // machine.
    for (int k = 3; k >= 0; --k) bits = (bits << 8) | static_cast<unsigned char>(bytes[at + k]);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void WriteU16(std::string& out, uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void WriteFloat(std::string& out, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int k = 0; k < 4; ++k) out += static_cast<char>((bits >> (8 * k)) & 0xFF);
}

}  // namespace

Result<std::vector<RecordingSample>> DecodeRecording(std::string_view base64) {
    auto bytes = DecodeBase64(base64);
    if (!bytes) return Invalid("is not Base64 text");
    if (bytes->size() < 2) return Invalid("is shorter than its 2-byte header");
    size_t count = ReadU16(*bytes, 0);
    if (count == 0) return Invalid("holds no samples");
    std::vector<RecordingSample> samples;
    samples.reserve(count);
    size_t at = 2;
    for (size_t i = 0; i < count; ++i) {
        // Checked before any field is read, since the readers index the bytes directly.
        if (at + 12 > bytes->size())
            return Invalid("ends inside sample " + std::to_string(i) + " of " + std::to_string(count));
        RecordingSample sample;
        sample.timeCode = ReadU16(*bytes, at);
        sample.state = static_cast<uint8_t>((*bytes)[at + 2]);
        sample.motion = static_cast<uint8_t>((*bytes)[at + 3]);
        sample.x = ReadFloat(*bytes, at + 4);
        sample.y = ReadFloat(*bytes, at + 8);
        at += 12;
        // A hooked sample takes 20 bytes instead of 12, so the position of each sample depends on
        // all those before it.
        if (sample.hooked()) {
            if (at + 8 > bytes->size())
                return Invalid("ends inside the hook position of sample " + std::to_string(i));
            sample.hookX = ReadFloat(*bytes, at);
            sample.hookY = ReadFloat(*bytes, at + 4);
            at += 8;
        }
        samples.push_back(sample);
    }
    // The samples must use up the bytes exactly: one plain and one hooked sample make 2 + 12 + 20
    // = 34.
    if (at != bytes->size())
        return Invalid("has " + std::to_string(bytes->size() - at) + " bytes after its last sample");
    return samples;
}

std::string EncodeRecording(const std::vector<RecordingSample>& samples) {
    std::string bytes;
    // The count field has 16 bits, so the list may hold at most 65535 samples.
    WriteU16(bytes, static_cast<uint16_t>(samples.size()));
    for (const RecordingSample& sample : samples) {
        WriteU16(bytes, sample.timeCode);
        bytes += static_cast<char>(sample.state);
        bytes += static_cast<char>(sample.motion);
        WriteFloat(bytes, sample.x);
        WriteFloat(bytes, sample.y);
        if (sample.hooked()) {
            WriteFloat(bytes, sample.hookX);
            WriteFloat(bytes, sample.hookY);
        }
    }
    return EncodeBase64(bytes);
}

// Rounds to whole milliseconds, then counts 10000 ticks for each. 12.3456 seconds become 12346 ms,
// 123460000 ticks and the stat 2024023647.
int32_t SecondsToStat(double seconds) {
    double ms = seconds >= 0 ? std::trunc(seconds * 1000.0 + 0.5) : std::trunc(seconds * 1000.0 - 0.5);
    float ticks = std::min(static_cast<float>(ms * 10000.0), 2147483648.0f);
    // Limits are tested before the cast because converting an out-of-range float to an integer is
    // undefined. Times from about 214.7 seconds up all end at stat 0.
    int32_t saturated = ticks >= 2147483648.0f    ? 2147483647
                        : ticks <= -2147483648.0f ? -2147483647 - 1
                                                  : static_cast<int32_t>(ticks);
    return static_cast<int32_t>(2147483647LL - saturated);
}

// Reverses the countdown and divides by ten million ticks per second; the result carries only
// float precision.
double StatToSeconds(int32_t stat) {
    int32_t ticks = static_cast<int32_t>(2147483647LL - stat);
    return static_cast<float>(ticks / 10000000.0);
}

}  // namespace korvex::backend
