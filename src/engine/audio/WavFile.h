#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/content/Result.h"

namespace engine {

/// The layout of a validated WAV file: where its samples are and how they are encoded.
struct WavInfo {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    bool floatSamples = false;
    /// Byte range of the samples inside the file.
    size_t dataOffset = 0;
    size_t dataSize = 0;
    /// Samples per channel.
    std::int64_t frameCount = 0;
};

/// Checks a RIFF/WAVE file before anything else reads it. The bytes are untrusted: every
/// chunk length is checked against what remains, so a truncated or hostile file is an error
/// naming `source`, never an out-of-bounds read. Accepts PCM 8/16/24/32-bit and 32-bit
/// float, 1-8 channels, with the format chunk before the samples.
Result<WavInfo> ParseWav(std::span<const std::uint8_t> bytes, std::string_view source);

}  // namespace engine
