/*
 * Loads fonts and images on first use and then answers from two process-wide caches, keyed by
 * renderer and name. Both lookups take the same path: an empty name gives an invalid handle, a
 * cached handle is checked against the renderer, a known failure returns at once, and otherwise
 * the file is loaded and the outcome stored.
 */
#include "engine/ui/UiAssets.h"

#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "engine/content/Content.h"
#include "engine/platform/Log.h"
#include "engine/render/FontFiles.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

struct Entry {
    std::uint32_t id = 0;
    // A failed load is not retried every frame; the log already said why.
    bool failed = false;
};

using Key = std::pair<const Renderer*, std::string>;

std::map<Key, Entry>& FontCache() {
    static std::map<Key, Entry> fonts;
    return fonts;
}

std::map<Key, Entry>& TextureCache() {
    static std::map<Key, Entry> textures;
    return textures;
}

FontHandle LoadFontNamed(Renderer& renderer, std::string_view file) {
    if (file.empty()) return {};
    // The first request creates a blank entry, neither loaded nor failed, which falls through to
    // the load below.
    Entry& entry = FontCache()[{&renderer, std::string(file)}];
    // A renderer made where a freed one was would inherit its handles; an unknown font measures zero.
    if (entry.id != 0 && renderer.MeasureFont(FontHandle{entry.id}, 16).height > 0)
        return FontHandle{entry.id};
    if (entry.failed) return {};
    auto path = FindFontFile(file);
    if (!path.ok()) {
        Log::Error("interface font missing: " + path.error());
        entry.failed = true;
        return {};
    }
    auto font = renderer.LoadFont(path.value());
    if (!font.ok()) {
        Log::Error("interface font unusable: " + font.error());
        entry.failed = true;
        return {};
    }
    entry.id = font.value().id;
    return font.value();
}

}  // namespace

UiAssets::Fonts UiAssets::FontsFor(Renderer& renderer, std::string_view regularFile,
                                   std::string_view boldFile) {
    return {LoadFontNamed(renderer, regularFile), LoadFontNamed(renderer, boldFile)};
}

TextureHandle UiAssets::Texture(Renderer& renderer, std::string_view address) {
    if (address.empty()) return {};
    Entry& entry = TextureCache()[{&renderer, std::string(address)}];
    // A handle this renderer no longer knows falls through and is loaded again, replacing the
    // stale id.
    if (entry.id != 0 && renderer.IsLoaded(TextureHandle{entry.id})) return TextureHandle{entry.id};
    if (entry.failed) return {};
    std::filesystem::path path(address);
    // An absolute path is used as it is.
    if (path.is_relative()) path = Content::Root() / path;
    auto texture = renderer.LoadTexture(path);
    if (!texture.ok()) {
        Log::Error("interface image \"" + std::string(address) + "\" not loaded: " + texture.error());
        entry.failed = true;
        return {};
    }
    entry.id = texture.value().id;
    return texture.value();
}

// Empties the caches without unloading anything from a renderer. Failure marks go too, so missing
// files are tried again.
void UiAssets::Clear() {
    FontCache().clear();
    TextureCache().clear();
}

}  // namespace engine
