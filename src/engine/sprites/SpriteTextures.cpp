/*
 * Turns sprite addresses into file paths and image files into textures, loading through the
 * renderer on a miss. Results, failed loads included, are kept in one process-wide map behind a
 * mutex, and a kept handle is checked against the renderer before it is handed out again.
 */
#include "engine/sprites/SpriteTextures.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "engine/content/Content.h"
#include "engine/platform/Log.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

struct Entry {
    TextureHandle texture;
    PixelSize size;
    bool failed = false;
};

struct Cache {
    std::mutex mutex;
    std::map<std::pair<const Renderer*, std::string>, Entry> entries;
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

}  // namespace

std::filesystem::path SpriteFile(std::string_view address) {
    std::filesystem::path path(address);
    // "hats/red" becomes "hats/red.png", while "hats/red.v2" already counts as having an extension
    // and stays as it is.
    if (!path.has_extension()) path += ".png";
    return path.is_absolute() ? path : Content::Root() / path;
}

TextureHandle SpriteTexture(Renderer& renderer, const std::filesystem::path& file) {
    Cache& cache = TheCache();
    // Held during the load as well, so two threads asking for the same file cannot both load it.
    std::lock_guard lock(cache.mutex);
    auto key = std::make_pair(static_cast<const Renderer*>(&renderer), file.string());
    if (auto it = cache.entries.find(key); it != cache.entries.end()) {
        const Entry& e = it->second;
        // A failed load stays on record, so the file is not tried or logged again until
        // ForgetSpriteTextures clears the map.
        if (e.failed) return {};
        // Renderers number textures from 1, so a renderer made where a freed one lived would
        // hand out the same ids for other pictures: a kept handle must still be ours.
        if (renderer.IsLoaded(e.texture) && renderer.TextureSize(e.texture) == e.size) return e.texture;
        cache.entries.erase(it);
    }
    Entry entry;
    auto loaded = renderer.LoadTexture(file);
    if (loaded) {
        entry.texture = loaded.value();
        entry.size = renderer.TextureSize(entry.texture);
    } else {
        entry.failed = true;
        Log::Error("sprite image did not load: " + loaded.error());
    }
    cache.entries.emplace(std::move(key), entry);
    return entry.texture;
}

void ForgetSpriteTextures() {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    cache.entries.clear();
}

}  // namespace engine
