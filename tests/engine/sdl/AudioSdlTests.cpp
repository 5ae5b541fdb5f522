/*
 * Opens the SDL audio back end under two drivers: a name SDL does not have, which must leave the
 * recorder in charge with one warning, and "dummy", where either outcome is accepted. The variable
 * has to be set before OpenSdlAudio, because SDL picks its driver from it while initialising
 * audio. When a test body ends the variable is restored first, and the fixture's destructor then
 * closes the audio, so the shared Audio state does not carry over into the next test.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <optional>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioTestFixture.h"
#include "engine/sdl/SdlMixerAudio.h"
#include "support/LogCapture.h"

namespace {

using engine::Audio;
using engine::AudioOutput;
using engine::OpenSdlAudio;
using korvex::test::AudioFixture;
using korvex::test::LogCapture;

// Sets SDL_AUDIODRIVER for one test and puts the old value back.
class ScopedAudioDriver {
public:
    explicit ScopedAudioDriver(const char* driver) {
        // The value is copied into a string because setenv may invalidate the pointer getenv
        // returned. An unset variable leaves old_ empty, which the destructor tells apart from one
        // set to "".
        if (const char* old = ::getenv("SDL_AUDIODRIVER")) old_ = old;
        ::setenv("SDL_AUDIODRIVER", driver, 1);
    }
    ~ScopedAudioDriver() {
        if (old_)
            ::setenv("SDL_AUDIODRIVER", old_->c_str(), 1);
        else
            ::unsetenv("SDL_AUDIODRIVER");
    }

private:
    std::optional<std::string> old_;
};

class AudioSdlTest : public AudioFixture {
protected:
    // Runs even when an ASSERT left the test body early.
    ~AudioSdlTest() override { Audio::Close(); }
};

TEST_F(AudioSdlTest, NoUsableDeviceFallsBackToTheRecorderWithAReason) {
    ScopedAudioDriver driver("korvex-no-such-driver");
    LogCapture log;
    EXPECT_EQ(OpenSdlAudio(), AudioOutput::Recording);
    EXPECT_EQ(Audio::Output(), AudioOutput::Recording);
    ASSERT_NE(Audio::Recording(), nullptr);
    auto warnings = log.Texts(engine::LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("SDL"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("recorder"), std::string::npos) << warnings[0];

    auto clip = Audio::LoadSound("jump");
    Audio::PlayOneShot(clip);
    ASSERT_EQ(Audio::Recording()->events().size(), 1u) << "the fallback records as usual";
}

// Whether SDL opens here depends on the machine; either way every call must be safe, and
// Close must always land back on a recorder.
TEST_F(AudioSdlTest, TheSdlBackEndPlaysOrFallsBackWithoutCrashing) {
    ScopedAudioDriver driver("dummy");
    LogCapture log;
    AudioOutput output = OpenSdlAudio();
    EXPECT_EQ(Audio::Output(), output);
    // Comparing two bools checks both directions: a device has no recorder, and a recorder means
    // no device.
    EXPECT_EQ(Audio::Recording() == nullptr, output == AudioOutput::Device);
    if (output == AudioOutput::Recording) {
        EXPECT_EQ(log.Texts(engine::LogLevel::Warning).size(), 1u);
    }

    auto jump = Audio::LoadSound("jump");
    auto music = Audio::LoadSound("music_menu");
    ASSERT_NE(jump, nullptr);
    ASSERT_NE(music, nullptr);
    for (int i = 0; i < 60; ++i) Audio::PlayOneShot(jump, 0.5f);  // more than there are channels
    Audio::PlayMusic(music);
    EXPECT_TRUE(Audio::IsMusicPlaying());
    Audio::SeekMusic(22050);
    EXPECT_GE(Audio::MusicPosition(), 0);
    Audio::PauseMusic();
    EXPECT_TRUE(Audio::IsMusicPaused());
    Audio::ResumeMusic();
    Audio::SetMuted(true);
    Audio::SetMuted(false);
    {
        // The inner scope destroys the source while audio is still open and its clip may still be
        // playing.
        engine::AudioSource steps;
        steps.SetClip(Audio::LoadSound("footsteps"));
        steps.Play();
        EXPECT_TRUE(steps.IsPlaying());
        steps.SetVolume(0.3f);
        engine().StepFrames(3);
    }
    Audio::StopMusic();
    EXPECT_FALSE(Audio::IsMusicPlaying());
    EXPECT_TRUE(log.Texts(engine::LogLevel::Error).empty());

    Audio::Close();
    EXPECT_EQ(Audio::Output(), AudioOutput::Recording);
    EXPECT_NE(Audio::Recording(), nullptr);
}

}  // namespace
