/*
 * Checks the loaded settings and catalogue against what the game relies on, gathering problems
 * instead of stopping at the first. Each of the three Validate functions fills a ContentProblems
 * of its own through its checks and turns it into a Result at the end. ValidateSettings and
 * ValidateCatalog each look at one asset with what it refers to, while
 * ValidateSettingsAgainstCatalog follows the ids that cross between the two. A line names the file
 * that holds the faulty field, which for a referenced level, world, powerup, prize or store is
 * that asset's own file.
 */
#include "persistence/settings/SettingsValidation.h"

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/Content.h"
#include "persistence/settings/KorvexCatalog.h"
#include "persistence/settings/KorvexSettings.h"

namespace korvex {

namespace {

/// Collects problems found in content and turns them into one result.
class ContentProblems {
public:
    /// `key` may be empty.
    void Add(std::string_view file, std::string_view field, std::string_view key, std::string_view what);
    /// Fails with every line, in the order found.
    engine::Result<void> ToResult() const;

private:
    // One line per problem, in the order the checks ran; empty means success.
    std::vector<std::string> lines_;
};

constexpr size_t kRankedEntries = 4;  // ranks 0..3: callers clamp to that

// Calls nest to build a path from the outside in: Indexed("skillsByRank", 1) + ".mapping", indexed
// again with 0, gives skillsByRank[1].mapping[0].
std::string Indexed(std::string_view field, size_t i) {
    return std::string(field) + "[" + std::to_string(i) + "]";
}

std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    quoted += text;
    quoted += '"';
    return quoted;
}

// Only the length is checked, not the values. Longer tables pass; a table of 3 is reported as "3
// entries, needs at least 4 (ranks 0 to 3)".
void CheckRankTable(ContentProblems& problems, std::string_view file, std::string_view field,
                    const std::vector<int32_t>& table) {
    if (table.size() >= kRankedEntries) return;
    problems.Add(file, field, {},
                 std::to_string(table.size()) + " entries, needs at least " + std::to_string(kRankedEntries) +
                     " (ranks 0 to 3)");
}

void CheckScenePath(ContentProblems& problems, std::string_view file, std::string_view field,
                    std::string_view path) {
    // The form is checked before the existence, and a malformed path returns early, so one path
    // gives at most one problem.
    if (!IsLevelScenePath(path)) {
        problems.Add(
            file, field, {},
            Quoted(path) + " is not a level scene path (folder/level" + std::string(kSceneExtension) + ")");
        return;
    }
    // A level the screens offered would otherwise fail only when the player starts it.
    if (!engine::Content::Exists(path)) problems.Add(file, field, {}, Quoted(path) + " does not exist");
}

void CheckWorlds(ContentProblems& problems, const KorvexSettings& settings, std::string_view file) {
    // Without a collection there is nothing further to look into, and going on would dereference
    // an empty reference.
    if (!settings.worldCollection) {
        problems.Add(file, "worldCollection", {}, "no world collection");
        return;
    }
    // From here on the faults lie in the collection or in a world, so the lines name those files
    // rather than the settings file.
    std::string collectionFile = DisplayOfAddress(settings.worldCollection.address());
    const auto& worlds = settings.worldCollection->worlds;
    if (worlds.empty()) problems.Add(collectionFile, "worlds", {}, "no worlds (the game needs at least one)");
    for (size_t w = 0; w < worlds.size(); ++w) {
        if (!worlds[w]) {
            problems.Add(collectionFile, Indexed("worlds", w), {}, "no world");
            continue;
        }
        std::string worldFile = DisplayOfAddress(worlds[w].address());
        const WorldSO& world = *worlds[w];
        // An empty world does not end the checks: the path loop simply runs zero times and the two
        // rank tables are still looked at.
        if (world.levels.empty())
            problems.Add(worldFile, "levels", {}, "no levels (a world needs at least one)");
        for (size_t l = 0; l < world.levels.size(); ++l)
            CheckScenePath(problems, worldFile, Indexed("levels", l), world.levels[l]);
        CheckRankTable(problems, worldFile, "trophyPrizesPerRank", world.trophyPrizesPerRank);
        CheckRankTable(problems, worldFile, "trophyMultiplyValues", world.trophyMultiplyValues);
    }
}

void CheckLevels(ContentProblems& problems, const KorvexSettings& settings, std::string_view file) {
    // Maps each id to the index of the first level that has it.
    std::map<std::string, size_t, std::less<>> firstWithId;
    for (size_t i = 0; i < settings.levels.size(); ++i) {
        const auto& ref = settings.levels[i];
        if (!ref) {
            problems.Add(file, Indexed("levels", i), {}, "no level");
            continue;
        }
        std::string levelFile = DisplayOfAddress(ref.address());
        CheckScenePath(problems, levelFile, "scene", ref->scene);
        // An empty id is reported once and kept out of the map, so two levels without an id are
        // not also called duplicates of each other.
        if (ref->levelId.empty()) {
            problems.Add(levelFile, "levelId", {}, "empty (a level is looked up by its id)");
            continue;
        }
        // emplace leaves an existing entry alone, so repeats are all compared with the first
        // holder: with the ids a, b, a, a, both levels[2] and levels[3] are reported against
        // levels[0].
        auto [seen, added] = firstWithId.emplace(ref->levelId, i);
        if (!added)
            problems.Add(levelFile, "levelId", ref->levelId,
                         "already the id of levels[" + std::to_string(seen->second) + "] (" +
                             DisplayOfAddress(settings.levels[seen->second].address()) +
                             "); level ids must be unique");
    }
}

void CheckPowerups(ContentProblems& problems, const KorvexSettings& settings, std::string_view file) {
    std::map<std::string, size_t, std::less<>> firstWithId;
    for (size_t i = 0; i < settings.powerups.size(); ++i) {
        const auto& ref = settings.powerups[i];
        if (!ref) {
            problems.Add(file, Indexed("powerups", i), {}, "no powerup");
            continue;
        }
        std::string powerupFile = DisplayOfAddress(ref.address());
        if (ref->powerupId.empty()) {
            problems.Add(powerupFile, "powerupId", {}, "empty (the powerup is an inventory item)");
            continue;
        }
        auto [seen, added] = firstWithId.emplace(ref->powerupId, i);
        if (!added)
            problems.Add(powerupFile, "powerupId", ref->powerupId,
                         "already the id of powerups[" + std::to_string(seen->second) + "]");
        // The mapping belongs to the settings, so this line names the settings file and not the
        // powerup's. Only the key is looked for here; the item ids listed under it are checked in
        // ValidateSettingsAgainstCatalog.
        if (!settings.offerMapping.ContainsKey(ref->powerupId))
            problems.Add(file, "offerMapping", ref->powerupId,
                         "missing (every powerup needs its quick offer)");
    }
}

void CheckSkillTables(ContentProblems& problems, const KorvexSettings& settings, std::string_view file) {
    if (settings.skillsByRank.empty())
        problems.Add(file, "skillsByRank", {}, "no skill tables (needs at least one)");
    for (size_t r = 0; r < settings.skillsByRank.size(); ++r) {
        const auto& mapping = settings.skillsByRank[r].mapping;
        // Turns true once an entry has both a skill and a positive weight, the same test by which
        // RandomWeightedIndex decides what can be picked. Weights 0 and 2 pass, while 0 and -1
        // fail, as does an empty mapping. An entry without a skill is skipped before its weight is
        // read, so it cannot make the table pass.
        bool gives = false;
        for (size_t i = 0; i < mapping.size(); ++i) {
            if (!mapping[i].skill) {
                problems.Add(file, Indexed(Indexed("skillsByRank", r) + ".mapping", i) + ".skill", {},
                             "no skill");
                continue;
            }
            if (mapping[i].weight > 0) gives = true;
        }
        if (!gives)
            problems.Add(file, Indexed("skillsByRank", r), {},
                         "gives no skill (needs a skill with a positive weight)");
    }
}

// Checks the kind the prize itself declares. Whether its skinId is a hat in the catalogue is a
// separate question, answered in ValidateSettingsAgainstCatalog.
void CheckOfferedHats(ContentProblems& problems, const KorvexSettings& settings, std::string_view file) {
    for (size_t i = 0; i < settings.offertedChapeus.size(); ++i) {
        const auto& ref = settings.offertedChapeus[i];
        if (!ref) {
            problems.Add(file, Indexed("offertedChapeus", i), {}, "no prize");
            continue;
        }
        if (ref->skinType != SkinPrize::SkinType::Head)
            problems.Add(DisplayOfAddress(ref.address()), "skinType", ref->skinId,
                         "a hat offered for a video must be a Head skin");
    }
}

bool IsJsonObjectOrEmpty(const std::string& text) {
    if (text.empty()) return true;
    // The false turns exceptions off, so malformed text comes back as a discarded value. Valid
    // JSON of another kind, such as [1] or 5, parses but is still refused, and so is text made
    // only of spaces.
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    return !parsed.is_discarded() && parsed.is_object();
}

bool IsSkinClass(std::string_view itemClass) {
    return itemClass == KorvexCatalog::kHatClass || itemClass == KorvexCatalog::kBodyClass ||
           itemClass == KorvexCatalog::kTrailClass;
}

// Builds one line, leaving out the key part when the key is empty: file: field "levelId", key
// "abc": what.
void ContentProblems::Add(std::string_view file, std::string_view field, std::string_view key,
                          std::string_view what) {
    std::string line(file);
    line += ": field " + Quoted(field);
    if (!key.empty()) line += ", key " + Quoted(key);
    line += ": ";
    line += what;
    lines_.push_back(std::move(line));
}

engine::Result<void> ContentProblems::ToResult() const {
    if (lines_.empty()) return {};
    std::string text;
    for (const std::string& line : lines_) {
        // The newline goes between lines only, so the text can be joined to other messages, as
        // KorvexSettings::ValidateDefault does.
        if (!text.empty()) text += '\n';
        text += line;
    }
    return engine::Failure(std::move(text));
}

}  // namespace

