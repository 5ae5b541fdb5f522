/*
 * Packs each three bytes into four 6-bit characters and unpacks them through a reverse table
 * derived at compile time from the same alphabet. Encoding presets the output to padding and
 * overwrites the places that carry data. Decoding sizes its output from the padding, runs the full
 * groups with one combined validity check, and treats the last group apart because padding may
 * occur only there.
 */
#include "engine/core/Base64.h"

#include <array>

namespace engine {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kInvalid = 0xFF;

constexpr std::array<uint8_t, 256> MakeValues() {
    std::array<uint8_t, 256> values{};
    for (auto& v : values) v = kInvalid;
    for (uint8_t i = 0; i < 64; ++i) values[static_cast<unsigned char>(kAlphabet[i])] = i;
    return values;
}
constexpr std::array<uint8_t, 256> kValues = MakeValues();

}  // namespace

std::string EncodeBase64(std::span<const uint8_t> bytes) {
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters, and no bytes give an
    // empty string.
    std::string out((bytes.size() + 2) / 3 * 4, '=');
    size_t o = 0;
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t n = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out[o++] = kAlphabet[n >> 18];
        out[o++] = kAlphabet[(n >> 12) & 63];
        out[o++] = kAlphabet[(n >> 6) & 63];
        out[o++] = kAlphabet[n & 63];
    }
    // A single leftover byte 0x4D yields the values 19 and 16, so the result is "TQ==" with the
    // preset padding left in place.
    if (const size_t rest = bytes.size() - i; rest > 0) {
        const uint32_t n = (uint32_t{bytes[i]} << 16) | (rest == 2 ? uint32_t{bytes[i + 1]} << 8 : 0u);
        out[o++] = kAlphabet[n >> 18];
        out[o++] = kAlphabet[(n >> 12) & 63];
        if (rest == 2) out[o] = kAlphabet[(n >> 6) & 63];
    }
    return out;
}

std::optional<std::vector<uint8_t>> DecodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<uint8_t> out;
    if (text.empty()) return out;
    const size_t padding = text[text.size() - 1] != '=' ? 0 : text[text.size() - 2] == '=' ? 2 : 1;
    out.resize(text.size() / 4 * 3 - padding);
    // Unsigned bytes keep the table index within 0..255 even where char is signed.
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    // Every full group but the last has no padding; checking the OR of the four values once
    // keeps the loop free of branches per character.
    const size_t fullGroups = text.size() / 4 - 1;
    uint8_t* dst = out.data();
    uint8_t bad = 0;
    for (size_t g = 0; g < fullGroups; ++g, in += 4, dst += 3) {
        const uint8_t a = kValues[in[0]], b = kValues[in[1]], c = kValues[in[2]], d = kValues[in[3]];
        bad |= a | b | c | d;
        const uint32_t n = (uint32_t{a} << 18) | (uint32_t{b} << 12) | (uint32_t{c} << 6) | d;
        dst[0] = static_cast<uint8_t>(n >> 16);
        dst[1] = static_cast<uint8_t>(n >> 8);
        dst[2] = static_cast<uint8_t>(n);
    }
    // Valid values stay below 64, so a set bit among the top two can only come from kInvalid.
    if (bad & 0xC0) return std::nullopt;
    uint8_t last[4];
    for (size_t k = 0; k < 4; ++k) {
        last[k] = (k >= 4 - padding) ? 0 : kValues[in[k]];
        if (last[k] == kInvalid) return std::nullopt;
    }
    const uint32_t n =
        (uint32_t{last[0]} << 18) | (uint32_t{last[1]} << 12) | (uint32_t{last[2]} << 6) | last[3];
    dst[0] = static_cast<uint8_t>(n >> 16);
    // Padding shortened the output, so a byte it stands for has no room in the buffer and must not
    // be written.
    if (padding < 2) dst[1] = static_cast<uint8_t>(n >> 8);
    if (padding < 1) dst[2] = static_cast<uint8_t>(n);
    return out;
}

}  // namespace engine
