/*
 * Tests catalogue lookups on a small hand-built catalogue with clashing ids, then on the valid
 * fixture content loaded through LoadGameSettings. The first group compares addresses, so it
 * checks which stored object is returned and not just an equal one. The second follows a bundle
 * from the loaded catalogue into a KorvexSave, where it turns into the items it contains. The
 * settings must be loaded before the save is used, since that is where the bundle contents come
 * from.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/persistence/settings/SettingsFixture.h"
#include "persistence/settings/GameSettings.h"
#include "persistence/settings/KorvexCatalog.h"

namespace korvex {
namespace {

CatalogItem Item(std::string id, std::string name) {
    CatalogItem item;
    item.itemId = std::move(id);
    item.displayName = std::move(name);
    return item;
}

CatalogBundle Bundle(std::string id, std::string name, std::vector<BundleItem> items) {
    CatalogBundle bundle;
    bundle.itemId = std::move(id);
    bundle.displayName = std::move(name);
    bundle.items = std::move(items);
    return bundle;
}

class SettingsCatalog : public ::testing::Test {
protected:
    // The ids clash on purpose: "hat" repeats among the items, "pack" repeats among the bundles,
    // and "shared" is in both lists. The tests keep pointers to these elements, so the vectors
    // must not be changed after this.
    void SetUp() override {
        catalog_.catalogItems = {Item("hat", "Chapéu"), Item("shared", "Item"),
                                 Item("hat", "Segundo chapéu")};
        catalog_.catalogBundles = {Bundle("pack", "Pacote", {{"hat", 2}}), Bundle("shared", "Pacote", {}),
                                   Bundle("pack", "Outro pacote", {})};
    }
    KorvexCatalog catalog_;
};

TEST_F(SettingsCatalog, AllItemsArePlainItemsThenBundles) {
    std::vector<const CatalogItem*> all = catalog_.GetAllCatalogItems();
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[0], &catalog_.catalogItems[0]);
    EXPECT_EQ(all[2], &catalog_.catalogItems[2]);
    EXPECT_EQ(all[3], &catalog_.catalogBundles[0]);
    EXPECT_EQ(all[5], &catalog_.catalogBundles[2]);
    // The cast succeeds only if the pointer leads to the stored bundle itself; a copy cut down to
    // CatalogItem would fail it.
    EXPECT_NE(dynamic_cast<const CatalogBundle*>(all[4]), nullptr);
}

TEST_F(SettingsCatalog, LookupsTable) {
    const struct {
        const char* id;
        const CatalogItem* item;
        const CatalogBundle* bundle;
    } cases[] = {
        {"hat", &catalog_.catalogItems[0], nullptr},                         // the first of two
        {"pack", &catalog_.catalogBundles[0], &catalog_.catalogBundles[0]},  // bundles are found too
        {"shared", &catalog_.catalogItems[1], &catalog_.catalogBundles[1]},  // the plain item wins
        {"Hat", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (auto& c : cases) {
        EXPECT_EQ(catalog_.GetCatalogItem(c.id), c.item) << c.id;
        // The bundle lookup searches bundles alone: "hat" gives null although an item has that id,
        // and "shared" gives the bundle that the item lookup passes over.
        EXPECT_EQ(catalog_.GetCatalogBundle(c.id), c.bundle) << c.id;
    }
}

class SettingsCatalogContent : public settings_test::SettingsContentTest {};

TEST_F(SettingsCatalogContent, LoadsStoresAndHandsBundlesToTheSave) {
    UseValid();
    ASSERT_TRUE(LoadGameSettings().ok());
    const KorvexCatalog* catalog = KorvexCatalog::GetDefaultSettings();
    ASSERT_NE(catalog, nullptr);
    const KorvexStore* heads = catalog->GetStore("skins_head");
    ASSERT_NE(heads, nullptr);
    EXPECT_EQ(heads->storeName, "Chapéus");
    ASSERT_NE(heads->FindItem("top_hat"), nullptr);
    EXPECT_EQ(heads->FindItem("top_hat")->price, 250);
    // Custom data stays as text, with the space after the colon intact.
    EXPECT_EQ(heads->FindItem("top_hat")->customData, "{\"order\": 10}");
    EXPECT_EQ(catalog->GetStore("skins_body"), nullptr);

    KorvexSave save;
    save.AddItemToInventory("initial_items", 1);
    save.AddItemToInventory("powerup_boost_pack_3", 2);
    save.AddItemToInventory("top_hat", 1);
    // The bundle id itself is not stored, only its contents.
    EXPECT_EQ(save.GetItemAmount("initial_items"), 0);
    EXPECT_EQ(save.GetItemAmount("stickman_head"), 1);
    EXPECT_EQ(save.GetItemAmount("default_trail"), 1);
    // 2 boosts come from the starting bundle and 3 from each of the 2 packs, 8 in all.
    EXPECT_EQ(save.GetItemAmount("powerup_boost"), 2 + 3 * 2);
    EXPECT_EQ(save.GetItemAmount("top_hat"), 1);
}

}  // namespace
}  // namespace korvex
