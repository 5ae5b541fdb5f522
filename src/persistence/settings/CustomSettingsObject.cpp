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
    // What this thread was handed for this root before: a race asks for its settings from
    // many places, and the races of a batch would all queue on the one lock.
    struct Remembered {
        uint64_t rootGeneration;
        const void* instance;
    };
    thread_local std::map<std::type_index, Remembered> mine;
    const uint64_t generation = engine::Content::RootGeneration();
    if (auto it = mine.find(type); it != mine.end() && it->second.rootGeneration == generation)
        return it->second.instance;
    DefaultSettingsMap& map = TheMap();
    std::lock_guard lock(map.mutex);
    std::filesystem::path root = engine::Content::Root();
    auto remember = [&](const void* instance) {
        if (engine::Content::RootGeneration() == generation)
            mine.insert_or_assign(type, Remembered{generation, instance});
        return instance;
    };
    if (auto it = map.entries.find(type); it != map.entries.end() && it->second.root == root)
        return remember(it->second.instance);
    auto loaded = load();
    if (!loaded) return loaded;
    map.entries.insert_or_assign(type, DefaultEntry{root, loaded.value()});
    return remember(loaded.value());
}

}  // namespace VelmorLib::Settings
