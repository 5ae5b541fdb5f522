/*
 * Checks how the volume settings combine into what is heard. A sound's own volume is multiplied by
 * its group, effects or music, and then by the master, with muting forcing the result to 0. The
 * results are read from the recorder: events keep the volume at the moment of the call, while
 * musicGain and SourceVolume give the current one. Settings are shared by all audio, so the table
 * resets them for each row.
 */
#include <gtest/gtest.h>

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

class AudioVolumeTest : public AudioFixture {
protected:
    ClipHandle jump = TestClip("jump");
    ClipHandle music = TestClip("music_race", 80000);
};

// The first five fields are inputs and the last two are the expected results. In the row with
// effects 0.5, music 0.25 and a shot at 0.5, the effect is heard at 0.5 * 0.5 * 1 = 0.25 and the
// music at 0.25.
struct VolumeCase {
    float master, effects, musicVolume;
    bool muted;
    float oneShot;
    // What is heard; a one-shot heard at 0 is dropped, not recorded.
    float heardOneShot, heardMusic;
};

TEST_F(AudioVolumeTest, WhatIsHeardIsEachVolumeTimesItsGroupTimesMaster) {
    const VolumeCase cases[] = {
        {1, 1, 1, false, 1, 1, 1},
        {1, 1, 1, false, 0.5f, 0.5f, 1},
        {0.5f, 1, 1, false, 1, 0.5f, 0.5f},
        {0.5f, 0.5f, 1, false, 1, 0.25f, 0.5f},
        {1, 0.5f, 0.25f, false, 0.5f, 0.25f, 0.25f},
        {1, 0, 1, false, 1, 0, 1},
        {1, 1, 0, false, 1, 1, 0},
        {0, 1, 1, false, 1, 0, 0},
        {1, 1, 1, false, 0, 0, 1},
        {1, 1, 1, true, 1, 0, 0},
        {0.5f, 0.5f, 0.5f, true, 1, 0, 0},
        {2, 1, 1, false, 3, 1, 1},   // above 1 clamps
        {1, -1, 1, false, 1, 0, 1},  // below 0 clamps
    };
    for (const VolumeCase& c : cases) {
        SCOPED_TRACE("master " + std::to_string(c.master) + " effects " + std::to_string(c.effects) +
                     " music " + std::to_string(c.musicVolume) + (c.muted ? " muted" : "") + " shot " +
                     std::to_string(c.oneShot));
        // Without this, starting the music would first record a stop for the music of the previous
        // row, and the event indexes below would shift.
        Audio::Reset();
        Audio::SetMasterVolume(c.master);
        Audio::SetEffectsVolume(c.effects);
        Audio::SetMusicVolume(c.musicVolume);
        Audio::SetMuted(c.muted);
        // Music goes first so that it is always event 0, whether or not the effect is dropped.
        Audio::PlayMusic(music);
        Audio::PlayOneShot(jump, c.oneShot);
        const auto& events = recorder().events();
        // Music heard at 0 is still recorded, unlike a one-shot, because it keeps running and can
        // become audible later.
        ASSERT_EQ(events.size(), c.heardOneShot > 0 ? 2u : 1u);
        EXPECT_FLOAT_EQ(events[0].volume, c.heardMusic);
        EXPECT_FLOAT_EQ(recorder().musicGain(), c.heardMusic);
        if (c.heardOneShot > 0) {
            EXPECT_FLOAT_EQ(events[1].volume, c.heardOneShot);
        }
    }
}

TEST_F(AudioVolumeTest, MuteSilencesWithoutStoppingAndUnmuteBringsSoundBack) {
    engine::AudioSource hiss;
    hiss.SetClip(jump);
    hiss.SetVolume(0.5f);
    Audio::SetEffectsVolume(0.8f);
    hiss.Play();
    Audio::PlayMusic(music);
    // Two frames before the mute and two during it make 4 * 500 = 2000 samples, so the position
    // would read 1000 if muting paused the music.
    engine().StepFrames(2);

    Audio::SetMuted(true);
    EXPECT_TRUE(Audio::IsMuted());
    Audio::PlayOneShot(jump);
    engine().StepFrames(2);
    EXPECT_TRUE(Audio::IsMusicPlaying());
    EXPECT_TRUE(hiss.IsPlaying());
    EXPECT_EQ(Audio::MusicPosition(), 2000) << "music keeps its place while muted";
    EXPECT_EQ(recorder().musicGain(), 0);
    EXPECT_EQ(recorder().SourceVolume(hiss.id()), 0);

    Audio::SetMuted(false);
    EXPECT_FLOAT_EQ(recorder().musicGain(), 1);
    // The source's own 0.5 times the effects volume of 0.8, both kept through the mute.
    EXPECT_FLOAT_EQ(recorder().SourceVolume(hiss.id()), 0.4f);
    hiss.SetVolume(1);
    EXPECT_FLOAT_EQ(recorder().SourceVolume(hiss.id()), 0.8f) << "source volume applies while playing";
    // Muting, unmuting and changing a volume add no events of their own.
    EXPECT_EQ(Events(), (std::vector<std::string>{"SourcePlay jump", "MusicStart music_race"}))
        << "the muted one-shot was dropped";
}

TEST_F(AudioVolumeTest, VolumesReadBackClampedAndResetRestoresDefaults) {
    Audio::SetMasterVolume(1.5f);
    Audio::SetEffectsVolume(-0.2f);
    Audio::SetMusicVolume(0.3f);
    Audio::SetMuted(true);
    EXPECT_EQ(Audio::MasterVolume(), 1);
    EXPECT_EQ(Audio::EffectsVolume(), 0);
    EXPECT_FLOAT_EQ(Audio::MusicVolume(), 0.3f);
    Audio::Reset();
    EXPECT_EQ(Audio::MasterVolume(), 1);
    EXPECT_EQ(Audio::EffectsVolume(), 1);
    EXPECT_EQ(Audio::MusicVolume(), 1);
    EXPECT_FALSE(Audio::IsMuted());
}

}  // namespace
