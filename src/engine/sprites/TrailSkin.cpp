/*
 * Looks up a trail by id in the trail asset, then steps down to the default trail and finally to a
 * built-in plain one, so callers get a usable reference whichever step fails.
 */
#include "engine/sprites/TrailSkin.h"

#include <mutex>
#include <set>

#include "engine/content/Content.h"
#include "engine/content/FieldCodecs.h"
#include "engine/platform/Log.h"

namespace engine {

const TrailSkin* TrailSkinSet::Find(std::string_view id) const {
    for (const TrailSkin& t : trails)
        if (t.id == id) return &t;
    return nullptr;
}

const TrailSkin& FindTrailSkin(std::string_view id) {
    // Static because it is returned by reference; apart from the id it keeps the struct's default
    // colours and width.
    static const TrailSkin plain{std::string(kDefaultTrailId)};
    static std::mutex mutex;
    static std::set<std::string, std::less<>> warned;

    auto set = Content::LoadAsset<TrailSkinSet>(kTrailSkinsAddress);
    // Guards the shared warned set, which decides whether a message is the first of its kind.
    std::lock_guard lock(mutex);
    if (!set) {
        if (warned.insert("").second) Log::Error("trail skins: " + set.error());
        return plain;
    }
    if (const TrailSkin* found = set.value()->Find(id)) return *found;
    if (warned.emplace(id).second)
        Log::Warning("trail skins \"" + std::string(kTrailSkinsAddress) + "\": no trail \"" +
                     std::string(id) + "\"; showing \"" + std::string(kDefaultTrailId) + "\"");
    if (const TrailSkin* fallback = set.value()->Find(kDefaultTrailId)) return *fallback;
    return plain;
}

}  // namespace engine
