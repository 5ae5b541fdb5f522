/*
 * Tests the loaded settings object and the static helpers around it: field values, level lookup
 * and progression, names derived from scene paths, skill tables by rank, remote advert overrides
 * and labels derived from ids. Tests that need content call Load, which installs the valid fixture
 * files and loads them. The others build small objects by hand or call static functions, so they
 * can use values that content validation would refuse. Many expected values rest on the fixture
 * having two worlds, of 3 and 2 levels, and two skill tables.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/persistence/settings/SettingsFixture.h"
#include "persistence/settings/ContentAddress.h"
#include "persistence/settings/GameSettings.h"
#include "persistence/settings/KorvexSettings.h"

namespace korvex {
namespace {

using settings_test::SettingsContentTest;

class SettingsLevels : public SettingsContentTest {
protected:
    // Loads the valid fixture and returns the shared default settings, which outlive the local
    // result. EXPECT is used because the ASSERT macros need a function that returns void.
    const KorvexSettings& Load() {
        UseValid();
        auto loaded = LoadGameSettings();
        EXPECT_TRUE(loaded.ok()) << loaded.error();
        return *loaded.value();
    }
};

TEST_F(SettingsLevels, FixtureLoadsWithEveryKindOfField) {
    const KorvexSettings& s = Load();
    EXPECT_EQ(s.daysToChangeNickname, 5);
    EXPECT_EQ(s.minDiamonds, 10);  // left out: the default
    EXPECT_EQ(s.proxResetText, "Prox. em {0}");
    EXPECT_EQ(s.hitMessagePattern, "Acertou {0}\n com {1}!");
    EXPECT_EQ(s.syncPlayerPrefsNamesToBeIgnored, std::vector<std::string>{"SFXVolume"});
    EXPECT_EQ(s.transitionTemplate, "templates/transitions/Fade");
    ASSERT_EQ(s.WorldCount(), 2);
    EXPECT_EQ(s.GetWorld(0)->worldName, "Alfa");
    EXPECT_EQ(s.GetWorld(0)->textColor, (engine::Color{1, 128 / 255.0f, 0, 1}));
    EXPECT_EQ(s.GetWorld(1)->unlockPrice, 1000);
    // One count per world, in world order. The progression and level name tests below depend on
    // these sizes.
    EXPECT_EQ(s.GetLevelCounts(), (std::vector<int>{3, 2}));
    ASSERT_EQ(s.powerups.size(), 2u);
    EXPECT_EQ(s.powerups[1]->powerupType, PowerupType::Boost);
    EXPECT_FLOAT_EQ(s.powerups[1]->parameter, 1.2f);
    EXPECT_FLOAT_EQ(s.powerups[0]->weight, 1.0f);
    ASSERT_EQ(s.offertedChapeus.size(), 1u);
    EXPECT_EQ(s.offertedChapeus[0]->skinId, "top_hat");
    EXPECT_EQ(s.offertedChapeus[0]->skinType, SkinPrize::SkinType::Head);
    EXPECT_EQ(s.offerMapping["powerup_boost"], std::vector<std::string>{"powerup_boost_pack_3"});
    EXPECT_EQ(s.skinMinis["top_hat"], "minis/top_hat.png");
    EXPECT_EQ(s.trailTemplates["spark_trail"], "templates/trails/spark_trail");
    ASSERT_EQ(s.skillsByRank.size(), 2u);
    EXPECT_EQ(s.skillsByRank[0].mapping[1].skill->skillType, PowerupSkill::Bomb);
    // One asset however many places name it.
    EXPECT_EQ(s.skillsByRank[0].mapping[1].skill.Get(), s.skillsByRank[1].mapping[0].skill.Get());
}

// An id that differs in case and an empty id both give null, not a fallback level.
TEST_F(SettingsLevels, GetLevelFindsTheFirstWithTheIdOrNothing) {
    const KorvexSettings& s = Load();
    ASSERT_NE(s.GetLevel("beta_one"), nullptr);
    EXPECT_EQ(s.GetLevel("beta_one")->levelName, "Dois");
    EXPECT_FALSE(s.GetLevel("beta_one")->freeFromStart);
    EXPECT_TRUE(s.GetLevel("alpha_one")->freeFromStart);
    EXPECT_EQ(s.GetLevel("Beta_one"), nullptr);  // ordinal comparison
    EXPECT_EQ(s.GetLevel(""), nullptr);
}

// The next level is tried in the same world first, then level 0 of the next world. From (0, 2) the
// candidate is level 3, which a world of 3 levels does not have, so the answer is (1, 0). A level
// index too high for its world is treated like the last level, but a world index out of range
// gives no result.
TEST_F(SettingsLevels, WorldAndLevelAfter) {
    const KorvexSettings& s = Load();  // worlds of 3 and 2 levels
    const struct {
        int world, level;
        bool result;
        int nextWorld, nextLevel;
    } cases[] = {
        {0, 0, true, 0, 1},    // within a world
        {0, 1, true, 0, 2},    // within a world
        {0, 2, true, 1, 0},    // last level of a world that is not the last
        {1, 0, true, 1, 1},    // within a later world
        {1, 1, false, 0, 0},   // last level of the last world
        {1, 7, false, 0, 0},   // past the last level of the last world
        {0, 9, true, 1, 0},    // past the last level of another world
        {2, 0, false, 0, 0},   // no such world
        {-1, 0, false, 0, 0},  // negative world
    };
    for (auto& c : cases) {
        // The starting values of -5 cannot be a valid answer, so the checks below prove that both
        // outputs are set to 0 even when the function returns false.
        int nextWorld = -5, nextLevel = -5;
        EXPECT_EQ(s.GetWorldAndLevelAfter(c.world, c.level, nextWorld, nextLevel), c.result)
            << c.world << "," << c.level;
        EXPECT_EQ(nextWorld, c.nextWorld) << c.world << "," << c.level;
        EXPECT_EQ(nextLevel, c.nextLevel) << c.world << "," << c.level;
    }
}

TEST_F(SettingsLevels, LevelNamesFromScenePaths) {
    // The settings return the file name alone, while the world keeps the folder in front of it. An
    // index out of range gives an empty string: level 3 of a world with 3 levels, or world 5 of 2.
    const KorvexSettings& s = Load();
    EXPECT_EQ(s.GetLevelName(0, 1), "two");
    EXPECT_EQ(s.GetLevelName(1, 1), "final");
    EXPECT_EQ(s.GetWorld(0)->GetLevelName(0), "alpha/one");
    EXPECT_EQ(s.GetWorld(1)->GetLevelName(1), "beta/final");
    EXPECT_EQ(s.GetLevelName(0, 3), "");
    EXPECT_EQ(s.GetLevelName(5, 0), "");
}

// The rank is clamped to the tables that exist. With two tables, ranks 2 and 7 both use table 1,
// and rank -3 uses table 0.
TEST_F(SettingsLevels, SkillTableForRank) {
    const KorvexSettings& s = Load();
    const struct {
        int rank;
        size_t table;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {7, 1}, {-3, 0}};
    for (auto& c : cases) EXPECT_EQ(s.GetSkillsForRank(c.rank), &s.skillsByRank[c.table]) << c.rank;
    // With no tables there is nothing to clamp to, so the result is null.
    EXPECT_EQ(KorvexSettings().GetSkillsForRank(0), nullptr);
}

// The override changes the default instance in place. The reference taken before the call
// therefore sees the new values, and GetDefaultSettings still returns the same object.
TEST_F(SettingsLevels, RemoteAdvertSettingsReachTheDefaultInstance) {
    const KorvexSettings& s = Load();
    EXPECT_FLOAT_EQ(s.secondsBetweenEachInterstitial, 180);
    EXPECT_TRUE(s.interstitialTimerResetsAfterRewarded);
    KorvexSettings::ApplyRemoteAdvertSettings(95.5f, false);
    EXPECT_EQ(KorvexSettings::GetDefaultSettings(), &s);
    EXPECT_FLOAT_EQ(s.secondsBetweenEachInterstitial, 95.5f);
    EXPECT_FALSE(s.interstitialTimerResetsAfterRewarded);
}

TEST(SettingsLevelNames, PathFormsTable) {
    // This world is assembled by hand because "flat.scene.json", which has no folder, could not
    // come from validated content.
    WorldSO world;
    world.levels = {"a/b/c.scene.json", "b/c.scene.json", "x.scene.json/y.scene.json.scene.json",
                    "flat.scene.json"};
    KorvexSettings settings;
    WorldCollection collection;
    // The references point at the local world and collection, so both must stay alive for as long
    // as settings is used.
    collection.worlds.emplace_back("settings/worlds/test", &world);
    settings.worldCollection =
        engine::AssetRef<WorldCollection>("settings/worlds/WorldCollection", &collection);
    const struct {
        int level;
        const char* file;
        const char* folderAndFile;
    } cases[] = {
        {0, "c", "b/c"},
        {1, "c", "b/c"},
        {2, "y", "x.scene.json/y"},  // every occurrence of the extension goes from the file part
        {3, "flat", "flat"},         // refused by validation; still no crash
    };
    // For level 2 the last slash splits the path into "x.scene.json" and
    // "y.scene.json.scene.json". Only the second part loses its extensions, which gives "y" and
    // "x.scene.json/y".
    for (auto& c : cases) {
        EXPECT_EQ(settings.GetLevelName(0, c.level), c.file) << c.level;
        EXPECT_EQ(world.GetLevelName(c.level), c.folderAndFile) << c.level;
    }
}

// A valid path has a named folder, a slash, a non-empty file name and the ending ".scene.json". An
// empty folder name is refused both at the start and before the file, and so is a file that is
// nothing but the extension.
TEST(SettingsLevelNames, ScenePathRule) {
    const struct {
        const char* path;
        bool ok;
    } cases[] = {
        {"levels/world1/level1.scene.json", true},
        {"world1/level1.scene.json", true},
        {"level1.scene.json", false},
        {"levels//level1.scene.json", false},
        {"/level1.scene.json", false},
        {"levels/level1.json", false},
        {"levels/.scene.json", false},
        {"levels/level1.scene.json/", false},
        {"", false},
    };
    for (auto& c : cases) EXPECT_EQ(IsLevelScenePath(c.path), c.ok) << c.path;
}

// A value outside the enumeration is shown as its number, so 7 gives "7".
TEST(SettingsLevelTypes, DisplayNames) {
    const struct {
        LevelType type;
        const char* name;
    } cases[] = {
        {LevelType::Circuit, "Circuito"},
        {LevelType::Lap, "Voltas"},
        {LevelType::Key, "Chave"},
        {static_cast<LevelType>(7), "7"},
    };
    for (auto& c : cases) {
        NormalLevelSO level;
        level.levelType = c.type;
        EXPECT_EQ(level.GetTypeDisplayName(), c.name);
    }
}

// The hat label drops "_head" and the body label drops "_body"; "stickman" then becomes "normal"
// and "llama" becomes "lhama". An id with the other suffix is left whole: "llama_head" stays
// unchanged as a body label, so the swap does not apply to part of an id.
TEST(SettingsSkinLabels, ResolverLabelsTable) {
    const struct {
        const char* id;
        const char* hat;
        const char* body;
    } cases[] = {
        {"stickman_head", "normal", "stickman_head"},
        {"stickman_body", "stickman_body", "normal"},
        {"llama_head", "lhama", "llama_head"},
        {"llama_body", "llama_body", "lhama"},
        {"cowboy_head", "cowboy", "cowboy_head"},
        {"robot_body", "robot_body", "robot"},
        {"a_head_b_head", "a_b", "a_head_b_head"},  // every occurrence
        {"plain", "plain", "plain"},
        {"Llama_head", "Llama", "Llama_head"},  // ordinal, case-sensitive
    };
    for (auto& c : cases) {
        EXPECT_EQ(KorvexSettings::ItemIdToResolverLabelHat(c.id), c.hat) << c.id;
        EXPECT_EQ(KorvexSettings::ItemIdToResolverLabelBody(c.id), c.body) << c.id;
    }
}

}  // namespace
}  // namespace korvex
