/*
 * Checks the event log that the recording back end keeps of audio calls. The first test runs small
 * scripts of calls and compares the log as text, including the calls that must leave no trace. The
 * second steps the engine between calls and checks the time, position and loop flag stored in the
 * events. The recorder and the current music outlast a single script, so the table loop has to
 * clean up between cases.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioTestFixture.h"
#include "engine/core/Time.h"

namespace {

using engine::Audio;
using engine::AudioEvent;
using engine::ClipHandle;
using korvex::test::AudioFixture;
using korvex::test::TestClip;

class AudioRecordingTest : public AudioFixture {
public:  // the call tables use them
    // The lambdas reach these through an AudioRecordingTest reference, which protected access from
    // the derived test class would not allow.
    ClipHandle jump = TestClip("jump");
    ClipHandle coin = TestClip("coin");
    // 80000 samples at 8 kHz last 10 s, or 160 frames, so the music can't run out during a test.
    ClipHandle menu = TestClip("music_menu", 80000);
    ClipHandle race = TestClip("music_race", 80000);
};

// A case is a script run against the fixture and the exact log it must leave. Each entry reads
// kind, clip and volume in percent, so an effect played at 0.25 ends in 25.
struct CallCase {
    const char* name;
    std::function<void(AudioRecordingTest&)> calls;
    std::vector<std::string> events;
};

TEST_F(AudioRecordingTest, CallsAreRecordedInOrderAndNoOpsAreNot) {
    const CallCase cases[] = {
        {"overlapping effects each record",
         [](auto& t) {
             Audio::PlayOneShot(t.jump);
             Audio::PlayOneShot(t.coin, 0.5f);
             Audio::PlayOneShot(t.jump, 0.25f);
         },
         {"OneShot jump 100", "OneShot coin 50", "OneShot jump 25"}},
        {"music through its whole life",
         [](auto& t) {
             Audio::PlayMusic(t.menu);
             Audio::PauseMusic();
             Audio::ResumeMusic();
             Audio::SeekMusic(100);
             Audio::StopMusic();
         },
         {"MusicStart music_menu 100", "Pause music_menu 100", "Resume music_menu 100", "Seek music_menu 100",
          "MusicStop music_menu 100"}},
        {"new music stops the old first, even the same clip",
         [](auto& t) {
             Audio::PlayMusic(t.menu);
             Audio::PlayMusic(t.race);
             // Starting the clip that is already playing is a full restart, with a stop and a
             // start, not a call that is ignored.
             Audio::PlayMusic(t.race);
         },
         {"MusicStart music_menu 100", "MusicStop music_menu 100", "MusicStart music_race 100",
          "MusicStop music_race 100", "MusicStart music_race 100"}},
        {"music calls without music change nothing",
         [](auto&) {
             Audio::PauseMusic();
             Audio::ResumeMusic();
             Audio::SeekMusic(5);
             Audio::StopMusic();
         },
         {}},
        {"pause twice and resume while playing record once",
         [](auto& t) {
             Audio::PlayMusic(t.menu);
             // Resume does nothing unless the music is paused, so this first one is not recorded.
             Audio::ResumeMusic();
             Audio::PauseMusic();
             Audio::PauseMusic();
             Audio::ResumeMusic();
             Audio::ResumeMusic();
         },
         {"MusicStart music_menu 100", "Pause music_menu 100", "Resume music_menu 100"}},
        {"null clips play nothing",
         [](auto&) {
             Audio::PlayOneShot(nullptr);
             Audio::PlayMusic(nullptr);
         },
         {}},
        {"sources play, restart and stop; stopping a stopped one is silent",
         [](auto& t) {
             engine::AudioSource steps;
             steps.SetClip(t.coin);
             steps.SetVolume(0.5f);
             steps.Play();
             // Playing again restarts the source and records a second SourcePlay, with no
             // SourceStop between them.
             steps.Play();
             steps.Stop();
             steps.Stop();
         },
         {"SourcePlay coin 50", "SourcePlay coin 50", "SourceStop coin 50"}},
        {"a source stops when destroyed, and effects mix around it",
         [](auto& t) {
             {
                 // The inner scope destroys the source while it plays, so its stop has to land
                 // between the two coin effects.
                 engine::AudioSource hiss;
                 hiss.SetClip(t.jump);
                 hiss.Play();
                 Audio::PlayOneShot(t.coin);
             }
             Audio::PlayOneShot(t.coin);
         },
         {"SourcePlay jump 100", "OneShot coin 100", "SourceStop jump 100", "OneShot coin 100"}},
        {"a source without a clip plays nothing",
         [](auto&) {
             engine::AudioSource empty;
             empty.Play();
         },
         {}},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Also drops the MusicStop that the cleanup of the previous case may have recorded.
        recorder().ClearEvents();
        c.calls(*this);
        EXPECT_EQ(Events(true), c.events);
        // Some scripts leave music playing. Left running, it would put an extra MusicStop in the
        // log when a later case starts its own.
        Audio::StopMusic();
    }
}

// At 1/16 s a frame the events fall at 4/16, 6/16 and 8/16 s. Music plays for two frames before
// the pause, which gives position 1000, and stays there until the seek.
TEST_F(AudioRecordingTest, EventsCarryTheEngineRealTimeAndMusicPosition) {
    engine().StepFrames(4);  // 0.25 s
    Audio::PlayMusic(menu, false);
    engine().StepFrames(2);
    Audio::PauseMusic();
    engine::Time::SetScale(0);  // a pause menu: game time stops, real time and music do not
    // These frames advance the event time from 0.375 to 0.5 although the game time scale is 0.
    engine().StepFrames(2);
    Audio::ResumeMusic();
    Audio::SeekMusic(7000);
    Audio::PlayOneShot(jump);
    const auto& events = recorder().events();
    // Fatal, because the loop below indexes two arrays of five by event number.
    ASSERT_EQ(events.size(), 5u);
    const double times[] = {0.25, 0.375, 0.5, 0.5, 0.5};
    // A seek event holds the position it moved to, and an effect holds 0 as it has no place in the
    // music.
    const std::int64_t positions[] = {0, 1000, 1000, 7000, 0};
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(std::string(engine::AudioEventKindName(events[i].kind)));
        // Sixteenths are exact in binary, so the sums carry no rounding error.
        EXPECT_DOUBLE_EQ(events[i].time, times[i]);
        EXPECT_EQ(events[i].position, positions[i]);
    }
    EXPECT_FALSE(events[0].loop);
    EXPECT_EQ(events[0].kind, AudioEvent::Kind::MusicStart);
}

}  // namespace
