/*
 * Drives the music player through a recording audio backend and compares the exact list of start,
 * stop, pause and seek events, plus gain and position, with what each situation should cause.
 * Silent clips written to a temporary content folder stand in for real music, and their lengths
 * are chosen so positions come out as whole frames. Tests either enter scenes that carry a music
 * changer or call the player directly, then step frames so the player's own update runs. Events
 * pile up from the start of a test, so each check that cares about one action clears the recorder
 * just before it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioTestFixture.h"
#include "engine/content/Content.h"
#include "engine/core/Scene.h"
#include "game/ui/InterfaceTestSupport.h"
#include "support/LogCapture.h"
#include "ui/audio/OSTManager.h"
#include "ui/audio/SoundPreferences.h"

namespace korvex::test {
namespace {

using VelmorLib::Audio::OSTManager;
using VelmorLib::Audio::OSTMusicChanger;
using VelmorLib::Audio::SoundPreferences;

/// A music player kept across scenes, and scenes built in code that each name their music.
/// Clips are 8 kHz; a frame (1/16 s) moves the music 500 samples.
class MusicPlayerTest : public AudioFixture {
protected:
    void SetUp() override {
        RegisterInterfaceTypes();
        // The store is shared by the whole process, so a mute or volume left by an earlier test
        // would change the gain seen here.
        ClearSoundPreferences();
        std::filesystem::path root = temp().path() / "content";
        // 40000 samples at 8 kHz are 5 seconds, or 80 frames, so menu and race never reach their
        // end in these tests. The jingle's 1000 samples run out after two frames, for the tests
        // about clips that end.
        WriteSilentWav(root / "sounds" / "menu.wav", 40000);
        WriteSilentWav(root / "sounds" / "race.wav", 40000);
        WriteSilentWav(root / "sounds" / "jingle.wav", 1000);
        engine::Content::SetRoot(root);
        player_ = Spawn("Music").AddComponent<OSTManager>();
    }
    void TearDown() override {
        AudioFixture::TearDown();
        // The content root is process-wide too; it goes back to the shipped folder so later suites
        // do not look in this test's temporary one.
        engine::Content::SetRoot(KORVEX_CONTENT_DIR);
        ClearSoundPreferences();
    }

    /// Switches to a scene whose OSTMusicChanger names `music` (empty: the scene has none).
    void EnterScene(const std::string& name, const std::string& music) {
        auto scene = std::make_unique<engine::Scene>(name);
        if (!music.empty()) {
            auto holder = engine::GameObject::Create("Music Changer");
            holder->AddComponent<OSTMusicChanger>()->musicToChange = music;
            scene->AddRoot(holder);
        }
        engine().SetActiveScene(std::move(scene));
        // The frames let the new scene's changer act, and move music that is already running on by
        // 1000 samples.
        engine().StepFrames(2);
    }

    // Not owned: the component belongs to the "Music" object spawned in SetUp.
    OSTManager* player_ = nullptr;
    LogCapture log_;
};

TEST_F(MusicPlayerTest, EachSceneSwitchesMusicOnlyWhenItsClipDiffers) {
    struct Step {
        const char* scene;
        const char* music;
        const char* playing;
        std::vector<std::string> started;
    };
    // An empty started list means the scene must cause no audio event at all, either because it
    // asks for the clip already playing or because it has no changer.
    const std::vector<Step> steps = {
        {"Main Menu", "sounds/menu.wav", "menu", {"MusicStart menu"}},
        {"Level Select", "sounds/menu.wav", "menu", {}},
        {"Skin Selection", "", "menu", {}},
        {"Level", "sounds/race.wav", "race", {"MusicStop menu", "MusicStart race"}},
        {"Level Again", "sounds/race.wav", "race", {}},
        {"Main Menu", "sounds/menu.wav", "menu", {"MusicStop race", "MusicStart menu"}},
    };
    std::int64_t before = 0;
    for (const Step& step : steps) {
        recorder().ClearEvents();
        EnterScene(step.scene, step.music);
        EXPECT_EQ(Events(), step.started) << step.scene;
        ASSERT_TRUE(engine::Audio::CurrentMusic()) << step.scene;
        EXPECT_EQ(engine::Audio::CurrentMusic()->name(), step.playing) << step.scene;
        if (step.started.empty()) {
            // A silent restart would show here: two frames after starting over, the position could
            // be no more than 1000, which is not past the value kept from the step before.
            EXPECT_GT(engine::Audio::MusicPosition(), before) << step.scene << ": the music went on";
        }
        before = engine::Audio::MusicPosition();
    }
    // The same player is still the instance after six scene changes, so none of them destroyed or
    // replaced it.
    EXPECT_EQ(OSTManager::Instance().Get(), player_);
}

TEST_F(MusicPlayerTest, MuteAndVolumeApplyEveryFrameWithoutStoppingTheMusic) {
    player_->PlayClip(OSTManager::LoadClip("sounds/menu.wav"));
    struct Case {
        int mute;
        float volume;
        float gain;
    };
    // The muted rows keep a non-zero volume and expect gain 0, so mute wins over volume. The last
    // row unmutes again and expects 0.6, so muting does not lose the volume.
    const Case cases[] = {{0, 1, 1}, {0, 0.3f, 0.3f}, {1, 0.3f, 0}, {1, 1, 0}, {0, 0.6f, 0.6f}};
    for (const Case& c : cases) {
        // Written straight into the store, as the settings popup does: the player reads it itself.
        engine::Preferences::Get().SetInt(SoundPreferences::kBGMMute, c.mute);
        engine::Preferences::Get().SetFloat(SoundPreferences::kBGMVolume, c.volume);
        engine().StepFrames(1);
        EXPECT_FLOAT_EQ(recorder().musicGain(), c.gain) << "mute " << c.mute << " volume " << c.volume;
        EXPECT_TRUE(engine::Audio::IsMusicPlaying());
    }
    recorder().ClearEvents();
    EXPECT_TRUE(Events().empty());
}

TEST_F(MusicPlayerTest, AClipThatEndsStartsAgainButPausedMusicStaysPaused) {
    // With looping on, the backend would not report an end; turning it off leaves the restart to
    // the player's own update.
    player_->SetLoop(false);
    player_->PlayClip(OSTManager::LoadClip("sounds/jingle.wav"));
    engine().StepFrames(3);  // 1000 samples last two frames
    // The second start comes from the player noticing the end in its update. No stop event lies
    // between them, because the clip ran out by itself.
    EXPECT_EQ(Events(), (std::vector<std::string>{"MusicStart jingle", "MusicStart jingle"}));

    recorder().ClearEvents();
    engine::Audio::PauseMusic();
    // Five frames are longer than the whole jingle, so a player that took paused music for
    // finished music would have started it again by now.
    engine().StepFrames(5);
    EXPECT_EQ(Events(), std::vector<std::string>{"Pause jingle"});
    EXPECT_TRUE(engine::Audio::IsMusicPaused());
}

TEST_F(MusicPlayerTest, NoClipLeavesTheMusicAlone) {
    engine::ClipHandle menu = OSTManager::LoadClip("sounds/menu.wav");
    player_->PlayClip(menu);
    engine().StepFrames(2);
    recorder().ClearEvents();
    player_->PlayClip(nullptr);
    player_->PlayClip(OSTManager::LoadClip(""));
    player_->PlayClip(menu);
    engine().StepFrames(1);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(player_->CurrentClip(), menu);
    // Two frames before the three calls and one after make 3 x 500 = 1500 samples. Asking again
    // for the clip that is playing must not rewind it, or this would read 500.
    EXPECT_EQ(engine::Audio::MusicPosition(), 1500);
}

TEST_F(MusicPlayerTest, BufferedMusicComesBackWhereItWas) {
    player_->PlayClip(OSTManager::LoadClip("sounds/menu.wav"));
    engine().StepFrames(4);
    player_->BufferOST();
    // Kept in seconds, not samples: 4 frames x 500 = 2000 samples, divided by 8000 is 0.25.
    EXPECT_FLOAT_EQ(player_->bufferedPosition, 0.25f);
    player_->PlayClip(OSTManager::LoadClip("sounds/race.wav"));
    engine().StepFrames(2);
    recorder().ClearEvents();
    player_->UnbufferOST();
    // Order matters: the seek follows the start, since starting a clip begins at its first sample.
    // No frame is stepped after UnbufferOST, so the position below is still exactly 2000.
    EXPECT_EQ(Events(), (std::vector<std::string>{"MusicStop race", "MusicStart menu", "Seek menu"}));
    EXPECT_EQ(engine::Audio::MusicPosition(), 2000);
    EXPECT_EQ(player_->CurrentClip()->name(), "menu");
}

TEST_F(MusicPlayerTest, SamplePositionQueries) {
    EXPECT_FALSE(player_->IsOnLastSample()) << "no clip";
    player_->SetLoop(false);
    player_->PlayClip(OSTManager::LoadClip("sounds/jingle.wav"));
    EXPECT_TRUE(player_->IsOnFirstSample());
    EXPECT_TRUE(player_->IsPlaying());
    // Audio is advanced directly instead of stepping frames, so the player's update cannot restart
    // the finished jingle. 0.0625 s is 500 samples, the middle of the clip; a further 0.1 s is 800
    // more, past its 1000.
    engine::Audio::Advance(0.0625);
    EXPECT_FALSE(player_->IsOnFirstSample());
    EXPECT_FALSE(player_->IsOnLastSample());
    engine::Audio::Advance(0.1);
    EXPECT_TRUE(player_->IsOnLastSample());
}

TEST_F(MusicPlayerTest, ASecondPlayerDestroysItself) {
    engine::GameObject& copy = Spawn("Copy");
    engine::Ref<engine::GameObject> copyRef = copy.RefTo();
    copy.AddComponent<OSTManager>();
    engine().StepFrames(1);
    EXPECT_EQ(OSTManager::Instance().Get(), player_);
    // The whole object goes, not just the extra component, so the weak reference to it turns
    // false.
    EXPECT_FALSE(copyRef);
}

TEST_F(MusicPlayerTest, AnUnreadableClipIsReportedAndChangesNothing) {
    player_->PlayClip(OSTManager::LoadClip("sounds/menu.wav"));
    recorder().ClearEvents();
    EnterScene("Broken", "sounds/missing.wav");
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(player_->CurrentClip()->name(), "menu");
    // Exactly one error: the missing clip is reported once, not again on every frame.
    EXPECT_EQ(log_.Texts(engine::LogLevel::Error).size(), 1u);
}

}  // namespace
}  // namespace korvex::test
