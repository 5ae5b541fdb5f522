/*
 * Reads the shipped level scenes as JSON, without running them, and holds the level id in each
 * against the game settings. The test walks the levels folder, ControllersOf loads one file, and
 * ControllerIds searches its object tree.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/content/Content.h"
#include "persistence/settings/GameSettings.h"
#include "persistence/settings/KorvexSettings.h"

namespace korvex::test {
namespace {

// The level ids of every level controller in a scene's objects.
void ControllerIds(const nlohmann::json& objects, std::vector<std::string>& out) {
    // A missing levelId is still recorded, as an empty string, so the controller counts and the
    // test's check for an empty id catches it.
    if (!objects.is_array()) return;
    for (const auto& object : objects) {
        for (const auto& component : object.value("components", nlohmann::json::array()))
            if (component.value("type", "") == "UnifiedGameController")
                out.push_back(component.value("levelId", ""));
        ControllerIds(object.value("children", nlohmann::json::array()), out);
    }
}

// A file that cannot be found or read fails softly and yields no ids, so the caller's count check
// fails too.
std::vector<std::string> ControllersOf(const std::string& address) {
    auto file = engine::Content::Resolve(address);
    EXPECT_TRUE(file) << address;
    if (!file) return {};
    auto scene = engine::Content::ReadJson(file.value());
    EXPECT_TRUE(scene) << address;
    std::vector<std::string> ids;
    if (scene) ControllerIds(scene.value().value("objects", nlohmann::json::array()), ids);
    return ids;
}

TEST(ShippedLevelScenes, EachCarriesOneLevelControllerNamedAsTheSettingsNameIt) {
    engine::Content::SetRoot(KORVEX_CONTENT_DIR);
    ASSERT_TRUE(LoadGameSettings());
    const KorvexSettings* settings = KorvexSettings::GetDefaultSettings();
    ASSERT_NE(settings, nullptr);
    std::map<std::string, std::string> idOfScene;
    for (const auto& level : settings->levels)
        if (level) idOfScene[level->scene] = level->levelId;

    const std::filesystem::path root = std::filesystem::path(KORVEX_CONTENT_DIR) / "levels";
    int scenes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with(".scene.json")) continue;
        ++scenes;
        // generic_string gives forward slashes on every platform, as in
        // "levels/world1/level4.scene.json", to match the settings' addresses.
        const std::string address =
            std::filesystem::relative(entry.path(), KORVEX_CONTENT_DIR).generic_string();
        SCOPED_TRACE(address);
        const std::vector<std::string> ids = ControllersOf(address);
        ASSERT_EQ(ids.size(), 1u);
        EXPECT_FALSE(ids[0].empty());
        // A scene the settings do not list only needs a non-empty id.
        if (auto known = idOfScene.find(address); known != idOfScene.end()) {
            EXPECT_EQ(ids[0], known->second);
        }
    }
    // Without this, a folder with no scenes would pass.
    EXPECT_GT(scenes, 0);
}

}  // namespace
}  // namespace korvex::test
