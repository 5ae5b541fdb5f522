/*
 * Holds the shipped settings and catalogue to what the game relies on: scene lists, effect names,
 * powerups, skills, stores, prizes and the items of a new save. SetUp points the content root at
 * the real folder and loads both assets, and the tests then follow ids from one to the other. A
 * failure here can come from an edit to the content as well as from a change in code.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/content/Content.h"
#include "engine/content/FieldCodecs.h"
#include "game/persistence/settings/SettingsFixture.h"
#include "game/support/EffectNames.h"
#include "persistence/settings/GameSettings.h"

namespace korvex {
namespace {

// The shipped content under content/settings.
class SettingsRealContent : public settings_test::SettingsContentTest {
protected:
    // The base SetUp runs first, then the root is set, then the load, which resolves its addresses
    // against that root. A failed ASSERT in SetUp makes gtest skip the test body, so the tests may
    // use both pointers without checking them.
    void SetUp() override {
        SettingsContentTest::SetUp();
        engine::Content::SetRoot(KORVEX_CONTENT_DIR);
        auto loaded = LoadGameSettings();
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        settings_ = loaded.value();
        catalog_ = KorvexCatalog::GetDefaultSettings();
        ASSERT_NE(catalog_, nullptr);
    }

    // Borrowed, not owned: the pointers outlive the local load result in SetUp, and the fixture
    // does not delete them.
    const KorvexSettings* settings_ = nullptr;
    const KorvexCatalog* catalog_ = nullptr;
};

// Worlds list only the courses that exist (the load refuses a missing scene): six in the
// first world, the second's first four so far.
TEST_F(SettingsRealContent, WorldsOfBuiltLevelsEachWithUniqueScenes) {
    ASSERT_GE(settings_->WorldCount(), 2);
    std::set<std::string> scenes;
    for (int w = 0; w < settings_->WorldCount(); ++w) {
        const WorldSO* world = settings_->GetWorld(w);
        ASSERT_NE(world, nullptr);
        EXPECT_GE(world->LevelCount(), 4) << world->worldName;
        EXPECT_LE(world->LevelCount(), 6) << world->worldName;
        // insert reports false for a scene already in the set. The set spans the worlds, so a
        // scene listed in two different worlds fails as well as one repeated within a world.
        for (const std::string& scene : world->levels) EXPECT_TRUE(scenes.insert(scene).second) << scene;
    }
    EXPECT_EQ(settings_->GetWorld(0)->LevelCount(), 6);
    EXPECT_EQ(settings_->GetLevelName(0, 0), "level1");
    EXPECT_EQ(settings_->GetWorld(1)->GetLevelName(3), "world2/level4");
}

TEST_F(SettingsRealContent, EveryEffectNameTheGamePlaysIsInTheLibrary) {
    for (const char* name : test::kEffectNames) {
        const ClipData* clip = settings_->sounds.Find(name);
        ASSERT_NE(clip, nullptr) << name;
        EXPECT_TRUE(clip->enabled) << name;
        // The file address follows from the name: an effect "jump" must point to
        // "sounds/jump.wav".
        EXPECT_EQ(clip->audioClip, std::string("sounds/") + name + ".wav");
    }
    // As the names above were found one by one, an equal count means the library holds no further
    // clip, provided the name list has no repeats.
    EXPECT_EQ(settings_->sounds.Count(), std::size(test::kEffectNames));
}

TEST_F(SettingsRealContent, PowerupsSkillsAndDailyPool) {
    ASSERT_EQ(settings_->powerups.size(), 3u);
    // The order matters, not just the presence: race tests pick powerups by position and take
    // index 0 to be Freeze.
    EXPECT_EQ(settings_->powerups[0]->powerupType, PowerupType::Freeze);
    EXPECT_EQ(settings_->powerups[1]->powerupType, PowerupType::Recover);
    EXPECT_EQ(settings_->powerups[2]->powerupType, PowerupType::Boost);
    for (const auto& powerup : settings_->powerups) {
        EXPECT_NE(catalog_->GetCatalogItem(powerup->powerupId), nullptr) << powerup->powerupId;
        // The free offer's video reward.
        EXPECT_NE(catalog_->GetCatalogBundle(powerup->powerupId + "_pack_3"), nullptr) << powerup->powerupId;
    }

    std::set<PowerupSkill> skills;
    for (const auto& table : settings_->skillsByRank)
        for (const auto& entry : table.mapping) skills.insert(entry.skill->skillType);
    // The set merges the tables of the ranks, so a skill that occurs in several of them counts
    // once. Five distinct skill types must remain.
    EXPECT_EQ(skills.size(), 5u);

    ASSERT_GE(settings_->levels.size(), 8u);
    for (const auto& level : settings_->levels) {
        // Comparing addresses also catches a shared id: the lookup returns one object, so the
        // other level with that id would fail.
        EXPECT_EQ(settings_->GetLevel(level->levelId), level.Get());
        // A locked level must be obtainable: it is a catalogue item.
        if (!level->freeFromStart) {
            EXPECT_NE(catalog_->GetCatalogItem(level->levelId), nullptr) << level->levelId;
        }
    }
}

TEST_F(SettingsRealContent, StoresSellSkinsOfTheirKind) {
    const struct {
        const char* store;
        std::string_view itemClass;
    } stores[] = {{"skins_head", KorvexCatalog::kHatClass},
                  {"skins_body", KorvexCatalog::kBodyClass},
                  {"skins_trail", KorvexCatalog::kTrailClass}};
    for (auto& s : stores) {
        const KorvexStore* store = catalog_->GetStore(s.store);
        ASSERT_NE(store, nullptr) << s.store;
        EXPECT_GE(store->items.size(), 4u) << s.store;
        // The item is used without a null check because the load refuses a store entry that is not
        // in the catalogue.
        for (const StoreItem& item : store->items)
            EXPECT_EQ(catalog_->GetCatalogItem(item.itemId)->itemClass, s.itemClass) << item.itemId;
    }
    for (const char* id : {"powerup_store", "powerup_offers", "freebies"})
        EXPECT_NE(catalog_->GetStore(id), nullptr) << id;
}

TEST_F(SettingsRealContent, PrizeAssetsLoad) {
    // Prizes are loaded by their own address, relative to the content root and without the .json
    // ending.
    auto bundle = engine::Content::LoadAsset<SkinBundlePrize>("settings/prizes/ninja_bundle");
    ASSERT_TRUE(bundle.ok()) << bundle.error();
    EXPECT_EQ(bundle.value()->headSkin->skinType, SkinPrize::SkinType::Head);
    EXPECT_EQ(bundle.value()->bodySkin->skinType, SkinPrize::SkinType::Body);
    auto level = engine::Content::LoadAsset<LevelPrize>("settings/prizes/level_deserto_piramide");
    ASSERT_TRUE(level.ok()) << level.error();
    // For a level prize, skinId holds a level id, so it has to resolve through GetLevel. The next
    // check requires that level to be locked at the start.
    ASSERT_NE(settings_->GetLevel(level.value()->skinId), nullptr);
    EXPECT_FALSE(settings_->GetLevel(level.value()->skinId)->freeFromStart);
    auto trophies = engine::Content::LoadAsset<TrophyPrize>("settings/prizes/trophies_250");
    ASSERT_TRUE(trophies.ok()) << trophies.error();
    EXPECT_EQ(trophies.value()->quantity, 250);
}

TEST_F(SettingsRealContent, ANewSaveGetsTheStartingItems) {
    // Adding the bundle id must put its contents into the inventory and leave no entry for the id
    // itself, hence the amount of 0 at the end.
    KorvexSave save;
    save.AddItemToInventory(KorvexCatalog::kInitialItems, 1);
    for (const char* id : {"stickman_head", "stickman_body", "default_trail"})
        EXPECT_EQ(save.GetItemAmount(id), 1);
    EXPECT_EQ(save.GetItemAmount(KorvexCatalog::kInitialItems), 0);
}

}  // namespace
}  // namespace korvex
