/*
 * Checks that sounds requested through the race channels reach the sound manager while one lives,
 * and that the same request is dropped before it is created and after it is destroyed. The clip
 * library, content root and preferences outlive a single test, so they are set up first and put
 * back at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/audio/AudioTestFixture.h"
#include "engine/content/Content.h"
#include "game/ui/InterfaceTestSupport.h"
#include "hud/LevelModules.h"
#include "persistence/settings/DictCollections.h"
#include "race/RaceChannels.h"
#include "ui/audio/SoundManager.h"

namespace korvex::test {
namespace {

using VelmorLib::Audio::SoundManager;

using HudRaceSound = AudioFixture;

TEST_F(HudRaceSound, RaceSoundsArePlayedByTheSoundManagerWhileOneLives) {
    ASSERT_TRUE(InitLevelModules());
    ClearSoundPreferences();
    const std::filesystem::path root = temp().path() / "content";
    WriteSilentWav(root / "sounds" / "soft.wav", 800);
    engine::Content::SetRoot(root);
    StringClipDict library;
    library.Add("soft", {.enabled = true, .audioClip = "sounds/soft.wav", .volume = 0.5f});
    SoundManager::SetLibrary(&library);

    engine::GameObject& at = Spawn("Runner");
    RaceChannels::Get().PlaySFX("soft");
    EXPECT_TRUE(Events().empty()) << "no manager yet";

    SoundManager* manager = Spawn("Sound Manager").AddComponent<SoundManager>();
    engine().StepFrames(1);
    recorder().ClearEvents();
    RaceChannels::Get().PlaySFX("soft", 0.5f);
    RaceChannels::Get().Play3DSFX("soft", at.transform());
    // The library's volume is multiplied by the call's: 0.5 * 0.5 gives 25, and the 3D call
    // without a factor gives 50.
    EXPECT_EQ(Events(true), (std::vector<std::string>{"OneShot soft 25", "OneShot soft 50"}));

    engine::Destroy(&manager->gameObject());
    engine().StepFrames(1);
    recorder().ClearEvents();
    RaceChannels::Get().PlaySFX("soft");
    EXPECT_TRUE(Events().empty());

    // The library is a local, so the manager's pointer to it is cleared before it goes out of
    // scope.
    SoundManager::SetLibrary(nullptr);
    engine::Content::SetRoot(KORVEX_CONTENT_DIR);
    ClearSoundPreferences();
}

}  // namespace
}  // namespace korvex::test
