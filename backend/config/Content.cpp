/*
 * Builds one Content from the JSON files under a content directory and answers lookups in it by id
 * or name. LoadContent passes the same Content through a fixed row of readers, and later readers
 * build on earlier ones: the economy marks catalogue items, the challenge levels come from the
 * statistics, and the rival runs follow the daily levels left after that. Each reader checks what
 * it takes in, and the first error ends the load, so a caller gets either a complete Content or an
 * error naming the file.
 */
#include "backend/config/Content.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "backend/core/Clock.h"
#include "backend/core/Text.h"

namespace korvex::backend {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

ApiError ContentError(const fs::path& path, const std::string& what) {
    return {500, "ContentInvalid", path.string() + ": " + what};
}

Result<json> ReadJson(const fs::path& path) {
    return ReadContentJson(path);
}

// A missing key and a value of another type both give empty text. Callers that need the field
// therefore test for empty, and optional fields such as a description are never an error.
std::string TextField(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string{};
}

// Stricter than TextField: a missing key is an empty list, but a value that is not a list, or one
// element that is not text, fails the whole file.
Result<std::vector<std::string>> TextList(const json& object, const char* key, const fs::path& path) {
    std::vector<std::string> list;
    auto it = object.find(key);
    if (it == object.end()) return list;
    if (!it->is_array()) return ContentError(path, std::string("\"") + key + "\" must be a list of texts");
    for (const json& element : *it) {
        if (!element.is_string())
            return ContentError(path, std::string("\"") + key + "\" must be a list of texts");
        list.push_back(element.get<std::string>());
    }
    return list;
}

// Serves both catalogue lists; `bundle` says which one the entry came from. Only the id is
// required of a plain item, while a bundle must also list its contents. The consumable flag stays
// false here, because it depends on rules that ReadEconomy reads later.
Result<CatalogItem> ReadItem(const json& entry, bool bundle, const fs::path& path) {
    if (!entry.is_object()) return ContentError(path, "a catalogue entry is not an object");
    CatalogItem item;
    item.itemId = TextField(entry, "itemId");
    if (!IsDataKey(item.itemId)) return ContentError(path, "a catalogue entry has no valid \"itemId\"");
    item.displayName = TextField(entry, "displayName");
    item.itemClass = TextField(entry, "itemClass");
    item.itemImage = TextField(entry, "itemImage");
    item.description = TextField(entry, "description");
    item.customData = TextField(entry, "customData");
    item.isBundle = bundle;
    if (bundle) {
        auto contents = entry.find("items");
        if (contents == entry.end() || !contents->is_array() || contents->empty())
            return ContentError(path, "bundle \"" + item.itemId + "\" lists no items");
        for (const json& part : *contents) {
            BundleEntry piece;
            piece.itemId = part.is_object() ? TextField(part, "itemId") : "";
            // For a part that is not an object the id above is already empty, so the test below
            // refuses it before the amount is looked at.
            auto amount = part.is_object() ? part.find("amount") : part.end();
            // The order matters: the iterator is compared with end before it is followed, and the
            // type is known to be an integer before get runs. The upper bound also keeps the
            // narrowing to int32_t below exact.
            if (piece.itemId.empty() || amount == part.end() || !amount->is_number_integer() ||
                amount->get<int64_t>() < 1 || amount->get<int64_t>() > 10000)
                return ContentError(path, "bundle \"" + item.itemId +
                                              "\" has an entry without an item id or "
                                              "with an amount outside 1..10000");
            piece.amount = amount->get<int32_t>();
            item.bundle.push_back(piece);
        }
    }
    return item;
}

// Reads one store from either source, a file of its own or an entry inside the catalogue; `path`
// is only used to name the right file in errors. Whether the items exist is checked by
// ReadCatalog.
Result<Store> ReadStore(const json& doc, const fs::path& path) {
    Store store;
    store.storeId = TextField(doc, "storeId");
    if (!IsDataKey(store.storeId)) return ContentError(path, "the store has no valid \"storeId\"");
    store.storeName = TextField(doc, "storeName");
    store.description = TextField(doc, "description");
    store.customData = TextField(doc, "customData");
    auto items = doc.find("items");
    if (items == doc.end() || !items->is_array())
        return ContentError(path, "the store has no \"items\" list");
    for (const json& entry : *items) {
        StoreItem item;
        item.itemId = entry.is_object() ? TextField(entry, "itemId") : "";
        auto price = entry.is_object() ? entry.find("price") : entry.end();
        // A price of 0 is valid, but a missing one is not. The bound of 1,000,000,000 fits
        // int32_t, whose largest value is 2,147,483,647.
        if (item.itemId.empty() || price == entry.end() || !price->is_number_integer() ||
            price->get<int64_t>() < 0 || price->get<int64_t>() > 1'000'000'000)
            return ContentError(path,
                                "store \"" + store.storeId + "\" has an entry without an item id or a price");
        item.price = price->get<int32_t>();
        item.customData = TextField(entry, "customData");
        store.items.push_back(item);
    }
    return store;
}

// Loads items, bundles and stores, then checks the references between them. The fallback is chosen
// only when the first file does not exist; a first file that exists but is broken is an error.
Result<void> ReadCatalog(const fs::path& dir, Content& content) {
    fs::path path = dir / "settings" / "KorvexCatalog.json";
    if (!fs::exists(path)) path = dir / "backend" / "catalog.json";
    content.catalogSource = path;
    auto doc = ReadJson(path);
    if (!doc) return doc.error();
    // Plain items have to be read before bundles: FindItem returns the first match, which is how a
    // plain item wins over a bundle with the same id. Either list may be missing.
    for (const char* key : {"catalogItems", "catalogBundles"}) {
        auto list = doc->find(key);
        if (list == doc->end()) continue;
        if (!list->is_array()) return ContentError(path, std::string("\"") + key + "\" must be a list");
        for (const json& entry : *list) {
            auto item = ReadItem(entry, std::string(key) == "catalogBundles", path);
            if (!item) return item.error();
            content.catalog.push_back(std::move(item.value()));
        }
    }
    auto stores = doc->find("stores");
    if (stores != doc->end()) {
        if (!stores->is_array()) return ContentError(path, "\"stores\" must be a list");
        for (const json& entry : *stores) {
            // The game's catalogue names its store files; the fallback holds them inline.
            if (entry.is_object() && entry.contains("asset")) {
                // The asset name is relative to the content directory and has no extension: "a/b"
                // is read from a/b.json under dir.
                fs::path storePath = dir / (TextField(entry, "asset") + ".json");
                auto storeDoc = ReadJson(storePath);
                if (!storeDoc) return storeDoc.error();
                auto store = ReadStore(storeDoc.value(), storePath);
                if (!store) return store.error();
                content.stores.push_back(std::move(store.value()));
            } else {
                if (!entry.is_object()) return ContentError(path, "a store entry is not an object");
                auto store = ReadStore(entry, path);
                if (!store) return store.error();
                content.stores.push_back(std::move(store.value()));
            }
        }
    }
    // This waits until both lists are loaded, so the order of entries in the file does not matter.
    // Refusing bundles inside bundles means that unpacking one is a single step and cannot loop.
    for (const CatalogItem& item : content.catalog)
        for (const BundleEntry& piece : item.bundle)
            if (!content.FindItem(piece.itemId) || content.FindItem(piece.itemId)->isBundle)
                return ContentError(path, "bundle \"" + item.itemId + "\" holds \"" + piece.itemId +
                                              "\", which is not a plain catalogue item");
    // Unlike a bundle, a store may sell bundles as well as plain items, so being in the catalogue
    // is enough.
    for (const Store& store : content.stores)
        for (const StoreItem& item : store.items)
            if (!content.FindItem(item.itemId))
                return ContentError(path, "store \"" + store.storeId + "\" sells \"" + item.itemId +
                                              "\", which the catalogue does not hold");
    return {};
}

Result<void> ReadTitleData(const fs::path& dir, Content& content) {
    fs::path path = dir / "backend" / "title_data.json";
    auto doc = ReadJson(path);
    if (!doc) return doc.error();
    for (auto& [key, value] : doc->items()) {
        // Values that are text are stored without quotes, others as compact JSON: "abc" gives abc,
        // 5 gives 5, and { "a": 1 } gives {"a":1}.
        if (!IsDataKey(key)) return ContentError(path, "\"" + key + "\" is not a valid title-data key");
        // Objects such as "minigame" are kept as their JSON text: title data values are text.
        content.titleData[key] = value.is_string() ? value.get<std::string>() : value.dump();
    }
    return {};
}

// Must run after ReadCatalog, because its last step goes through the catalogue that is already
// loaded. Rules the file does not give keep the defaults of EconomyRules.
Result<void> ReadEconomy(const fs::path& dir, Content& content) {
    fs::path path = dir / "backend" / "economy.json";
    auto doc = ReadJson(path);
    if (!doc) return doc.error();
    EconomyRules& rules = content.economy;
    if (std::string currency = TextField(doc.value(), "currency"); !currency.empty())
        rules.currency = currency;
    if (doc->contains("initialBalance")) {
        const json& balance = doc.value()["initialBalance"];
        if (!balance.is_number_integer() || balance.get<int64_t>() < 0)
            return ContentError(path, "\"initialBalance\" must be a whole number, 0 or more");
        rules.initialBalance = balance.get<int64_t>();
    }
    // Pairs each key with the set it fills, so all three lists get the same checks. Repeated texts
    // collapse in the set.
    for (auto [key, target] : {std::pair{"consumableClasses", &rules.consumableClasses},
                               std::pair{"freeGrantClasses", &rules.freeGrantClasses},
                               std::pair{"freeGrantItems", &rules.freeGrantItems}}) {
        auto list = TextList(doc.value(), key, path);
        if (!list) return list.error();
        target->insert(list->begin(), list->end());
    }
    // A bundle is never consumable, even when its class is listed, since it hands out its contents
    // instead of itself.
    for (CatalogItem& item : content.catalog)
        item.consumable = !item.isBundle && rules.consumableClasses.count(item.itemClass) > 0;
    return {};
}

// Turns each entry into a StatisticDef and adds it only when all its parts have passed. The levels
// named here are not looked up yet; ReadChallengeLevels does that.
Result<void> ReadStatistics(const fs::path& dir, Content& content) {
    fs::path path = dir / "backend" / "leaderboards.json";
    auto doc = ReadJson(path);
    if (!doc) return doc.error();
    auto list = doc->find("statistics");
    if (list == doc->end() || !list->is_array()) return ContentError(path, "\"statistics\" must be a list");
    for (const json& entry : *list) {
        if (!entry.is_object()) return ContentError(path, "a statistic is not an object");
        StatisticDef def;
        def.name = TextField(entry, "name");
        if (def.name.empty() || def.name.size() > 64 || !HasOnlyVisibleCharacters(def.name) ||
            def.name.find('/') != std::string::npos)
            return ContentError(path, "a statistic has no valid \"name\"");
        std::string reset = TextField(entry, "reset");
        if (reset == "daily") {
            def.daily = true;
            // Only a missing key means midnight. A value that is not text becomes empty, misses
            // the length test and is refused.
            std::string at = entry.contains("resetAtUtc") ? TextField(entry, "resetAtUtc") : "00:00";
            int64_t hours = -1;
            int64_t minutes = -1;
            if (at.size() == 5 && at[2] == ':') {
                // A part that is not a number becomes -1, so the range test below catches bad
                // shape, bad digits and bad values alike. "06:30" gives 6 and 30, stored as minute
                // 390 of the day.
                hours = ParseInteger(at.substr(0, 2)).value_or(-1);
                minutes = ParseInteger(at.substr(3, 2)).value_or(-1);
            }
            if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59)
                return ContentError(path, "\"resetAtUtc\" of \"" + def.name + "\" must be HH:MM");
            def.resetMinuteUtc = static_cast<int>(hours * 60 + minutes);
        } else if (reset != "never") {
            return ContentError(path, "\"reset\" of \"" + def.name + "\" must be \"daily\" or \"never\"");
        }
        // The presence of the object is what makes a statistic a challenge: an empty one is enough
        // and keeps the default sample interval.
        if (auto challenge = entry.find("challenge"); challenge != entry.end()) {
            ChallengeRules rules;
            if (!challenge->is_object()) return ContentError(path, "\"challenge\" must be an object");
            for (auto [key, target] : {std::pair{"sampleInterval", &rules.sampleInterval}}) {
                auto it = challenge->find(key);
                if (it == challenge->end()) continue;
                if (!it->is_number() || it->get<double>() <= 0)
                    return ContentError(path, std::string("\"") + key + "\" must be a number above 0");
                *target = it->get<double>();
            }
            def.challenge = rules;
        }
        auto rotation = TextList(entry, "levelRotation", path);
        if (!rotation) return rotation.error();
        def.levelRotation = std::move(rotation.value());
        // Starts as the whole rotation. For a challenge, ReadChallengeLevels later cuts it down to
        // the levels that ship; for other statistics it stays like this.
        def.dailyLevels = def.levelRotation;
        if (entry.contains("firstVersionDay")) {
            std::string day = TextField(entry, "firstVersionDay");
            // The length test admits a bare date only, and ParseTime then refuses days that do not
            // exist, such as 2023-02-30. The result is midnight UTC of that day.
            auto ms = day.size() == 10 ? ParseTime(day + "T00:00:00Z") : std::nullopt;
            if (!def.daily || !ms)
                return ContentError(path, "\"firstVersionDay\" of \"" + def.name +
                                              "\" must be a date YYYY-MM-DD of a daily statistic");
            def.firstVersionDayMs = ms;
        }
        // Checked before the push, so the search sees only earlier entries and cannot find this
        // one.
        if (content.FindStatistic(def.name)) return ContentError(path, "\"" + def.name + "\" appears twice");
        content.statistics.push_back(std::move(def));
    }
    return {};
}

Result<void> ReadNames(const fs::path& dir, Content& content) {
    fs::path path = dir / "backend" / "names.json";
    auto doc = ReadJson(path);
    if (!doc) return doc.error();
    auto nouns = TextList(doc.value(), "nouns", path);
    if (!nouns) return nouns.error();
    auto adjectives = TextList(doc.value(), "adjectives", path);
    if (!adjectives) return adjectives.error();
    // TextList gives an empty list for a missing key, so this one test covers both a missing and
    // an empty list.
    if (nouns->empty() || adjectives->empty())
        return ContentError(path, "needs \"nouns\" and \"adjectives\"");
    content.names.nouns = std::move(nouns.value());
    content.names.adjectives = std::move(adjectives.value());
    return {};
}

// Only the challenge levels are read: their outlines judge recorded runs. A level of the
// rotation that has no scene yet is left out, and runs of it are refused.
Result<void> ReadChallengeLevels(const fs::path& dir, Content& content) {
    // The first pass sorts every challenge level into levels or unshippedLevels, and the second
    // derives dailyLevels from that. A level shared by several statistics is read once.
    for (const StatisticDef& def : content.statistics) {
        if (!def.challenge) continue;
        for (const std::string& levelId : def.levelRotation) {
            if (content.levels.count(levelId) || content.unshippedLevels.count(levelId)) continue;
            // Settings that are missing or cannot be read count as not shipped and do not stop the
            // load. Once the scene file exists, though, an outline that fails to load is an error.
            auto settings = ReadJson(dir / "settings" / "levels" / (levelId + ".json"));
            std::string scene = settings ? TextField(settings.value(), "scene") : "";
            if (scene.empty() || !fs::exists(dir / scene)) {
                content.unshippedLevels.insert(levelId);
                continue;
            }
            auto outline = ReadLevelOutline(dir, levelId);
            if (!outline) return outline.error();
            content.levels.emplace(levelId, std::move(outline.value()));
        }
    }
    for (StatisticDef& def : content.statistics) {
        if (!def.challenge) continue;
        // Keeps rotation order and repeats: with A, B, C, A and no scene for B, the daily levels
        // are A, C, A.
        std::vector<std::string> shipped;
        for (const std::string& levelId : def.levelRotation)
            if (content.FindLevel(levelId)) shipped.push_back(levelId);
        // A day whose level cannot be raced is a day without a challenge; with nothing shipped
        // at all the rotation stays, so the title data still names the level.
        if (!shipped.empty()) def.dailyLevels = std::move(shipped);
    }
    return {};
}

// Goes by dailyLevels, so it has to follow ReadChallengeLevels; before it, the list would still
// hold levels without a scene. A level without a rivals file is simply left without runs.
Result<void> ReadRivalRuns(const fs::path& dir, Content& content) {
    for (const StatisticDef& def : content.statistics) {
        if (!def.challenge) continue;
        for (const std::string& levelId : def.dailyLevels) {
            fs::path path = dir / "backend" / "rivals" / (levelId + ".json");
            if (content.rivalRuns.count(levelId) || !fs::exists(path)) continue;
            auto doc = ReadJson(path);
            if (!doc) return doc.error();
            if (TextField(doc.value(), "levelId") != levelId)
                return ContentError(path, "holds the runs of another level than \"" + levelId + "\"");
            auto runs = doc->find("runs");
            if (runs == doc->end() || !runs->is_array()) return ContentError(path, "has no \"runs\" list");
            // This creates the entry even when "runs" is empty, so the count test above skips the
            // level the next time it comes up. The reference stays valid because no other key is
            // added to the map while it is in use.
            std::vector<RivalRun>& list = content.rivalRuns[levelId];
            for (const json& entry : *runs) {
                RivalRun run;
                run.playerName = entry.is_object() ? TextField(entry, "playerName") : "";
                run.hatSkin = entry.is_object() ? TextField(entry, "hat_skin") : "";
                run.bodySkin = entry.is_object() ? TextField(entry, "body_skin") : "";
                run.trail = entry.is_object() ? TextField(entry, "trail") : "";
                run.recording = entry.is_object() ? TextField(entry, "recording") : "";
                auto time = entry.is_object() ? entry.find("time") : entry.end();
                // Skins and trail may be empty; name, recording and a time above 0 may not.
                if (run.playerName.empty() || run.recording.empty() || time == entry.end() ||
                    !time->is_number() || time->get<double>() <= 0)
                    return ContentError(path, "a run lacks its \"playerName\", \"time\" or \"recording\"");
                run.seconds = time->get<double>();
                // Names must be unique within a level; the same name may appear again in another
                // level's file.
                for (const RivalRun& other : list)
                    if (other.playerName == run.playerName)
                        return ContentError(path, "\"" + run.playerName + "\" has two runs");
                list.push_back(std::move(run));
            }
        }
    }
    return {};
}

}  // namespace

