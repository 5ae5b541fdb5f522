/*
 * Follows music and sources through engine time, checking where playback stands and when it ends.
 * Nothing here waits for real audio: StepFrames moves the clock by 1/16 s a frame, so an 8 kHz
 * clip advances 500 samples each time. Music is driven through the static Audio calls, while each
 * AudioSource owns its own playback. Where the calls themselves matter, the tests read the
 * recorder's events.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioTestFixture.h"

namespace {

using engine::Audio;
using engine::ClipHandle;
using korvex::test::AudioFixture;
using korvex::test::TestClip;

class AudioMusicTest : public AudioFixture {
protected:
    // 2 s at 8 kHz: 32 frames of 500 samples.
    ClipHandle song = TestClip("song", 16000);
};

struct PositionCase {
    const char* name;
    bool loop;
    int frames;
    std::int64_t position;
    bool playing;
};

// Positions are frames * 500, wrapped at 16000 when looping: 33 frames make 16500, which reads
// 500, and 101 frames make 50500, which reads 2500 after three full loops. One-shot music ends
// exactly on frame 32, where the position returns to 0 and there is no current music.
TEST_F(AudioMusicTest, PositionFollowsTheEngineClockAndLoopsOrEnds) {
    const PositionCase cases[] = {
        {"just started", true, 0, 0, true},
        {"one frame", true, 1, 500, true},
        {"thirty frames", false, 30, 15000, true},
        {"looping wraps at the end", true, 33, 500, true},
        {"looping wraps many times", true, 32 * 3 + 5, 2500, true},
        {"one-shot music stops at its end", false, 32, 0, false},
    };
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(c.name);
        Audio::PlayMusic(song, c.loop);
        engine().StepFrames(c.frames);
        EXPECT_EQ(Audio::MusicPosition(), c.position);
        EXPECT_EQ(Audio::IsMusicPlaying(), c.playing);
        EXPECT_EQ(Audio::CurrentMusic() != nullptr, c.playing);
        // Ends music that is still looping, so the next case starts from silence.
        Audio::StopMusic();
    }
}

TEST_F(AudioMusicTest, PauseFreezesThePositionAndSeekMovesIt) {
    Audio::PlayMusic(song);
    engine().StepFrames(4);
    Audio::PauseMusic();
    EXPECT_FALSE(Audio::IsMusicPlaying());
    EXPECT_TRUE(Audio::IsMusicPaused());
    // Ten frames would add 5000 samples if the pause did not hold the position at 4 * 500 = 2000.
    engine().StepFrames(10);
    EXPECT_EQ(Audio::MusicPosition(), 2000);
    Audio::SeekMusic(9000);
    EXPECT_EQ(Audio::MusicPosition(), 9000) << "seeking while paused moves the paused position";
    Audio::ResumeMusic();
    engine().StepFrames(2);
    // Playback goes on from the sought position: 9000 + 2 * 500.
    EXPECT_EQ(Audio::MusicPosition(), 10000);

    // Seeks are clamped to 0 through 15999, the last sample of the clip. No frames are stepped
    // between them, so each position reads back exactly.
    const std::int64_t seeks[][2] = {{-50, 0}, {0, 0}, {15999, 15999}, {16000, 15999}, {1 << 30, 15999}};
    for (const auto& s : seeks) {
        Audio::SeekMusic(s[0]);
        EXPECT_EQ(Audio::MusicPosition(), s[1]) << "seek to " << s[0];
    }
    Audio::StopMusic();
    EXPECT_EQ(Audio::MusicPosition(), 0);
    EXPECT_EQ(Audio::CurrentMusic(), nullptr);
}

TEST_F(AudioMusicTest, SourcesLoopByDefaultAndOneShotSourcesRunOut) {
    engine::AudioSource steps;
    steps.SetClip(TestClip("footsteps", 1000));  // 2 frames long
    engine::AudioSource once;
    once.SetClip(TestClip("door_open", 1000));
    once.SetLoop(false);
    steps.Play();
    once.Play();
    engine().StepFrames(1);
    EXPECT_TRUE(steps.IsPlaying());
    EXPECT_TRUE(once.IsPlaying());
    // Both clips reach sample 1000 here. The looping one wraps and the other ends.
    engine().StepFrames(1);
    EXPECT_TRUE(steps.IsPlaying());
    EXPECT_FALSE(once.IsPlaying());
    once.Stop();  // already over: nothing to record
    const auto& events = recorder().events();
    // Only the two plays are recorded. A source running out by itself leaves no event.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(events[0].loop);
    EXPECT_FALSE(events[1].loop);
    EXPECT_NE(events[0].source, events[1].source);
    EXPECT_EQ(events[0].source, steps.id());
}

TEST_F(AudioMusicTest, MovedSourcesKeepPlayingAndOnlyTheOwnerStopsThem) {
    engine::AudioSource a;
    a.SetClip(TestClip("gun_spin"));
    a.Play();
    engine::AudioSource b = std::move(a);
    EXPECT_TRUE(b.IsPlaying());
    EXPECT_FALSE(a.IsPlaying());  // NOLINT(bugprone-use-after-move): moved-from plays nothing
    // The moved-from source no longer controls the sound, so these two calls must neither start a
    // second one nor stop the one b now owns.
    a.Play();
    a.Stop();
    engine::AudioSource c;
    c = std::move(b);
    EXPECT_TRUE(c.IsPlaying());
    c.Stop();
    // One play and one stop across three objects show that neither move restarted or stopped the
    // sound.
    EXPECT_EQ(Events(), (std::vector<std::string>{"SourcePlay gun_spin", "SourceStop gun_spin"}));
}

}  // namespace
