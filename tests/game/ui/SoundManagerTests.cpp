/*
 * Follows a sound effect from its name to what is heard: the library entry is looked up, its
 * volume is multiplied by the caller's volume, the stored preferences and, for 3D effects, a
 * distance gain, and the audio recorder notes the resulting one-shot. The fixture swaps in a small
 * library and a temp content root, then spawns one manager that the static SoundManager calls
 * reach. Library, content root and preferences are shared by the whole process, so teardown puts
 * them back. A last test outside the fixture checks the library the game ships with.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/AudioTestFixture.h"
#include "engine/camera/Camera.h"
#include "engine/content/Content.h"
#include "engine/core/Scene.h"
#include "engine/platform/Preferences.h"
#include "game/support/EffectNames.h"
#include "game/ui/InterfaceTestSupport.h"
#include "persistence/settings/DictCollections.h"
#include "support/LogCapture.h"
#include "ui/audio/SFXControl.h"
#include "ui/audio/SoundManager.h"
#include "ui/audio/SoundPreferences.h"

namespace korvex::test {
namespace {

using VelmorLib::Audio::SFXControl;
using VelmorLib::Audio::SoundManager;
using VelmorLib::Audio::SoundPreferences;

/// A sound manager playing from a library built here, with clips in a temp content folder.
class SoundManagerTest : public AudioFixture {
protected:
    // Order matters: a manager takes its volumes from the stored preferences when it starts, so
    // these are cleared, and the library and content root set, before it is spawned. The stepped
    // frame lets it start, and clearing the recorder leaves tests with their own events only.
    void SetUp() override {
        RegisterInterfaceTypes();
        ClearSoundPreferences();
        std::filesystem::path root = temp().path() / "content";
        for (const char* name : {"click", "soft", "hiss"})
            WriteSilentWav(root / "sounds" / (std::string(name) + ".wav"), 800);
        engine::Content::SetRoot(root);
        // The entries stand for the ways a lookup can end: playable at full or half volume,
        // switched off, without a clip, and with a clip path that was never written to disk.
        library_.Add("click", {.enabled = true, .audioClip = "sounds/click.wav", .volume = 1});
        library_.Add("soft", {.enabled = true, .audioClip = "sounds/soft.wav", .volume = 0.5f});
        library_.Add("off", {.enabled = false, .audioClip = "sounds/click.wav", .volume = 1});
        library_.Add("silent", {.enabled = true, .audioClip = "", .volume = 1});
        library_.Add("broken", {.enabled = true, .audioClip = "sounds/not_there.wav", .volume = 1});
        library_.Add("hiss", {.enabled = true, .audioClip = "sounds/hiss.wav", .volume = 0.5f});
        SoundManager::SetLibrary(&library_);
        manager_ = Spawn("Sound Manager").AddComponent<SoundManager>();
        engine().StepFrames(1);
        recorder().ClearEvents();
    }
    void TearDown() override {
        AudioFixture::TearDown();
        // The library pointer refers to a member of this fixture, so it must be dropped before the
        // fixture is destroyed.
        SoundManager::SetLibrary(nullptr);
        engine::Content::SetRoot(KORVEX_CONTENT_DIR);
        ClearSoundPreferences();
    }

    // Spawns a new object per call. The returned transform belongs to that object and is valid as
    // long as the object lives.
    engine::Transform& PlaceAt(engine::Vec3 position) {
        engine::GameObject& target = Spawn("Target");
        target.transform().SetPosition(position);
        return target.transform();
    }

    StringClipDict library_;
    // Not owned. The pointer is of no use once a test has destroyed the manager's game object.
    SoundManager* manager_ = nullptr;
    LogCapture log_;
};

TEST_F(SoundManagerTest, PlaysTheNamedClipAtLibraryVolumeTimesGivenVolume) {
    struct Case {
        const char* key;
        float volume;
        const char* heard;
    };
    const Case cases[] = {
        {"click", 1, "OneShot click 100"},
        {"click", 0.3f, "OneShot click 30"},
        {"soft", 1, "OneShot soft 50"},
        {"soft", 0.5f, "OneShot soft 25"},
    };
    // The recorder writes the final volume as a percentage, so soft at library volume 0.5 played
    // at 0.5 gives 0.5 x 0.5 = 25.
    for (const Case& c : cases) {
        recorder().ClearEvents();
        SoundManager::PlaySFX(c.key, c.volume);
        EXPECT_EQ(Events(true), std::vector<std::string>{c.heard}) << c.key << " at " << c.volume;
    }
    recorder().ClearEvents();
    // Without a volume argument the effect plays at 1. Two calls in the same frame must give two
    // events, so neither call is merged with or cut off by the other.
    SoundManager::PlaySFX("click");
    SoundManager::PlaySFX("click");
    EXPECT_EQ(Events(true), (std::vector<std::string>{"OneShot click 100", "OneShot click 100"}))
        << "effects overlap";
}

TEST_F(SoundManagerTest, AbsentDisabledOrClipLessEffectsPlayNothingAndWarnOncePerName) {
    struct Case {
        const char* key;
        const char* warning;  // empty: nothing logged
    };
    const Case cases[] = {
        {"missing", "Trying to play SFX missing that is not registered"},
        {"off", ""},
        {"silent", "Trying to play SFX silent that has AudioClip null"},
        {"broken", "Trying to play SFX broken that has AudioClip null"},
    };
    for (const Case& c : cases) {
        // Four attempts per name, three flat and one in 3D, must share a single warning, so the
        // record of names already warned about has to span both calls.
        for (int i = 0; i < 3; ++i) SoundManager::PlaySFX(c.key);
        engine::GameObject& at = Spawn("Far");
        SoundManager::Play3DSFX(c.key, at.transform());
    }
    EXPECT_TRUE(Events().empty());
    std::vector<std::string> expected;
    // Builds the expected list in case order. The disabled entry has an empty warning and is
    // skipped, which leaves three lines.
    for (const Case& c : cases)
        if (*c.warning) expected.push_back(c.warning);
    EXPECT_EQ(log_.Texts(engine::LogLevel::Warning), expected);
    auto errors = log_.Texts(engine::LogLevel::Error);
    // Only the broken entry names a file that cannot be read. Its load error comes on top of the
    // warning and must not repeat with each of the four attempts.
    ASSERT_EQ(errors.size(), 1u) << "the unreadable file is reported once";
    EXPECT_NE(errors[0].find("not_there.wav"), std::string::npos) << errors[0];
}

TEST_F(SoundManagerTest, MuteAndVolumePreferencesApplyAtOnceAndAreStored) {
    struct Case {
        bool mute;
        float volume;
        std::vector<std::string> heard;
    };
    const std::vector<Case> cases = {
        {false, 1, {"OneShot click 100"}},
        {false, 0.4f, {"OneShot click 40"}},
        {true, 0.4f, {}},
        {false, 0.4f, {"OneShot click 40"}},
        {true, 1, {}},
        {false, 1, {"OneShot click 100"}},
    };
    for (const Case& c : cases) {
        // Mute is set before volume on purpose: in the muted rows the later volume change must not
        // make the effect audible again.
        SoundPreferences::SetSFXMute(c.mute);
        SoundPreferences::SetSFXVolume(c.volume);
        recorder().ClearEvents();
        SoundManager::PlaySFX("click");
        EXPECT_EQ(Events(true), c.heard) << "mute " << c.mute << " volume " << c.volume;
        // The fallback of -1 tells a value that was never stored from a stored 0.
        EXPECT_EQ(engine::Preferences::Get().GetInt("SFXMute", -1), c.mute ? 1 : 0);
        EXPECT_FLOAT_EQ(engine::Preferences::Get().GetFloat("SFXVolume", -1), c.volume);
    }
}

TEST_F(SoundManagerTest, StoredPreferencesAreWhatANewManagerStartsWith) {
    // Written straight to the preferences, past the setters, so nothing reaches the engine volumes
    // yet. Those are then put at 1, and the values checked below can come only from the new
    // manager reading the store.
    engine::Preferences::Get().SetInt("SFXMute", 0);
    engine::Preferences::Get().SetFloat("SFXVolume", 0.25f);
    engine::Preferences::Get().SetInt("BGMMute", 1);
    engine::Preferences::Get().SetFloat("BGMVolume", 0.5f);
    // As a fresh process would have it: nothing applied yet.
    engine::Audio::SetEffectsVolume(1);
    engine::Audio::SetMusicVolume(1);
    engine::Destroy(&manager_->gameObject());
    engine().StepFrames(1);
    // The old manager has to be gone first, since a second manager beside a living one is removed
    // as a copy.
    ASSERT_FALSE(SoundManager::Instance());

    Spawn("Next Manager").AddComponent<SoundManager>();
    engine().StepFrames(1);
    EXPECT_FLOAT_EQ(engine::Audio::EffectsVolume(), 0.25f);
    // Music is stored as muted at 0.5, and mute wins, so the engine volume is 0.
    EXPECT_FLOAT_EQ(engine::Audio::MusicVolume(), 0.0f);
    SoundManager::PlaySFX("click");
    EXPECT_EQ(Events(true), std::vector<std::string>{"OneShot click 25"});
}

TEST_F(SoundManagerTest, Play3DAttenuatesByPlaneDistanceFromTheCamera) {
    engine::GameObject& camera = Spawn("Camera");
    camera.AddComponent<engine::Camera>();
    camera.transform().SetPosition(engine::Vec3{3, 4, -10});
    // Full at the camera, 0.2 from falloffScale (20 units) on.
    manager_->falloff3D = engine::FloatCurve::Linear(0, 1, 1, 0.2f);
    struct Case {
        engine::Vec3 at;
        int heard;  // percent
    };
    // Distance is measured in x and y, divided by 20 and looked up on the curve. For (9, 12) the
    // offset from the camera is (6, 8), so 10 units, position 0.5 and gain 1 - 0.5 x 0.8 = 0.6.
    const Case cases[] = {
        {{3, 4, 0}, 100},    // at the camera; depth is ignored
        {{3, 4, 50}, 100},   //
        {{9, 12, 0}, 60},    // 10 units: half way along the curve
        {{-9, -12, 7}, 20},  // 20 units: the end of the curve
        {{3, 44, 0}, 20},    // 40 units: past the end the last value holds
        {{-3, 12, 0}, 60},   // any direction
    };
    for (const Case& c : cases) {
        recorder().ClearEvents();
        SoundManager::Play3DSFX("click", PlaceAt(c.at));
        EXPECT_EQ(Events(true), std::vector<std::string>{"OneShot click " + std::to_string(c.heard)})
            << c.at.x << ", " << c.at.y << ", " << c.at.z;
    }
    recorder().ClearEvents();
    // The gain of 0.6 at 10 units times the library's 0.5 times the caller's 0.5 gives 0.15.
    SoundManager::Play3DSFX("soft", PlaceAt({9, 12, 0}), 0.5f);
    EXPECT_EQ(Events(true), std::vector<std::string>{"OneShot soft 15"}) << "curve x library x caller";
}

TEST_F(SoundManagerTest, DefaultCurveFadesToSilenceAtFalloffScale) {
    engine::Camera* camera = Spawn("Camera").AddComponent<engine::Camera>();
    (void)camera;
    // The default curve is a straight line from 1 to 0 over 20 units, so 5 units give 1 - 5/20 =
    // 0.75, and distances beyond 20 stay at 0 without going negative.
    const std::pair<float, float> cases[] = {{0, 1}, {5, 0.75f}, {10, 0.5f}, {20, 0}, {35, 0}};
    for (auto [distance, gain] : cases)
        EXPECT_NEAR(manager_->GainAtDistance(distance), gain, 1e-5f) << distance;
    SoundManager::Play3DSFX("click", PlaceAt({25, 0, 0}));
    EXPECT_TRUE(Events().empty()) << "silent one-shots are not played at all";
}

TEST_F(SoundManagerTest, CompetitorsAtVolumeZeroAreNeverHeard) {
    Spawn("Camera").AddComponent<engine::Camera>();
    // Placed at the camera so that distance takes nothing away and the volume argument alone
    // decides what is heard.
    engine::Transform& near = PlaceAt({0, 0, 0});
    const std::pair<float, std::vector<std::string>> cases[] = {
        {1, {"OneShot click 100"}},
        {0, {}},
    };
    for (const auto& [volume, heard] : cases) {
        recorder().ClearEvents();
        SoundManager::Play3DSFX("click", near, volume);
        SoundManager::PlaySFX("soft", volume);
        std::vector<std::string> expected = heard;
        if (volume > 0) expected.push_back("OneShot soft 50");
        EXPECT_EQ(Events(true), expected) << "volume " << volume;
    }
    // The static calls must also cope with no manager being there. The stepped frame lets the
    // destruction take effect before they are tried.
    engine::Destroy(&manager_->gameObject());
    engine().StepFrames(1);
    recorder().ClearEvents();
    SoundManager::Play3DSFX("click", near, 1);
    SoundManager::PlaySFX("soft", 1);
    EXPECT_TRUE(Events().empty()) << "without a manager nothing plays";
}

TEST_F(SoundManagerTest, OneManagerSurvivesSceneChangesAndCopiesGo) {
    engine::GameObject& copy = Spawn("Copy");
    // A weak reference reads as false once its object is destroyed, which the plain reference to
    // the copy could not show.
    engine::Ref<engine::GameObject> copyRef = copy.RefTo();
    copy.AddComponent<SoundManager>();
    engine().StepFrames(1);
    EXPECT_EQ(SoundManager::Instance().Get(), manager_);
    EXPECT_FALSE(copyRef);
    // Replaces the whole active scene. The first manager must outlive the scene it was spawned in
    // and still be the instance.
    engine().SetActiveScene(std::make_unique<engine::Scene>("Next"));
    engine().StepFrames(1);
    ASSERT_EQ(SoundManager::Instance().Get(), manager_);
    SoundManager::PlaySFX("click");
    EXPECT_EQ(Events(), std::vector<std::string>{"OneShot click"});
}

TEST_F(SoundManagerTest, ButtonAndAnimationBindingsPlayByName) {
    engine::GameObject& button = Spawn("Button");
    button.AddComponent<VelmorLib::Audio::PlaySFX>()->key = "click";
    button.AddComponent<VelmorLib::Audio::SoundActions>()->soundId = "soft";
    // Added in code, the components are found by their type's registered methods.
    EXPECT_EQ(button.SendEvent("Play"), 1);
    EXPECT_EQ(button.SendEvent("PlaySound"), 1);
    EXPECT_EQ(Events(), (std::vector<std::string>{"OneShot click", "OneShot soft"}));
}

TEST_F(SoundManagerTest, SFXControlKeepsItsLoopAtTheLibraryVolumeUnderTheEffectsSettings) {
    engine::GameObject& zipLine = Spawn("Zip Line");
    auto* control = zipLine.AddComponent<SFXControl>();
    control->sfxId = "hiss";
    control->playOnStart = true;
    engine().StepFrames(1);
    ASSERT_TRUE(control->IsPlaying());
    // A loop is no one-shot event, so its volume is read from the recorder by the id of the audio
    // source.
    int source = control->audioSource().id();
    struct Case {
        bool mute;
        float volume;
        float heard;
    };
    // The clip's library volume is 0.5, so an effects volume of 0.5 gives 0.25. The last row
    // returns to the start to show that unmuting restores the loop.
    const Case cases[] = {{false, 1, 0.5f}, {false, 0.5f, 0.25f}, {true, 0.5f, 0}, {false, 1, 0.5f}};
    for (const Case& c : cases) {
        SoundPreferences::SetSFXMute(c.mute);
        SoundPreferences::SetSFXVolume(c.volume);
        engine().StepFrames(1);
        EXPECT_FLOAT_EQ(recorder().SourceVolume(source), c.heard)
            << "mute " << c.mute << " volume " << c.volume;
        EXPECT_TRUE(control->IsPlaying()) << "muting silences the loop without stopping it";
    }
    // Deactivating the object stops the loop at once, without a frame in between.
    zipLine.SetActive(false);
    EXPECT_FALSE(control->IsPlaying());
}

}  // namespace
}  // namespace korvex::test

namespace korvex::test {
namespace {

TEST(SoundLibrary, EveryEffectTheGamePlaysHasAnEnabledReadableClip) {
    RegisterInterfaceTypes();
    LogCapture log;
    engine::Content::SetRoot(KORVEX_CONTENT_DIR);
    // With no library set, Library() has to fall back to the one named by the game's settings.
    VelmorLib::Audio::SoundManager::SetLibrary(nullptr);
    const StringClipDict* library = VelmorLib::Audio::SoundManager::Library();
    ASSERT_NE(library, nullptr) << "the game settings load";
    for (const char* name : kEffectNames) {
        const ClipData* entry = library->Find(name);
        // An assertion and not an expectation, because the entry is dereferenced right after. The
        // clip below is guarded the same way.
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_TRUE(entry->enabled) << name;
        engine::ClipHandle clip = VelmorLib::Audio::SoundManager::ClipOf(*entry);
        ASSERT_TRUE(clip) << name << ": " << entry->audioClip;
        EXPECT_GT(clip->frameCount(), 0) << name;
    }
    EXPECT_TRUE(log.Texts(engine::LogLevel::Error).empty());
}

}  // namespace
}  // namespace korvex::test
