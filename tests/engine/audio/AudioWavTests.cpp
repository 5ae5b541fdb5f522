/*
 * Builds small WAV files in memory, breaks or rearranges them one detail at a time, and checks
 * what the parser and clip loader report. The byte helpers feed the case tables: `SilentWav`
 * supplies a valid file, the `Put` functions overwrite header fields in place, and `Chunk` with
 * `Riff` assemble files from parts. The tables hold functions that make the bytes, and a loop runs
 * them under the name of the case. Further tests read the shipped sounds from the content folder
 * and use the audio fixture to check clip sharing and the logging of missing sounds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioTestFixture.h"
#include "engine/audio/WavFile.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace {

using engine::Audio;
using engine::AudioClip;
using korvex::test::SilentWav;

using Bytes = std::vector<std::uint8_t>;

// Writes little-endian over bytes that must already exist, since nothing here grows the vector or
// checks `at`. For example, 0x58464952 at 0 stores 52 49 46 58, which reads as "RIFX".
void Put32(Bytes& b, size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put16(Bytes& b, size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// `id` must have at least four characters. The size field holds the unpadded length, so a 5-byte
// body gives 14 bytes in total with 5 in the field.
Bytes Chunk(const char* id, const Bytes& body) {
    Bytes b(8 + body.size() + body.size() % 2, 0);  // odd bodies get their pad byte
    std::copy(id, id + 4, b.begin());
    Put32(b, 4, static_cast<std::uint32_t>(body.size()));
    std::copy(body.begin(), body.end(), b.begin() + 8);
    return b;
}
// SilentWav layout: RIFF header 0-11, 'fmt ' 12-35 (body 20-35), 'data' 36-43, samples from 44.
void FixRiffSize(Bytes& b) {
    // The RIFF size leaves out the first 8 bytes, the tag and the size field itself. Call this
    // after any insertion, or the header no longer matches the length of the file.
    Put32(b, 4, static_cast<std::uint32_t>(b.size() - 8));
}

const char* const kClips[] = {
    "walljump",    "jump",      "jump2",         "purple_boost", "landing",        "tyro_swiping",
    "green_boost", "footsteps", "player_arrive", "gun_spin",     "gun_shoot",      "lap_complete",
    "hook_throw",  "hook_hit",  "explosion",     "hit",          "pickup_diamond", "pickup_star",
    "pickup_key",  "door_open", "button_click",  "popup_open",   "popup_close",    "coin",
    "finish",      "countdown", "music_menu",    "music_race",
};

TEST(AudioWavTest, EveryShippedClipIsMono16Bit22kAndSmall) {
    for (const char* name : kClips) {
        SCOPED_TRACE(name);
        auto path = std::filesystem::path(KORVEX_CONTENT_DIR) / "sounds" / (std::string(name) + ".wav");
        auto clip = AudioClip::Load(path);
        // A failed load ends the whole test here, because the lines below read `value()`.
        ASSERT_TRUE(clip.ok()) << clip.error();
        const engine::WavInfo& info = clip.value()->info();
        EXPECT_EQ(clip.value()->name(), name);
        EXPECT_EQ(info.channels, 1);
        EXPECT_EQ(info.bitsPerSample, 16);
        EXPECT_EQ(info.sampleRate, 22050);
        bool music = std::string(name).starts_with("music_");
        // At 22050 Hz, mono and 16 bits, a second takes 44100 bytes, so the limits allow about 9
        // seconds of music and 1.4 seconds of any other sound.
        EXPECT_LT(std::filesystem::file_size(path), music ? 400'000u : 64'000u);
        EXPECT_GT(clip.value()->DurationSeconds(), music ? 3.0 : 0.02);
    }
}

// `message` is searched for inside the error, so it may be a fragment of the full text.
struct BadWavCase {
    const char* name;
    std::function<Bytes()> make;
    const char* message;
};

// A 4-frame SilentWav with one field overwritten.
std::function<Bytes()> With16(size_t at, std::uint16_t value) {
    // Captures by copy, because the returned function runs after the arguments of this call are
    // gone.
    return [=] {
        Bytes b = SilentWav(4, 8000);
        Put16(b, at, value);
        return b;
    };
}
// `frames` sets how many sample bytes really follow the header: 100 frames leave 200 bytes, the
// figure that the oversized 'data' cases expect in their messages.
std::function<Bytes()> With32(size_t at, std::uint32_t value, std::int64_t frames = 4) {
    return [=] {
        Bytes b = SilentWav(frames, 8000);
        Put32(b, at, value);
        return b;
    };
}
// RIFF/WAVE header followed by `chunks`, sized to fit.
Bytes Riff(std::initializer_list<Bytes> chunks) {
    Bytes b{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    // Chunks are joined as they come, without padding or checks, so a case can pass a bare
    // fragment such as three bytes of a header.
    for (const Bytes& c : chunks) b.insert(b.end(), c.begin(), c.end());
    FixRiffSize(b);
    return b;
}

TEST(AudioWavTest, RejectsBrokenFilesWithAMessageNamingTheFileAndTheFault) {
    const Bytes wav = SilentWav(4, 8000);
    // The whole 'fmt ' chunk, 8 bytes of header and 16 of body, so a chunk placed after it in
    // `Riff` starts at byte 12 + 24 = 36.
    const Bytes fmt(wav.begin() + 12, wav.begin() + 36);
    // Offsets passed to `With16` and `With32` index the 44-byte header: 16 is the 'fmt ' size, 20
    // the encoding, 22 the channels, 24 the rate, 32 the frame size, 34 the bits and 40 the 'data'
    // size. In the case near 4 GB, 44 + 0xFFFFFFF8 would wrap to 36 in 32 bits and seem to fit.
    const BadWavCase cases[] = {
        {"empty", [] { return Bytes{}; }, "too short for a WAV file (0 bytes)"},
        {"not RIFF", With32(0, 0x58464952), "not a RIFF file (starts with 'RIFX')"},
        {"not WAVE", With32(8, 0x20495641), "RIFF file of type 'AVI ', not 'WAVE'"},
        {"file cut short",
         [] {
             Bytes b = SilentWav(100, 8000);
             // The header is left alone on purpose: its field says 236, which with the 8 uncounted
             // bytes makes the 244 in the message.
             b.resize(b.size() - 10);
             return b;
         },
         "the RIFF header claims 244 bytes but the file has 234"},
        {"data longer than the file", With32(40, 1000, 100),
         "chunk 'data' at byte 36 claims 1000 bytes but only 200 remain"},
        {"data length near 4 GB does not wrap", With32(40, 0xFFFFFFF8u, 100),
         "claims 4294967288 bytes but only 200 remain"},
        {"fmt longer than the file", With32(16, 0x7FFFFFFF),
         "chunk 'fmt ' at byte 12 claims 2147483647 bytes"},
        {"half a chunk header at the end",
         [=] {
             // 12 bytes of header, 24 of 'fmt ' and 16 of 'data' put the stray bytes at 52.
             return Riff({fmt, Chunk("data", Bytes(8, 0)), {'L', 'I', 'S'}});
         },
         "truncated chunk header at byte 52"},
        {"no fmt", [] { return Riff({Chunk("data", Bytes(8, 0))}); }, "'data' chunk before the 'fmt ' chunk"},
        {"no data", [=] { return Riff({fmt}); }, "no 'data' chunk"},
        {"fmt too small", [] { return Riff({Chunk("fmt ", Bytes(14, 0))}); },
         "'fmt ' chunk is 14 bytes, needs at least 16"},
        {"second fmt",
         [=] {
             return Riff({fmt, fmt, Chunk("data", Bytes(8, 0))});
         },
         "second 'fmt ' chunk at byte 36"},
        {"second data",
         [=] {
             return Riff({fmt, Chunk("data", Bytes(8, 0)), Chunk("data", Bytes(8, 0))});
         },
         "second 'data' chunk at byte 52"},
        {"compressed", With16(20, 2), "unsupported sample encoding 2"},
        {"extensible too small", With16(20, 0xFFFE), "extensible 'fmt ' chunk is 16 bytes, needs 40"},
        {"no channels", With16(22, 0), "unsupported channel count 0"},
        {"silly rate", With32(24, 7), "unsupported sample rate 7"},
        {"12-bit", With16(34, 12), "unsupported 12-bit samples"},
        {"frame size lies", With16(32, 4), "frame size 4 does not match 1 channels of 16 bits"},
        {"half a frame of samples",
         [=] {
             // `Chunk` pads the body to 10 bytes but records 9, and it is the recorded size that
             // does not divide by the 2-byte frame.
             return Riff({fmt, Chunk("data", Bytes(9, 0))});
         },
         "'data' chunk of 9 bytes is not a whole number of 2-byte frames"},
        {"no samples", [] { return SilentWav(0, 8000); }, "no samples"},
        {"binary chunk id",
         [=] {
             // The literal is split because a hex escape takes in all hex digits after it, and
             // "ab" would be read as part of \xff.
             Bytes junk = Chunk(
                 "\x01\xff"
                 "ab",
                 Bytes(4, 0));
             // Overwrites the true size of 4. `Riff` corrects the outer size only, so the false
             // claim stays in the chunk.
             Put32(junk, 4, 99);
             return Riff({junk, fmt, Chunk("data", Bytes(8, 0))});
         },
         "chunk '\\x01\\xffab' at byte 12 claims 99 bytes"},
    };
    for (const BadWavCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto clip = AudioClip::FromBytes(c.make(), "bad", "sounds/bad.wav");
        ASSERT_FALSE(clip.ok());
        EXPECT_TRUE(clip.error().starts_with("sounds/bad.wav: ")) << clip.error();
        EXPECT_NE(clip.error().find(c.message), std::string::npos) << clip.error();
    }
}

TEST(AudioWavTest, AcceptsTheLayoutsOtherWritersUse) {
    struct GoodCase {
        const char* name;
        std::function<Bytes()> make;
        std::int64_t frames;
    };
    const GoodCase cases[] = {
        {"plain", [] { return SilentWav(10, 8000); }, 10},
        {"extra chunks before and after the samples",
         [] {
             Bytes b = SilentWav(10, 8000);
             Bytes list = Chunk("LIST", Bytes(5, 'x'));  // odd length, padded
             // Byte 36 lies between 'fmt ' and 'data'. A reader that skipped 5 bytes instead of 6
             // would look for the 'data' header one byte early.
             b.insert(b.begin() + 36, list.begin(), list.end());
             Bytes tail = Chunk("id3 ", Bytes(3, 0));
             b.insert(b.end(), tail.begin(), tail.end());
             FixRiffSize(b);
             return b;
         },
         10},
        {"last odd chunk without its pad byte",
         [] {
             Bytes b = SilentWav(10, 8000);
             Bytes tail = Chunk("junk", Bytes(3, 0));
             // The body now ends exactly at the end of the file, so skipping the pad byte would
             // step one past it.
             tail.pop_back();
             b.insert(b.end(), tail.begin(), tail.end());
             FixRiffSize(b);
             return b;
         },
         10},
        {"bytes after the RIFF end are ignored",
         [] {
             Bytes b = SilentWav(10, 8000);
             // The RIFF size is not updated: it still describes 64 bytes while the file has 67.
             b.insert(b.end(), {1, 2, 3});
             return b;
         },
         10},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto info = engine::ParseWav(c.make(), "good.wav");
        ASSERT_TRUE(info.ok()) << info.error();
        EXPECT_EQ(info->frameCount, c.frames);
        EXPECT_EQ(info->sampleRate, 8000);
    }
}

TEST(AudioWavTest, EveryTruncationOfARealClipIsRejectedCleanly) {
    auto path = std::filesystem::path(KORVEX_CONTENT_DIR) / "sounds" / "coin.wav";
    std::string file = korvex::test::ReadFile(path);
    // Keeps the cuts below inside the file and makes them true truncations.
    ASSERT_GT(file.size(), 100u);
    Bytes whole(file.begin(), file.end());
    for (size_t size = 0; size < 64; ++size) {
        Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_FALSE(engine::ParseWav(cut, "coin.wav").ok()) << size;
    }
    // The smallest possible loss, one byte at the very end, has to be noticed as well.
    Bytes cut(whole.begin(), whole.end() - 1);
    EXPECT_FALSE(engine::ParseWav(cut, "coin.wav").ok());
}

class AudioLoadTest : public korvex::test::AudioFixture {};

TEST_F(AudioLoadTest, ClipsLoadOnceAndFailuresNameTheFile) {
    auto first = Audio::LoadClip(std::filesystem::path(KORVEX_CONTENT_DIR) / "sounds" / "jump.wav");
    // Spells the same file through "..", so the equal handles expected below need a lookup that
    // does not depend on how the path is written.
    auto again =
        Audio::LoadClip(std::filesystem::path(KORVEX_CONTENT_DIR) / "sounds" / ".." / "sounds" / "jump.wav");
    ASSERT_TRUE(first.ok()) << first.error();
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(first.value(), again.value());
    EXPECT_EQ(Audio::LoadSound("jump"), first.value());

    auto missing = Audio::LoadClip(temp() / "nope.wav");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find((temp() / "nope.wav").string()), std::string::npos) << missing.error();

    // At 18 bytes the text is long enough to be faulted for its content and not for its length.
    korvex::test::WriteFile(temp() / "text.wav", "hello, not a sound");
    auto text = Audio::LoadClip(temp() / "text.wav");
    ASSERT_FALSE(text.ok());
    EXPECT_NE(text.error().find("text.wav: not a RIFF file"), std::string::npos) << text.error();
}

TEST_F(AudioLoadTest, AMissingSoundIsLoggedOnceAndPlaysNothing) {
    korvex::test::LogCapture log;
    // Three failed loads must leave one log entry, so the failure has to be remembered. The null
    // handle goes on to `PlayOneShot`, which must accept it and record no event.
    for (int i = 0; i < 3; ++i) {
        engine::ClipHandle clip = Audio::LoadSound("no_such_sound");
        EXPECT_EQ(clip, nullptr);
        Audio::PlayOneShot(clip);
    }
    auto errors = log.Texts(engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("no_such_sound.wav"), std::string::npos) << errors[0];
    EXPECT_TRUE(recorder().events().empty());
}

}  // namespace
