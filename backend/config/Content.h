#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/core/Error.h"
#include "backend/rules/LevelOutline.h"

namespace korvex::backend {

struct BundleEntry {
    std::string itemId;
    int32_t amount = 1;
};

/// One catalogue item as the game's catalogue describes it. A bundle hands out its contents
/// instead of itself.
struct CatalogItem {
    std::string itemId;
    std::string displayName;
    std::string itemClass;
    std::string itemImage;
    std::string description;
    std::string customData;
    bool isBundle = false;
    /// Instances carry a count of remaining uses; granting more adds to the one instance.
    bool consumable = false;
    std::vector<BundleEntry> bundle;
};

struct StoreItem {
    std::string itemId;
    int32_t price = 0;
    std::string customData;
};

struct Store {
    std::string storeId;
    std::string storeName;
    std::string description;
    std::string customData;
    std::vector<StoreItem> items;
};

struct EconomyRules {
    /// The one virtual currency: trophies.
    std::string currency = "CT";
    int64_t initialBalance = 0;
    std::set<std::string> consumableClasses;
    /// Items the game hands out itself (the starting bundle, prizes): price 0 is accepted for
    /// them whatever the stores ask.
    std::set<std::string> freeGrantClasses;
    std::set<std::string> freeGrantItems;
};

/// What a challenge submission must satisfy; see JudgeChallengeRun.
struct ChallengeRules {
    double sampleInterval = 0.05;
};

struct StatisticDef {
    std::string name;
    /// A new version begins every day at resetMinuteUtc; otherwise version 1 lasts for ever.
    bool daily = false;
    int resetMinuteUtc = 0;
    /// Set for the daily challenge: values are run times checked against the player's data.
    std::optional<ChallengeRules> challenge;
    /// When not empty, every new version sets title data "minigame" to the level of that day.
    std::vector<std::string> levelRotation;
    /// The rotation's levels that can be raced (for a challenge, those whose scene ships), in
    /// rotation order: the daily schedule. The whole rotation when none ships.
    std::vector<std::string> dailyLevels;
    /// 00:00 UTC of the day version 1 began. With it, versions count the days since, so a date
    /// has the same version and level on every service; without it, version 1 is the day the
    /// service first ran.
    std::optional<int64_t> firstVersionDayMs;
};

/// A bot's run of a challenge level, shipped with the content (written by korvex-rivals from the
/// game's own simulation) for the boards of a service that starts with rivals.
struct RivalRun {
    std::string playerName;
    std::string hatSkin;
    std::string bodySkin;
    std::string trail;
    /// The bot's race time.
    double seconds = 0;
    /// Base64 text of the recording.
    std::string recording;
};

struct NameWords {
    std::vector<std::string> nouns;
    std::vector<std::string> adjectives;
};

/// What the service is seeded with from content files.
struct Content {
    std::map<std::string, std::string> titleData;
    /// Plain items first, then bundles, each in file order; a plain item wins over a bundle
    /// with the same id.
    std::vector<CatalogItem> catalog;
    std::vector<Store> stores;
    EconomyRules economy;
    std::vector<StatisticDef> statistics;
    NameWords names;
    /// Outlines of the challenge levels that ship with a scene, by level id.
    std::map<std::string, LevelOutline> levels;
    /// Challenge levels of a rotation whose scene is not in the content.
    std::set<std::string> unshippedLevels;
    /// backend/rivals/<level id>.json of the daily levels that have one, by level id.
    std::map<std::string, std::vector<RivalRun>> rivalRuns;
    /// The file the catalogue came from, for the start-up log.
    std::filesystem::path catalogSource;

    const CatalogItem* FindItem(const std::string& itemId) const;
    const Store* FindStore(const std::string& storeId) const;
    const StatisticDef* FindStatistic(const std::string& name) const;
    const LevelOutline* FindLevel(const std::string& levelId) const;
};

/// A content JSON file (// comments allowed) holding an object; the error names the file.
Result<nlohmann::json> ReadContentJson(const std::filesystem::path& path);

/// Reads the content under `dir`: the game's catalogue settings/KorvexCatalog.json with its
/// store files (else backend/catalog.json), and backend/title_data.json, economy.json,
/// leaderboards.json and names.json, the outline of every challenge level and the rival runs of
/// the daily levels. The error names the file and what was wrong in it.
Result<Content> LoadContent(const std::filesystem::path& dir);

}  // namespace korvex::backend