Result<json> ReadContentJson(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return ContentError(path, "cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    // The game's content files carry // comments.
    json doc = json::parse(text.str(), nullptr, false, true);
    // The parser runs without exceptions and reports bad syntax, an empty file included, as a
    // discarded value. This has to be tested before the value is used.
    if (doc.is_discarded()) return ContentError(path, "is not valid JSON");
    if (!doc.is_object()) return ContentError(path, "is not a JSON object");
    return doc;
}

// Null means the level has no outline, which ReadChallengeLevels uses to tell shipped levels from
// the rest. The pointer leads into the map and lives no longer than this Content.
const LevelOutline* Content::FindLevel(const std::string& levelId) const {
    auto it = levels.find(levelId);
    return it == levels.end() ? nullptr : &it->second;
}

// A linear search in which the first match wins, so the order of the catalogue decides between
// equal ids. The pointer leads into the vector and is lost when the catalogue grows; ReadCatalog
// calls this only after its last push.
const CatalogItem* Content::FindItem(const std::string& itemId) const {
    for (const CatalogItem& item : catalog)
        if (item.itemId == itemId) return &item;
    return nullptr;
}

const Store* Content::FindStore(const std::string& storeId) const {
    for (const Store& store : stores)
        if (store.storeId == storeId) return &store;
    return nullptr;
}

// Also used while the list is still being filled, to find repeated names, so it must work on a
// partly built Content.
const StatisticDef* Content::FindStatistic(const std::string& name) const {
    for (const StatisticDef& def : statistics)
        if (def.name == name) return &def;
    return nullptr;
}

Result<Content> LoadContent(const fs::path& dir) {
    Content content;
    // Moving a step can fail silently: with ReadEconomy first there would be no items to mark as
    // consumable, and with ReadChallengeLevels before ReadStatistics no levels to read, both
    // without an error.
    for (auto step : {ReadCatalog, ReadTitleData, ReadEconomy, ReadStatistics, ReadNames, ReadChallengeLevels,
                      ReadRivalRuns}) {
        Result<void> done = step(dir, content);
        if (!done) return done.error();
    }
    return content;
}

}  // namespace korvex::backend
