/*
 * Walks a WAV file held in memory and reports where its samples lie and how they are laid out,
 * without copying or converting them. ParseWav hands the bytes to Parse, which checks the RIFF
 * header, then steps from chunk to chunk; ReadFormat decodes the 'fmt ' chunk into the WavInfo
 * being built, and the 'data' chunk adds the byte range. Chunks with other ids are skipped. The
 * small readers at the top do no bounds checks, so each caller proves the range first. The first
 * failed check ends the parse with a message.
 */
#include "engine/audio/WavFile.h"

#include <string>

namespace engine {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// Little-endian: bytes 44 AC (hex) give 0xAC44, which is 44100. The caller must know that at + 1
// is inside the span.
std::uint16_t U16(std::span<const std::uint8_t> b, size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t U32(std::span<const std::uint8_t> b, size_t at) {
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more shifted by
    // 24 would not fit.
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// The array has five elements because a four-letter literal carries a terminating zero, which is
// not compared. A literal of another length does not compile.
bool IdIs(std::span<const std::uint8_t> b, size_t at, const char (&id)[5]) {
    for (size_t i = 0; i < 4; ++i)
        if (b[at + i] != static_cast<std::uint8_t>(id[i])) return false;
    return true;
}

// Chunk ids come from the file: printable ones are shown as text, anything else as hex.
std::string IdText(std::span<const std::uint8_t> b, size_t at) {
    std::string text = "'";
    for (size_t i = 0; i < 4; ++i) {
        std::uint8_t c = b[at + i];
        if (c < 0x20 || c > 0x7e) {
            static const char* hex = "0123456789abcdef";
            text += "\\x";
            text += hex[c >> 4];
            text += hex[c & 15];
        } else {
            text += static_cast<char>(c);
        }
    }
    return text + "'";
}

std::string N(std::uint64_t v) {
    return std::to_string(v);
}

// Expects `size` bytes at `at` to be inside the span already. `info` is written only after every
// check has passed.
Result<void> ReadFormat(std::span<const std::uint8_t> b, size_t at, std::uint32_t size, WavInfo& info) {
    if (size < 16) return Failure("'fmt ' chunk is " + N(size) + " bytes, needs at least 16");
    std::uint16_t tag = U16(b, at);
    std::uint16_t channels = U16(b, at + 2);
    std::uint32_t rate = U32(b, at + 4);
    std::uint16_t blockAlign = U16(b, at + 12);
    std::uint16_t bits = U16(b, at + 14);
    if (tag == kFormatExtensible) {
        // The real encoding is the first two bytes of the sub-format GUID.
        if (size < 40) return Failure("extensible 'fmt ' chunk is " + N(size) + " bytes, needs 40");
        tag = U16(b, at + 24);
    }
    if (tag != kFormatPcm && tag != kFormatFloat)
        return Failure("unsupported sample encoding " + N(tag) + " (only PCM and float)");
    if (channels < 1 || channels > 8) return Failure("unsupported channel count " + N(channels));
    if (rate < 1000 || rate > 384000) return Failure("unsupported sample rate " + N(rate));
    bool bitsOk = tag == kFormatFloat ? bits == 32 : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    if (!bitsOk) return Failure("unsupported " + N(bits) + "-bit samples");
    // Stereo 16-bit needs 2 * 16 / 8 = 4. With the limits above, a frame is 1 to 32 bytes, so
    // Parse can divide by it.
    if (blockAlign != channels * bits / 8)
        return Failure("frame size " + N(blockAlign) + " does not match " + N(channels) + " channels of " +
                       N(bits) + " bits");
    info.channels = channels;
    info.sampleRate = static_cast<int>(rate);
    info.bitsPerSample = bits;
    info.floatSamples = tag == kFormatFloat;
    return {};
}

Result<WavInfo> Parse(std::span<const std::uint8_t> b) {
    if (b.size() < 12) return Failure("too short for a WAV file (" + N(b.size()) + " bytes)");
    if (!IdIs(b, 0, "RIFF")) return Failure("not a RIFF file (starts with " + IdText(b, 0) + ")");
    if (!IdIs(b, 8, "WAVE")) return Failure("RIFF file of type " + IdText(b, 8) + ", not 'WAVE'");
    // Added in 64 bits: a size field of 0xFFFFFFFF would wrap round to 7 in 32 bits and pass the
    // next check.
    std::uint64_t declared = std::uint64_t{U32(b, 4)} + 8;
    if (declared > b.size())
        return Failure("truncated: the RIFF header claims " + N(declared) + " bytes but the file has " +
                       N(b.size()));
    // Anything after the declared end is not part of the file.
    const size_t end = static_cast<size_t>(declared);

    WavInfo info;
    bool haveFormat = false;
    bool haveData = false;
    size_t at = 12;
    // A declared end below 12 skips the loop and fails below for want of a 'fmt ' chunk. Inside it
    // `at` is less than `end`, so the unsigned subtractions cannot wrap.
    while (at < end) {
        if (end - at < 8) return Failure("truncated chunk header at byte " + N(at));
        std::uint32_t size = U32(b, at + 4);
        size_t body = at + 8;
        // Compared with what remains, because body + size could overflow where size_t is 32 bits.
        if (size > end - body)
            return Failure("truncated: chunk " + IdText(b, at) + " at byte " + N(at) + " claims " + N(size) +
                           " bytes but only " + N(end - body) + " remain");
        if (IdIs(b, at, "fmt ")) {
            if (haveFormat) return Failure("second 'fmt ' chunk at byte " + N(at));
            if (auto ok = ReadFormat(b, body, size, info); !ok) return Failure(ok.error());
            haveFormat = true;
        } else if (IdIs(b, at, "data")) {
            if (haveData) return Failure("second 'data' chunk at byte " + N(at));
            if (!haveFormat) return Failure("'data' chunk before the 'fmt ' chunk");
            info.dataOffset = body;
            info.dataSize = size;
            haveData = true;
        }
        // Odd chunks are padded to even length; writers often drop the pad of the last one.
        size_t next = body + size + (size & 1u);
        // A 5-byte chunk with its body at 44 leads to 50; if the file ends at 49, the walk stops
        // there.
        at = next > end ? end : next;
    }
    if (!haveFormat) return Failure("no 'fmt ' chunk");
    if (!haveData) return Failure("no 'data' chunk");
    size_t frameBytes = static_cast<size_t>(info.channels * info.bitsPerSample / 8);
    if (info.dataSize % frameBytes != 0)
        return Failure("'data' chunk of " + N(info.dataSize) + " bytes is not a whole number of " +
                       N(frameBytes) + "-byte frames");
    // Needs its own check, since zero bytes pass the whole-frames test above.
    if (info.dataSize == 0) return Failure("no samples");
    info.frameCount = static_cast<std::int64_t>(info.dataSize / frameBytes);
    return info;
}

}  // namespace

Result<WavInfo> ParseWav(std::span<const std::uint8_t> bytes, std::string_view source) {
    auto parsed = Parse(bytes);
    if (!parsed) return Failure(std::string(source) + ": " + parsed.error());
    return parsed;
}

}  // namespace engine