std::string DisplayOfAddress(std::string_view address) {
    // An address that does not resolve is shown as it stands, so a problem line still names its
    // asset.
    auto file = engine::Content::Resolve(address);
    return file ? file.value().display : std::string(address);
}

// Needs no catalogue, so KorvexSettings::ValidateDefault can report these problems even when the
// catalogue fails to load.
engine::Result<void> ValidateSettings(const KorvexSettings& settings, std::string_view file) {
    ContentProblems problems;
    CheckWorlds(problems, settings, file);
    CheckRankTable(problems, file, "trophyPrizesPerRank", settings.trophyPrizesPerRank);
    CheckRankTable(problems, file, "trophyMultiplyValues", settings.trophyMultiplyValues);
    CheckLevels(problems, settings, file);
    CheckPowerups(problems, settings, file);
    CheckSkillTables(problems, settings, file);
    CheckOfferedHats(problems, settings, file);
    return problems.ToResult();
}

engine::Result<void> ValidateCatalog(const KorvexCatalog& catalog, std::string_view file) {
    ContentProblems problems;
    // Asks for a bundle and not just an item: a plain item with this id would not satisfy the
    // check.
    if (!catalog.GetCatalogBundle(KorvexCatalog::kInitialItems))
        problems.Add(file, "catalogBundles", KorvexCatalog::kInitialItems,
                     "missing (a new save starts with it)");
    for (size_t b = 0; b < catalog.catalogBundles.size(); ++b) {
        const auto& items = catalog.catalogBundles[b].items;
        // Contents may name plain items or other bundles, since GetCatalogItem falls back to the
        // bundles.
        for (size_t i = 0; i < items.size(); ++i)
            if (!catalog.GetCatalogItem(items[i].itemId))
                problems.Add(file, Indexed(Indexed("catalogBundles", b) + ".items", i), items[i].itemId,
                             "not an item of the catalogue");
    }
    for (size_t s = 0; s < catalog.stores.size(); ++s) {
        const auto& ref = catalog.stores[s];
        if (!ref) {
            problems.Add(file, Indexed("stores", s), {}, "no store");
            continue;
        }
        std::string storeFile = DisplayOfAddress(ref.address());
        for (size_t i = 0; i < ref->items.size(); ++i) {
            const StoreItem& item = ref->items[i];
            if (!catalog.GetCatalogItem(item.itemId))
                problems.Add(storeFile, Indexed("items", i), item.itemId, "not an item of the catalogue");
            // Runs whether or not the id was found, so one store entry can give two lines.
            if (!IsJsonObjectOrEmpty(item.customData))
                problems.Add(storeFile, Indexed("items", i) + ".customData", item.itemId,
                             Quoted(item.customData) + " is neither empty nor a JSON object");
        }
    }
    return problems.ToResult();
}

