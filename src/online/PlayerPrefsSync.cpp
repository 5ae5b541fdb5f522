/*
 * Copies the stored preferences to the backend as JSON and restores them from such a copy. On the
 * way out the preferences are collected without the ignored names, turned into JSON and written
 * through the backend facade. On the way back the text is parsed and checked entry by entry before
 * the local preferences are touched. Values travel as text in both directions, next to the name of
 * their type.
 */
#include "online/PlayerPrefsSync.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

#include "engine/core/Context.h"
#include "engine/core/Singleton.h"
#include "engine/platform/Log.h"
#include "online/PlayfabManager.h"
#include "persistence/settings/KorvexSettings.h"

namespace VelmorLib::Playfab {

struct PlayerPrefsSync::Statics {
    engine::Ref<PlayerPrefsSync> Instance;
};

auto PlayerPrefsSync::Instance() -> engine::Ref<PlayerPrefsSync>& {
    return engine::EngineState<Statics>().Instance;
}

namespace {

// The whole text has to be the number. "12" reads as an int, while "12x" leaves a character over,
// "99999999999" is out of range for a 32-bit int, and an empty text or a leading space fails.
// from_chars ignores the locale, so a float needs a point whatever the device's language.
template <typename T>
bool ReadsAs(std::string_view text, T& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

}  // namespace

void PlayerPrefsSync::OnCreate() {
    engine::ClaimSingleton(Instance(), *this);
}

void PlayerPrefsSync::OnDestroy() {
    // A duplicate that never held the slot must not empty it.
    if (Instance().Get() == this) Instance().Reset();
}

PlayerPrefsSync::PrefMap PlayerPrefsSync::CollectPlayerPrefs(const engine::Preferences& prefs,
                                                             std::span<const std::string> ignored) {
    PrefMap collected;
    for (const engine::PrefEntry& entry : prefs.Entries()) {
        // Names are compared whole and case-sensitively; an ignored name is not a prefix or a
        // pattern.
        if (std::find(ignored.begin(), ignored.end(), entry.name) != ignored.end()) continue;
        collected[entry.name] =
            PlayerPrefData{entry.name, std::string(engine::PrefTypeName(entry.type)), entry.value};
    }
    return collected;
}

PlayerPrefsSync::PrefMap PlayerPrefsSync::GetCurrentPlayerPrefs() const {
    const korvex::KorvexSettings* settings = korvex::KorvexSettings::GetDefaultSettings();
    std::span<const std::string> ignored;
    // Without settings the span stays empty and every preference is copied.
    if (settings) ignored = settings->syncPlayerPrefsNamesToBeIgnored;
    return CollectPlayerPrefs(engine::Preferences::Get(), ignored);
}

std::string PlayerPrefsSync::ToJson(const PrefMap& prefs) {
    nlohmann::json mirror = nlohmann::json::object();
    for (const auto& [key, entry] : prefs)
        mirror[key] = {{"name", entry.name}, {"type", entry.type}, {"value", entry.value}};
    // A preference holding text that is not UTF-8 must not throw out of the sync.
    return mirror.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The map is taken by value because the routine may still be running after the caller's own map is
// gone.
engine::Routine PlayerPrefsSync::UpdateCloudPlayerPrefs(PrefMap prefs) {
    PlayfabManager* facade = PlayfabManager::Instance().Get();
    if (!facade) {
        engine::Log::Error("PlayerPrefsSync: no backend facade to write the preferences with");
        co_return;
    }
    co_await facade->UpdateUserData(kBackendKey, ToJson(prefs), UserDataPermission::Private);
}

engine::Result<PlayerPrefsSync::Mirror> PlayerPrefsSync::ParseMirror(std::string_view json) {
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // either, so the next test catches both cases.
    auto parsed = nlohmann::json::parse(json, nullptr, false);
    if (!parsed.is_object()) return engine::Failure("the preferences copy is not a JSON object");
    Mirror mirror;
    for (const auto& item : parsed.items()) {
        // Named references, not a structured binding: clang 14 cannot capture bindings.
        const std::string& key = item.key();
        const nlohmann::json& member = item.value();
        // Gives nothing when the member is not an object, or the field is absent or not a string.
        // A value written as the JSON number 5 is therefore refused, while "5" is accepted.
        auto text = [&member](const char* field) -> std::optional<std::string> {
            if (!member.is_object() || !member.contains(field) || !member[field].is_string())
                return std::nullopt;
            return member[field].get<std::string>();
        };
        auto name = text("name");
        auto type = text("type");
        auto value = text("value");
        engine::PrefEntry entry;
        std::string why;
        // An empty value passes this test, since an empty string is a valid string preference; for
        // an int or a float ReadsAs refuses it below.
        if (!name || name->empty() || !value) {
            why = "no name or value";
        } else if (!type) {
            why = "no type";
        } else if (*type == "int") {
            // The number serves only as a check; the entry keeps the original text, which
            // RestoreFromMirror reads again.
            int number = 0;
            entry.type = engine::PrefType::Int;
            if (!ReadsAs(*value, number)) why = "\"" + *value + "\" is not an int";
        } else if (*type == "float") {
            float number = 0;
            entry.type = engine::PrefType::Float;
            if (!ReadsAs(*value, number)) why = "\"" + *value + "\" is not a float";
        } else if (*type == "string") {
            entry.type = engine::PrefType::String;
        } else {
            why = "unknown type \"" + *type + "\"";
        }
        if (!why.empty()) {
            mirror.skipped.push_back(key + ": " + why);
            continue;
        }
        // The preference gets the inner `name`; the member's key appears only in the messages
        // about skipped entries.
        entry.name = *name;
        entry.value = *value;
        mirror.entries.push_back(std::move(entry));
    }
    return mirror;
}

engine::Result<int> PlayerPrefsSync::RestoreFromMirror(std::string_view json, engine::Preferences& prefs) {
    // Parsing has to come before DeleteAll, so that an unreadable copy returns while the local
    // preferences are still there. Entries skipped one by one do not stop the restore, and their
    // old local values are deleted with the rest.
    auto mirror = ParseMirror(json);
    if (!mirror) return engine::Failure(mirror.error());
    for (const std::string& line : mirror->skipped) engine::Log::Warning("Preference not restored: " + line);
    prefs.DeleteAll();
    for (const engine::PrefEntry& entry : mirror->entries) {
        if (entry.type == engine::PrefType::Int) {
            int number = 0;
            // The result needs no check here: ParseMirror has already read the same text as the
            // same type.
            ReadsAs(entry.value, number);
            prefs.SetInt(entry.name, number);
        } else if (entry.type == engine::PrefType::Float) {
            float number = 0;
            ReadsAs(entry.value, number);
            prefs.SetFloat(entry.name, number);
        } else {
            prefs.SetString(entry.name, entry.value);
        }
    }
    return static_cast<int>(mirror->entries.size());
}

}  // namespace VelmorLib::Playfab
