/*
 * Converts a save record to JSON text and back under one set of key names. SaveToJson builds the
 * whole document in memory and then prints it; SaveFromJson parses the text, picks the record
 * class from the keys it finds and has JsonReader fill that record. The reader's methods return
 * false once they have stored a message in error_, and their callers stop there, so the message
 * describes the first bad value met. Keys that are absent leave the record's defaults in place,
 * while unknown keys are refused.
 */
#include "persistence/save/SaveJson.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/content/JsonText.h"
#include "persistence/save/KorvexSave.h"

namespace VelmorLib::Saving {
namespace {

using Json = nlohmann::ordered_json;
using korvex::KorvexSave;

// The float's shortest decimal form, so 0.1f reads "0.1" rather than its double expansion.
Json FloatJson(float value) {
    // JSON has no NaN or infinity, so these become null, which JsonReader::Float turns into 0 on
    // the way back.
    if (!std::isfinite(value)) return nullptr;
    char buffer[32];
    // Without a precision argument to_chars gives the fewest digits that still identify this
    // float; widening 0.1f directly would print 0.10000000149011612. One byte of the buffer is
    // held back for the terminator strtod needs.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
    if (ec != std::errc{}) return static_cast<double>(value);
    *end = '\0';
    return std::strtod(buffer, nullptr);
}

Json DictionaryJson(const std::optional<StringDictionary>& dictionary) {
    // Null stands for an absent dictionary and {} for an empty one, a difference Dictionary
    // restores when reading.
    if (!dictionary) return nullptr;
    Json object = Json::object();
    for (const auto& [key, value] : *dictionary) object[key] = value;
    return object;
}

Json LevelJson(const LevelData& level) {
    Json ranking = Json::array();
    for (bool star : level.ranking) ranking.push_back(star);
    // Each inner pair begins with a string, which is what makes the JSON library build an object
    // from these braces instead of an array of arrays.
    return Json{{"unlocked", level.unlocked},
                {"finished", level.finished},
                {"ranking", std::move(ranking)},
                {"customData", DictionaryJson(level.customData)}};
}

class JsonReader {
public:
    const std::string& error() const { return error_; }

    // Fills the record in place, so after a false return the members read before the bad one are
    // already changed. A new member needs a branch here and a line in SaveToJson; one that belongs
    // to KorvexSave also needs adding to the key test in SaveFromJson.
    bool Record(const Json& j, SaveGame& record) {
        // Null for a plain SaveGame, whose reader then treats the KorvexSave keys as unknown.
        auto* korvex = dynamic_cast<KorvexSave*>(&record);
        for (const auto& [key, value] : j.items()) {
            bool ok = true;
            if (key == "currency") {
                ok = Int(value, key, record.currency);
            } else if (key == "timePlayed") {
                ok = Float(value, key, record.timePlayed);
            } else if (key == "levels") {
                ok = Levels(value, record.levels);
            } else if (key == "inventory") {
                ok = Inventory(value, record.inventory);
            } else if (korvex && key == "fetchedFromCloud") {
                ok = Bool(value, key, korvex->fetchedFromCloud);
            } else if (korvex && key == "userData") {
                ok = Dictionary(value, key, korvex->userData);
            } else if (korvex && key == "sessionCount") {
                ok = Int(value, key, korvex->sessionCount);
            } else {
                ok = Fail(key, "is not a member of the save");
            }
            if (!ok) return false;
        }
        return true;
    }

private:
    bool Fail(const std::string& where, const std::string& what) {
        error_ = where + ": " + what;
        return false;
    }

    static std::string Kind(const Json& j) { return j.type_name(); }

    bool Bool(const Json& j, const std::string& where, bool& out) {
        if (!j.is_boolean()) return Fail(where, "expected a boolean, got " + Kind(j));
        out = j.get<bool>();
        return true;
    }

