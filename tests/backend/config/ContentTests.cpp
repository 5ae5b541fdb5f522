/*
 * Checks LoadContent against the real content folder and against temporary copies of its backend
 * part. The first test pins the stores, items and title data that must be present, the second the
 * choice of catalogue, and the third the wording of load errors. The temporary copies let the
 * tests drop or damage files without touching the real content.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "backend/config/Content.h"
#include "support/TempFolder.h"

namespace korvex::backend::test {
namespace {

namespace fs = std::filesystem;

const fs::path kContent = KORVEX_BACKEND_CONTENT_DIR;

TEST(BackendContent, TheGamesCatalogueAndStoresLoadWithEverythingTheGameAsksFor) {
    auto content = LoadContent(kContent);
    // An ASSERT, because the lines below dereference the result; the later checks use EXPECT so
    // that one run reports every missing entry.
    ASSERT_TRUE(content) << content.error().message;
    EXPECT_EQ(content->catalogSource.filename(), "KorvexCatalog.json");
    for (const char* store :
         {"powerup_store", "powerup_offers", "freebies", "skins_head", "skins_body", "skins_trail"})
        EXPECT_TRUE(content->FindStore(store)) << store;
    for (const char* item : {"initial_items", "stickman_head", "stickman_body", "default_trail"})
        EXPECT_TRUE(content->FindItem(item)) << item;
    for (const char* key : {"minVersion", "minLeaderboardVersion", "minigame"})
        EXPECT_TRUE(content->titleData.count(key)) << key;
    const StatisticDef* daily = content->FindStatistic("Korvex Daily Challenge");
    ASSERT_TRUE(daily);
    EXPECT_TRUE(daily->daily);
    ASSERT_TRUE(daily->challenge);
    // Every level of the rotation is a level of the game.
    for (const std::string& level : daily->levelRotation)
        EXPECT_TRUE(fs::exists(kContent / "settings" / "levels" / (level + ".json"))) << level;
}

TEST(BackendContent, WithoutTheGamesCatalogueItsOwnCopyIsUsed) {
    // Only the backend folder is copied, so the game's catalogue is absent and the loader has to
    // use backend/catalog.json.
    korvex::test::TempFolder folder;
    fs::create_directories(folder / "backend");
    for (const auto& entry : fs::directory_iterator(kContent / "backend"))
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), folder / "backend" / entry.path().filename());
    auto own = LoadContent(folder.path());
    ASSERT_TRUE(own) << own.error().message;
    EXPECT_EQ(own->catalogSource, folder / "backend" / "catalog.json");
    auto game = LoadContent(kContent);
    ASSERT_TRUE(game);
    // Compares the number of stores with the real content, so a copy that has lost or gained a
    // store fails here.
    EXPECT_EQ(own->stores.size(), game->stores.size());
    EXPECT_TRUE(own->FindItem("initial_items"));
}

TEST(BackendContent, ContentErrorsNameTheFileAndTheProblem) {
    korvex::test::TempFolder folder;
    fs::create_directories(folder / "backend");
    for (const auto& entry : fs::directory_iterator(kContent / "backend"))
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), folder / "backend" / entry.path().filename());
    // Well-formed JSON with a broken reference: the store sells "missing" while the only catalogue
    // item is "hat". The message must name both the file and that item.
    korvex::test::WriteFile(folder / "backend" / "catalog.json", R"({
        "catalogItems": [{"itemId": "hat", "itemClass": "Hat"}],
        "stores": [{"storeId": "s", "items": [{"itemId": "missing", "price": 5}]}]})");
    auto broken = LoadContent(folder.path());
    ASSERT_FALSE(broken);
    EXPECT_NE(broken.error().message.find("catalog.json"), std::string::npos) << broken.error().message;
    EXPECT_NE(broken.error().message.find("\"missing\""), std::string::npos) << broken.error().message;
    // Now the text itself cannot be parsed, so the error has to come from reading the JSON and not
    // from checking references.
    korvex::test::WriteFile(folder / "backend" / "catalog.json", "{ not json");
    EXPECT_NE(LoadContent(folder.path()).error().message.find("is not valid JSON"), std::string::npos);
}

}  // namespace
}  // namespace korvex::backend::test