engine::Result<void> ValidateSettingsAgainstCatalog(const KorvexSettings& settings,
                                                    std::string_view settingsFile,
                                                    const KorvexCatalog& catalog,
                                                    std::string_view catalogFile) {
    ContentProblems problems;
    const std::pair<std::string_view, std::string_view> defaults[] = {
        {"stickman_head", KorvexCatalog::kHatClass},
        {"stickman_body", KorvexCatalog::kBodyClass},
        {"default_trail", KorvexCatalog::kTrailClass},
    };
    for (auto& [id, itemClass] : defaults) {
        const CatalogItem* item = catalog.GetCatalogItem(id);
        // The class must match as well as the id: a stickman_head of class Body is reported just
        // like an absent one.
        if (!item || item->itemClass != itemClass)
            problems.Add(catalogFile, "catalogItems", id,
                         "missing (every runner wears it until it equips another " + std::string(itemClass) +
                             "; it must be a catalogue item of class " + Quoted(itemClass) + ")");
    }
    // Visits the plain items only; bundles are not asked for icons.
    for (const CatalogItem& item : catalog.catalogItems) {
        if (!IsSkinClass(item.itemClass)) continue;
        if (!settings.skinIcons.ContainsKey(item.itemId))
            problems.Add(settingsFile, "skinIcons", item.itemId,
                         "missing (every skin of the catalogue needs an icon)");
        // These tests add to the icon test, so a hat with neither icon nor mini gives two lines,
        // while a body needs the icon alone.
        if (item.itemClass == KorvexCatalog::kHatClass && !settings.skinMinis.ContainsKey(item.itemId))
            problems.Add(settingsFile, "skinMinis", item.itemId, "missing (every hat needs a mini)");
        if (item.itemClass == KorvexCatalog::kTrailClass && !settings.trailTemplates.ContainsKey(item.itemId))
            problems.Add(settingsFile, "trailTemplates", item.itemId,
                         "missing (every trail needs a template)");
    }
    for (const auto& ref : settings.offertedChapeus) {
        // CheckOfferedHats already reports an empty reference, so it is passed over here without a
        // second line.
        if (!ref) continue;
        const CatalogItem* item = catalog.GetCatalogItem(ref->skinId);
        if (!item || item->itemClass != KorvexCatalog::kHatClass)
            problems.Add(DisplayOfAddress(ref.address()), "skinId", ref->skinId,
                         "not a hat of the catalogue");
    }
    // The key names the offer at fault and the message names the unknown id, so an offer with two
    // unknown ids gives two lines. An empty list passes.
    for (const auto& entry : settings.offerMapping.Entries())
        for (const std::string& id : entry.value)
            if (!catalog.GetCatalogItem(id))
                problems.Add(settingsFile, "offerMapping", entry.key,
                             Quoted(id) + " is not an item of the catalogue");
    return problems.ToResult();
}

}  // namespace korvex