    bool Int(const Json& j, const std::string& where, int32_t& out) {
        // True only for numbers written without fraction or exponent, so 5.0 is refused as not an
        // integer.
        if (j.is_number_integer()) {
            // Unsigned values are compared as unsigned because reading them as int64_t first could
            // wrap: 18446744073709551615 would turn into -1 and pass. 2147483647 is accepted and
            // 2147483648 is not.
            if (j.is_number_unsigned() ? j.get<uint64_t>() <= uint64_t{std::numeric_limits<int32_t>::max()}
                                       : j.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                                             j.get<int64_t>() <= std::numeric_limits<int32_t>::max()) {
                out = static_cast<int32_t>(j.get<int64_t>());
                return true;
            }
            return Fail(where, "is out of the 32-bit range");
        }
        return Fail(where, "expected an integer, got " + Kind(j));
    }

    bool Float(const Json& j, const std::string& where, float& out) {
        if (j.is_null()) {  // what a non-finite time writes
            out = 0;
            return true;
        }
        if (!j.is_number()) return Fail(where, "expected a number, got " + Kind(j));
        double value = j.get<double>();
        // Must come before the cast, as converting a double beyond the float range, such as 1e39,
        // is undefined.
        if (std::abs(value) > std::numeric_limits<float>::max())
            return Fail(where, "is out of the float range");
        out = static_cast<float>(value);
        return true;
    }

    bool Text(const Json& j, const std::string& where, std::string& out) {
        if (!j.is_string()) return Fail(where, "expected a string, got " + Kind(j));
        out = j.get<std::string>();
        return true;
    }

    bool Dictionary(const Json& j, const std::string& where, std::optional<StringDictionary>& out) {
        // Cleared first so that null leaves the dictionary absent; only an object, even an empty
        // one, creates it again.
        out.reset();
        if (j.is_null()) return true;
        if (!j.is_object()) return Fail(where, "expected an object of strings or null, got " + Kind(j));
        out.emplace();
        for (const auto& [key, value] : j.items()) {
            // Read into a local first, so a value that is not a string adds no entry under its
            // key.
            std::string text;
            if (!Text(value, where + "." + key, text)) return false;
            (*out)[key] = std::move(text);
        }
        return true;
    }

    // Overwrites only the members named in the object; Levels passes a newly made level, so the
    // rest keep their defaults.
    bool Level(const Json& j, const std::string& where, LevelData& out) {
        if (!j.is_object()) return Fail(where, "expected a level object, got " + Kind(j));
        for (const auto& [key, value] : j.items()) {
            std::string at = where + "." + key;
            bool ok = true;
            if (key == "unlocked") {
                ok = Bool(value, at, out.unlocked);
            } else if (key == "finished") {
                ok = Bool(value, at, out.finished);
            } else if (key == "ranking") {
                // The length must match exactly, because the loop below indexes the JSON array by
                // the size of the record's own ranking.
                if (!value.is_array() || value.size() != out.ranking.size())
                    return Fail(at, "expected an array of 3 booleans");
                // Stops at the first element that is not a boolean, with its full path in the
                // message, for example "levels[0][2].ranking[1]: expected a boolean, got string".
                for (size_t i = 0; i < out.ranking.size() && ok; ++i)
                    ok = Bool(value[i], at + "[" + std::to_string(i) + "]", out.ranking[i]);
            } else if (key == "customData") {
                ok = Dictionary(value, at, out.customData);
            } else {
                ok = Fail(at, "is not a member of a level");
            }
            if (!ok) return false;
        }
        return true;
    }

    // Null gives an absent matrix and [] a present one with no worlds. Worlds may differ in length
    // and may be empty, and both sizes are checked against SaveGame's limits before any level is
    // allocated for them.
    bool Levels(const Json& j, std::optional<ComposedLevelDataList>& out) {
        out.reset();
        if (j.is_null()) return true;
        if (!j.is_array()) return Fail("levels", "expected an array of worlds or null, got " + Kind(j));
        if (j.size() > static_cast<size_t>(SaveGame::kMaxWorlds))
            return Fail("levels", "holds too many worlds");
        out.emplace();
        for (size_t w = 0; w < j.size(); ++w) {
            std::string at = "levels[" + std::to_string(w) + "]";
            if (!j[w].is_array()) return Fail(at, "expected an array of levels, got " + Kind(j[w]));
            if (j[w].size() > static_cast<size_t>(SaveGame::kMaxLevelsPerWorld))
                return Fail(at, "holds too many levels");
            out->AddWorld();
            // Fetched again for each world, since adding a world can move the earlier ones in
            // memory. The resize then sets the exact level count before the levels are filled by
            // index.
            std::vector<LevelData>& levels = out->levels.back().list;
            levels.resize(j[w].size());
            for (size_t l = 0; l < j[w].size(); ++l)
                if (!Level(j[w][l], at + "[" + std::to_string(l) + "]", levels[l])) return false;
        }
        return true;
    }

