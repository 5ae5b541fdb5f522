/*
 * Checks that loading the settings refuses bad content with an exact message and hands out one
 * shared instance for good content. A test lays out a content root from fixture layers, calls
 * LoadGameSettings, and compares the result with what GetDefaultSettings returns afterwards. The
 * broken fixtures are overlays on the valid one, listed in a table that must match the folders on
 * disk. Further tests cover several problems in one load, missing files, recovery after a failed
 * load, and the lifetime of instances from an earlier root.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/persistence/settings/SettingsFixture.h"
#include "persistence/settings/GameSettings.h"

namespace korvex {
namespace {

using settings_test::SettingsContentTest;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class SettingsValidation : public SettingsContentTest {};

// One fixture per rule under tests/data/settings/broken/<name>: files that replace the ones of
// the valid fixture. Each must fail start-up with exactly this message.
struct BrokenCase {
    // Folder under broken/ that is laid over the valid fixture, also shown as the trace label when
    // a case fails.
    const char* name;
    // The whole error text, compared for equality. A fixture with several problems has one line
    // for each, as in "level_without_scene".
    const char* error;
};

// A message starts with the path of the asset at fault, then names the field, sometimes a key, and
// the problem. In "bad_field_value" the fault lies in a referenced file, so the text carries the
// chain of files and fields that leads from the settings down to it. The order of the rows does
// not matter, but a new folder needs a new row.
const BrokenCase kBrokenCases[] = {
    {"no_world_collection",
     "content/settings/KorvexSettings.json: field \"worldCollection\": no world collection"},
    {"no_worlds",
     "content/settings/worlds/WorldCollection.json: field \"worlds\": no worlds (the game needs at least "
     "one)"},
    {"null_world", "content/settings/worlds/WorldCollection.json: field \"worlds[2]\": no world"},
    {"world_without_levels",
     "content/settings/worlds/world2.json: field \"levels\": no levels (a world needs at least one)"},
    {"level_path_one_component",
     "content/settings/worlds/world1.json: field \"levels[1]\": \"two.scene.json\" is not a level scene path "
     "(folder/level.scene.json)"},
    {"level_path_wrong_extension",
     "content/settings/worlds/world1.json: field \"levels[2]\": \"levels/alpha/three.json\" is not a level "
     "scene "
     "path (folder/level.scene.json)"},
    {"world_trophy_table_short",
     "content/settings/worlds/world2.json: field \"trophyPrizesPerRank\": 3 entries, needs at least 4 (ranks "
     "0 "
     "to 3)"},
    {"global_multiply_table_short",
     "content/settings/KorvexSettings.json: field \"trophyMultiplyValues\": 2 entries, needs at least 4 "
     "(ranks 0 "
     "to 3)"},
    {"null_level", "content/settings/KorvexSettings.json: field \"levels[1]\": no level"},
    {"duplicate_level_id",
     "content/settings/levels/two.json: field \"levelId\", key \"alpha_one\": already the id of levels[0] "
     "(content/settings/levels/one.json); level ids must be unique"},
    {"empty_level_id",
     "content/settings/levels/one.json: field \"levelId\": empty (a level is looked up by its id)"},
    {"level_without_scene",
     "content/settings/worlds/world1.json: field \"levels[1]\": \"levels/alpha/missing.scene.json\" does not "
     "exist\n"
     "content/settings/levels/one.json: field \"scene\": \"levels/alpha/gone.scene.json\" does not exist"},
    {"level_scene_path",
     "content/settings/levels/one.json: field \"scene\": \"alpha.scene.json\" is not a level scene path "
     "(folder/level.scene.json)"},
    {"powerup_without_offer",
     "content/settings/KorvexSettings.json: field \"offerMapping\", key \"powerup_boost\": missing (every "
     "powerup needs its quick offer)"},
    {"duplicate_powerup_id",
     "content/settings/powerups/boost.json: field \"powerupId\", key \"powerup_freeze\": already the id of "
     "powerups[0]"},
    {"null_powerup", "content/settings/KorvexSettings.json: field \"powerups[1]\": no powerup"},
    {"no_skill_tables",
     "content/settings/KorvexSettings.json: field \"skillsByRank\": no skill tables (needs at least one)"},
    {"skill_table_null_skill",
     "content/settings/KorvexSettings.json: field \"skillsByRank[1].mapping[1].skill\": no skill"},
    {"skill_table_gives_nothing",
     "content/settings/KorvexSettings.json: field \"skillsByRank[0]\": gives no skill (needs a skill with a "
     "positive weight)"},
    {"offered_hat_not_head",
     "content/settings/prizes/top_hat.json: field \"skinType\", key \"top_hat\": a hat offered for a video "
     "must "
     "be a Head skin"},
    {"null_offered_hat", "content/settings/KorvexSettings.json: field \"offertedChapeus[0]\": no prize"},
    {"duplicate_icon_key",
     "content/settings/KorvexSettings.json: field \"skinIcons[2].key\": key \"top_hat\" is already used by "
     "entry "
     "[1]; rename it, e.g. \"top_hat_1\""},
    {"duplicate_sound_key",
     "content/settings/KorvexSettings.json: field \"sounds[3].key\": key \"jump\" is already used by entry "
     "[0]; "
     "rename it, e.g. \"jump_clone\""},
    {"missing_initial_items",
     "content/settings/KorvexCatalog.json: field \"catalogBundles\", key \"initial_items\": missing (a new "
     "save "
     "starts with it)"},
    {"bundle_unknown_item",
     "content/settings/KorvexCatalog.json: field \"catalogBundles[1].items[0]\", key \"ghost_item\": not an "
     "item "
     "of the catalogue"},
    {"store_unknown_item",
     "content/settings/stores/skins_head.json: field \"items[1]\", key \"ghost_hat\": not an item of the "
     "catalogue"},
    {"store_custom_data",
     "content/settings/stores/skins_head.json: field \"items[0].customData\", key \"stickman_head\": "
     "\"order: 3\" "
     "is neither empty nor a JSON object"},
    {"null_store", "content/settings/KorvexCatalog.json: field \"stores[0]\": no store"},
    {"missing_default_skin",
     "content/settings/KorvexCatalog.json: field \"catalogItems\", key \"default_trail\": missing (every "
     "runner "
     "wears it until it equips another Trail; it must be a catalogue item of class \"Trail\")"},
    {"skin_without_icon",
     "content/settings/KorvexSettings.json: field \"skinIcons\", key \"top_hat\": missing (every skin of the "
     "catalogue needs an icon)"},
    {"hat_without_mini",
     "content/settings/KorvexSettings.json: field \"skinMinis\", key \"top_hat\": missing (every hat needs a "
     "mini)"},
    {"trail_without_template",
     "content/settings/KorvexSettings.json: field \"trailTemplates\", key \"spark_trail\": missing (every "
     "trail "
     "needs a template)"},
    {"offered_hat_not_in_catalogue",
     "content/settings/prizes/top_hat.json: field \"skinId\", key \"mystery_hat\": not a hat of the "
     "catalogue"},
    {"offer_target_unknown",
     "content/settings/KorvexSettings.json: field \"offerMapping\", key \"powerup_boost\": \"ghost_pack\" is "
     "not "
     "an item of the catalogue"},
    {"bad_field_value",
     "content/settings/KorvexSettings.json: field \"worldCollection\": content/settings/worlds/"
     "WorldCollection.json: field \"worlds[0]\": content/settings/worlds/world1.json: field \"unlockPrice\": "
     "expected a whole number, got \"cheap\""},
};

TEST_F(SettingsValidation, ValidFixtureLoads) {
    // The baseline for the broken cases: if the valid layer itself failed to load, their messages
    // would say nothing about the overlays.
    UseValid();
    auto loaded = LoadGameSettings();
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    // The load and the accessor must give the same instance, not two equal ones.
    EXPECT_EQ(loaded.value(), KorvexSettings::GetDefaultSettings());
}

TEST_F(SettingsValidation, EveryBrokenFixtureFailsWithItsMessage) {
    size_t fixtures = 0;
    // Counting the folders catches a fixture without a case, and the is_directory check below
    // catches a case without a fixture. With no name repeated in the table, the two together make
    // the match one to one.
    for (auto& entry : std::filesystem::directory_iterator(settings_test::SettingsData("broken"))) {
        (void)entry;
        ++fixtures;
    }
    EXPECT_EQ(fixtures, std::size(kBrokenCases)) << "every fixture folder needs a case here";
    for (const BrokenCase& c : kBrokenCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(std::filesystem::is_directory(settings_test::SettingsData("broken") / c.name));
        // The layer order matters, since the broken files must overwrite the valid ones. The
        // joined string is a temporary seen through a string_view; it lives until the call
        // returns, and the copying is done by then. The call also makes a new root, so settings
        // kept for the previous case cannot be returned here.
        UseLayers({"valid", std::string("broken/") + c.name});
        auto loaded = LoadGameSettings();
        // A fatal check, because error() is read next. It ends the loop, whereas a mere difference
        // in text lets the remaining cases run.
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error(), c.error);
        // After a refused load the accessor gives null, so callers cannot get hold of settings
        // that failed the checks.
        EXPECT_EQ(KorvexSettings::GetDefaultSettings(), nullptr);
    }
}

TEST_F(SettingsValidation, ProblemsOfSeveralAssetsAreReportedTogether) {
    // The two reported problems sit in different files, so the second layer does not undo the
    // first. The load has to go on after the first problem and join the messages with a line
    // break, the settings before the store.
    UseLayers({"valid", "broken/no_skill_tables", "broken/store_unknown_item"});
    auto loaded = LoadGameSettings();
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(
        loaded.error(),
        "content/settings/KorvexSettings.json: field \"skillsByRank\": no skill tables (needs at least one)\n"
        "content/settings/stores/skins_head.json: field \"items[1]\", key \"ghost_hat\": not an item of the "
        "catalogue");
}

TEST_F(SettingsValidation, AMissingAssetFailsAndIsNotRememberedAsEmpty) {
    UseValid();
    std::filesystem::path settingsFile = Root() / "settings" / "KorvexSettings.json";
    std::filesystem::path aside = Root() / "aside.json";
    // The file is moved within the same root and the root is not set again. The second load below
    // therefore runs under the same root folder, where a remembered failure would show up.
    std::filesystem::rename(settingsFile, aside);

    auto missing = LoadGameSettings();
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(
        missing.error(),
        "no content at address \"settings/KorvexSettings\" (content/settings/KorvexSettings.json does not "
        "exist)");
    EXPECT_EQ(KorvexSettings::GetDefaultSettings(), nullptr);
    // The last error in the log must be the same text, so neither the load nor the accessor may
    // log a different error after it.
    EXPECT_EQ(log_.Texts(engine::LogLevel::Error).back(), missing.error());

    std::filesystem::rename(aside, settingsFile);
    // The file is back and nothing else has changed, so this succeeds only if the earlier failure
    // was not kept.
    auto found = LoadGameSettings();
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_EQ(KorvexSettings::GetDefaultSettings(), found.value());
}

TEST_F(SettingsValidation, AMissingCatalogueFailsTheSettings) {
    UseValid();
    // The settings file itself stays in place and valid; the missing catalogue alone must make the
    // load fail.
    std::filesystem::remove(Root() / "settings" / "KorvexCatalog.json");
    auto loaded = LoadGameSettings();
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(
        loaded.error(),
        "no content at address \"settings/KorvexCatalog\" (content/settings/KorvexCatalog.json does not "
        "exist)");
}

TEST_F(SettingsValidation, DefaultsAreLoadedOncePerContentRoot) {
    UseValid();
    const KorvexSettings* first = KorvexSettings::GetDefaultSettings();
    // Fatal, because the pointer is compared and read below.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(KorvexSettings::GetDefaultSettings(), first);
    // A direct load after the accessor has run must return the instance already made for this root
    // and not build another.
    EXPECT_EQ(LoadGameSettings().value(), first);
    const KorvexCatalog* catalog = KorvexCatalog::GetDefaultSettings();
    ASSERT_NE(catalog, nullptr);
    EXPECT_EQ(catalog->GetCatalogItem("top_hat")->itemClass, "Hat");

    UseValid();  // a fresh root: its own instances, while the old ones stay readable
    const KorvexSettings* second = KorvexSettings::GetDefaultSettings();
    ASSERT_NE(second, nullptr);
    // The content of both roots is the same, so just the addresses can tell the instances apart.
    EXPECT_NE(second, first);
    // Reads through the old pointer after the second load. If the new root replaced the old
    // instance in place or freed it, this value from the valid fixture could not be relied on.
    EXPECT_EQ(first->buildVersion, 12);
}

}  // namespace
}  // namespace korvex
