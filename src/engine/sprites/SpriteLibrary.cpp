/*
 * Finds sprite variants by category and by label or item id, using linear scans whose results
 * point into the library's own vectors. Loading goes through Content, and a slot remembers the
 * last outcome, good or bad, so a caller can ask every frame and reach Content only when the
 * address changes.
 */
#include "engine/sprites/SpriteLibrary.h"

#include "engine/content/Content.h"
#include "engine/content/FieldCodecs.h"
#include "engine/platform/Log.h"
#include "engine/sprites/ObjectPath.h"

namespace engine {

const SpriteCategory* SpriteLibrary::FindCategory(std::string_view name) const {
    for (const SpriteCategory& c : categories)
        if (c.name == name) return &c;
    return nullptr;
}

const SpriteVariant* SpriteLibrary::Find(std::string_view category, std::string_view labelOrId) const {
    const SpriteCategory* c = FindCategory(category);
    if (!c) return nullptr;
    for (const SpriteVariant& v : c->labels)
        if (v.label == labelOrId) return &v;
    // A second pass, so a label match anywhere in the category beats an item id match that comes
    // earlier.
    for (const SpriteVariant& v : c->labels)
        if (!v.itemId.empty() && v.itemId == labelOrId) return &v;
    return nullptr;
}

const SpriteVariant* SpriteLibrary::Fallback(std::string_view category) const {
    const SpriteCategory* c = FindCategory(category);
    if (!c || c->labels.empty()) return nullptr;
    // Goes through Find, so the fallback may be named by item id as well as by label.
    if (const SpriteVariant* v = Find(category, c->fallback)) return v;
    return &c->labels.front();
}

Result<const SpriteLibrary*> LoadSpriteLibrary(std::string_view address) {
    auto loaded = Content::LoadAsset<SpriteLibrary>(address);
    if (!loaded) return Failure("sprite library \"" + std::string(address) + "\": " + loaded.error());
    return loaded.value();
}

const SpriteLibrary* SpriteLibrarySlot::Get(std::string_view address, std::string_view type,
                                            const GameObject* object) {
    // A failed load leaves library_ null just as no load does; tried_ tells them apart, so a
    // failure is neither retried nor logged again.
    if (tried_ && address == address_) return library_;
    tried_ = true;
    address_ = address;
    library_ = nullptr;
    auto loaded = LoadSpriteLibrary(address);
    if (loaded)
        library_ = loaded.value();
    else
        Log::Error(std::string(type) + (object ? " on \"" + ObjectPath(*object) + "\"" : std::string()) +
                   ": " + loaded.error());
    return library_;
}

}  // namespace engine
