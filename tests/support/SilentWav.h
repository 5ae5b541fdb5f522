/*
 * Builds a WAV file in memory by appending tags and little-endian numbers in file order: a 44-byte
 * header, then zeroed samples.
 */
#pragma once

#include <cstdint>
#include <vector>

namespace korvex::test {

/// A mono 16-bit WAV file of `frames` silent samples, for clips with exact lengths.
inline std::vector<std::uint8_t> SilentWav(std::int64_t frames, int sampleRate) {
    std::vector<std::uint8_t> b;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto id = [&](const char* s) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(s[i]));
    };
    // Two bytes per frame; the result must fit the 32-bit size fields.
    auto dataBytes = static_cast<std::uint32_t>(frames * 2);
    id("RIFF");
    // Counts what follows this field: 36 more header bytes plus the samples, so 100 frames give
    // 236.
    u32(36 + dataBytes);
    id("WAVE");
    id("fmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<std::uint32_t>(sampleRate));
    u32(static_cast<std::uint32_t>(sampleRate * 2));
    u16(2);
    u16(16);
    id("data");
    u32(dataBytes);
    b.resize(b.size() + dataBytes, 0);
    return b;
}

}  // namespace korvex::test