    // Null and [] both give an empty inventory. Stacks are kept in document order just as written,
    // so two entries with the same itemId stay two stacks and an amount may be zero or negative.
    bool Inventory(const Json& j, std::vector<InventoryItem>& out) {
        out.clear();
        if (j.is_null()) return true;
        if (!j.is_array()) return Fail("inventory", "expected an array of items or null, got " + Kind(j));
        for (size_t i = 0; i < j.size(); ++i) {
            std::string at = "inventory[" + std::to_string(i) + "]";
            if (!j[i].is_object()) return Fail(at, "expected an item object, got " + Kind(j[i]));
            InventoryItem item;
            for (const auto& [key, value] : j[i].items()) {
                // Only the chosen branch of the conditional runs, so Fail sets the error for
                // unknown keys alone.
                bool ok = key == "itemId"   ? Text(value, at + ".itemId", item.itemId)
                          : key == "amount" ? Int(value, at + ".amount", item.amount)
                                            : Fail(at + "." + key, "is not a member of an item");
                if (!ok) return false;
            }
            out.push_back(std::move(item));
        }
        return true;
    }

    std::string error_;
};

}  // namespace

// The ordered JSON type prints keys in the order they are assigned here, so moving these lines
// changes the text.
std::string SaveToJson(const SaveGame& record, int indent) {
    Json j = Json::object();
    j["currency"] = record.currency;
    j["timePlayed"] = FloatJson(record.timePlayed);
    if (record.levels) {
        Json worlds = Json::array();
        for (const ComposedLevelDataList::Wrapper& world : record.levels->levels) {
            Json levels = Json::array();
            for (const LevelData& level : world.list) levels.push_back(LevelJson(level));
            worlds.push_back(std::move(levels));
        }
        j["levels"] = std::move(worlds);
    } else {
        // Written as an explicit null so the key is there even for a record that was never
        // initialized.
        j["levels"] = nullptr;
    }
    Json inventory = Json::array();
    for (const InventoryItem& item : record.inventory)
        inventory.push_back({{"itemId", item.itemId}, {"amount", item.amount}});
    j["inventory"] = std::move(inventory);
    // All three keys are written even when userData is absent, and their presence is how
    // SaveFromJson knows to build a KorvexSave again.
    if (const auto* korvex = dynamic_cast<const KorvexSave*>(&record)) {
        j["fetchedFromCloud"] = korvex->fetchedFromCloud;
        j["userData"] = DictionaryJson(korvex->userData);
        j["sessionCount"] = korvex->sessionCount;
    }
    // Record strings are valid UTF-8 when they come from files or JSON; code may still store
    // anything, which must not make this throw.
    return j.dump(indent, ' ', false, Json::error_handler_t::replace);
}

engine::Result<std::unique_ptr<SaveGame>> SaveFromJson(std::string_view text) {
    auto parsed = engine::ParseOrderedJsonText(text, "", /*comments=*/false);
    if (!parsed) return engine::Failure(parsed.error());
    const Json& j = parsed.value();
    if (!j.is_object()) return engine::Failure("expected a save object, got " + std::string(j.type_name()));
    // One of the keys is enough, whatever its value: {"userData": null} already yields a
    // KorvexSave.
    bool korvex = j.contains("fetchedFromCloud") || j.contains("userData") || j.contains("sessionCount");
    std::unique_ptr<SaveGame> record = korvex ? std::make_unique<KorvexSave>() : std::make_unique<SaveGame>();
    JsonReader reader;
    // On failure the partly filled record is destroyed with this scope, so callers get either a
    // complete record or just the message.
    if (!reader.Record(j, *record)) return engine::Failure(reader.error());
    return record;
}

}  // namespace VelmorLib::Saving
