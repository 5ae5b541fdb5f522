#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "competitors/MPRecord.h"
#include "engine/content/Result.h"

namespace korvex {

/// The binary layout of a run: a little-endian 16-bit sample count, then per sample a 16-bit
/// time code in hundredths, a state byte, a motion byte and the position as two floats, with
/// the hook tip as two more floats only while hooked. The text form is its standard Base64.
namespace recording {

inline constexpr size_t kSampleBytes = 12;
inline constexpr size_t kHookedSampleBytes = 20;
/// The count and the time code are 16-bit: encoding stops before either would wrap.
inline constexpr size_t kMaxSamples = 65535;
inline constexpr float kMaxTime = 655.35f;
/// Recordings are other players' public data; nothing longer is decoded.
inline constexpr size_t kMaxTextBytes = 2 * 1024 * 1024;

/// `time` x 100 in float, truncated; negative and NaN times give 0.
uint16_t TimeCode(float time);
/// The time to give a sample so that it is stored, and decodes, as the first time code not
/// before `time` (truncating would move a finish earlier).
float TimeNotBefore(float time);
/// Nearest of 0..31 to clamp(speed / 3, 0, 1) x 31, halves to even; NaN gives 0.
uint8_t SpeedCode(float animationSpeed);
float SpeedFromCode(uint8_t code);

/// The bytes of `samples`, stopping before the first sample past the count or time limit.
std::vector<uint8_t> Encode(std::span<const MPRecord> samples);
std::string EncodeText(std::span<const MPRecord> samples);

/// The samples as stored, in stored order (not cleaned). Fails, saying where, when a read
/// runs past the end or a float is not finite; bytes after the last sample are ignored. An
/// empty recording decodes to no samples.
engine::Result<std::vector<MPRecord>> Decode(std::span<const uint8_t> bytes);
/// Base64 text (at most kMaxTextBytes) to samples.
engine::Result<std::vector<MPRecord>> DecodeText(std::string_view text);

/// Drops, in one backward pass, every sample whose time is greater than that of the sample
/// kept after it: times then never decrease (equal ones stay), and the last sample stays.
void CleanOrder(std::vector<MPRecord>& samples);

/// What a ghost plays: decoded, cleaned, and with at least one sample; the error says why not.
engine::Result<std::vector<MPRecord>> Load(std::span<const uint8_t> bytes);
engine::Result<std::vector<MPRecord>> LoadText(std::string_view text);

}  // namespace recording

}  // namespace korvex
