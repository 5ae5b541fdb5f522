/*
 * Caches one default settings instance per type for the whole process, together with the content
 * root it came from, and runs the given loader when either does not match.
 */
#include "persistence/settings/CustomSettingsObject.h"

#include <filesystem>
#include <map>
#include <mutex>

namespace VelmorLib::Settings {

namespace {

struct DefaultEntry {
    std::filesystem::path root;
    const void* instance = nullptr;
};

struct DefaultSettingsMap {
    // Recursive: validating one default may ask for another (the settings check the catalogue).
    std::recursive_mutex mutex;
    std::map<std::type_index, DefaultEntry> entries;
};

DefaultSettingsMap& TheMap() {
    // Never freed, so it stays usable while other static objects are destroyed.
    static DefaultSettingsMap* map = new DefaultSettingsMap();
    return *map;
}

}  // namespace

engine::Result<const void*> CustomSettingsObject::Default(
    std::type_index type, const std::function<engine::Result<const void*>()>& load) {
    DefaultSettingsMap& map = TheMap();
    std::lock_guard lock(map.mutex);
    std::filesystem::path root = engine::Content::Root();
    if (auto it = map.entries.find(type); it != map.entries.end() && it->second.root == root)
        return it->second.instance;
    auto loaded = load();
    if (!loaded) return loaded;
    // Reached only on success. After a root change this replaces the type's old entry, so
    // switching back loads again.
    map.entries.insert_or_assign(type, DefaultEntry{root, loaded.value()});
    return loaded;
}

}  // namespace VelmorLib::Settings
