#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/content/Result.h"
#include "engine/sprites/VectorLook.h"

namespace engine {

class GameObject;

/// The library figures and resolvers use when nothing names another: content/skins/stickman.json.
inline constexpr std::string_view kDefaultSpriteLibrary = "skins/stickman";

/// One look a SpriteResolver can select: an image, or a vector look when `sprite` is empty.
struct SpriteVariant {
    /// What resolvers ask for ("normal", "cowboy").
    std::string label;
    /// The skin item id this variant shows ("stickman_head"); lets a figure be dressed by item id
    /// when the id and the label differ.
    std::string itemId;
    /// Image address under the content root ("art/flag.png"); empty for a vector look.
    std::string sprite;
    VectorLook look;
    ENGINE_FIELDS(SpriteVariant, label, itemId, sprite, look)
};

/// The variants of one slot ("Hat", "Body").
struct SpriteCategory {
    std::string name;
    /// Shown when a label is missing; when it is itself missing, the first variant.
    std::string fallback = "normal";
    std::vector<SpriteVariant> labels;
    ENGINE_FIELDS(SpriteCategory, name, fallback, labels)
};

/// A content asset of categories -> labels -> looks, the data behind sprite-variant selection:
///     { "categories": [ { "name": "Hat", "fallback": "normal",
///                         "labels": [ { "label": "normal", "itemId": "stickman_head", "look": {...} },
///                                     { "label": "flag", "sprite": "art/flag.png" } ] } ] }
struct SpriteLibrary {
    std::vector<SpriteCategory> categories;
    ENGINE_FIELDS(SpriteLibrary, categories)

    const SpriteCategory* FindCategory(std::string_view name) const;
    /// The variant labelled `labelOrId`, else the one whose item id it is; nullptr when neither.
    const SpriteVariant* Find(std::string_view category, std::string_view labelOrId) const;
    /// The category's fallback look; nullptr for an unknown or empty category.
    const SpriteVariant* Fallback(std::string_view category) const;
};

/// Loads (once) the library at `address`; the failure names the asset.
Result<const SpriteLibrary*> LoadSpriteLibrary(std::string_view address);

/// One component's view of a library address: loaded when the address changes, a failure logged
/// once per address so a broken skin file costs one line, not one per frame.
class SpriteLibrarySlot {
public:
    /// The library at `address`, or nullptr; the log line names the component by `type` and the
    /// path of `object`.
    const SpriteLibrary* Get(std::string_view address, std::string_view type, const GameObject* object);

private:
    std::string address_;
    const SpriteLibrary* library_ = nullptr;
    bool tried_ = false;
};

}  // namespace engine
