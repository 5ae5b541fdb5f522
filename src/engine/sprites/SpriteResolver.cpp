/*
 * Turns a category and label into a variant and pushes it to the SpriteRenderer on the same
 * object. Variant() does the lookup and caches the result, a null one included; Apply() compares
 * that with what was last applied and touches the renderer only on a change. Before OnCreate the
 * selection is merely stored, and gameObject() is not used until then. Variants are held as
 * pointers into the library, so they rely on it staying loaded.
 */
#include "engine/sprites/SpriteResolver.h"

#include "engine/core/GameObject.h"
#include "engine/platform/Log.h"
#include "engine/sprites/ObjectPath.h"
#include "engine/sprites/SpriteLibraryHolder.h"
#include "engine/sprites/SpriteRenderer.h"

namespace engine {

void SpriteResolver::SetCategoryAndLabel(std::string_view newCategory, std::string_view newLabel) {
    category = newCategory;
    label = newLabel;
    // Before creation the fields are enough: OnCreate applies whatever they hold by then.
    if (created_) Apply();
}

void SpriteResolver::OnCreate() {
    created_ = true;
    Apply();
}

void SpriteResolver::OnLateFrame() {
    // Scripts may write the fields directly; the renderer follows within the frame. Most frames
    // nothing changed, and the library lookup walks up the tree: every runner pays it per frame.
    if (everApplied_ && resolved_ && category == resolvedCategory_ && label == resolvedLabel_ &&
        library == resolvedAddress_)
        return;
    Apply();
}

SpriteLibraryHolder* SpriteResolver::Holder() const {
    // An explicit library address overrides any holder, so the walk up the tree is skipped.
    return created_ && library.empty() ? gameObject().GetComponentInParent<SpriteLibraryHolder>() : nullptr;
}

const SpriteLibrary* SpriteResolver::Library() {
    const GameObject* object = created_ ? &gameObject() : nullptr;
    if (!library.empty()) return slot_.Get(library, "SpriteResolver", object);
    if (SpriteLibraryHolder* holder = Holder()) return holder->Library();
    return slot_.Get(kDefaultSpriteLibrary, "SpriteResolver", object);
}

const SpriteVariant* SpriteResolver::Variant() {
    // Nothing selected yet (a resolver filled in after it was added): no library to load either.
    if (category.empty() && label.empty()) {
        resolved_ = false;
        variant_ = nullptr;
        return nullptr;
    }
    const SpriteLibrary* lib = Library();
    // The library pointer is compared too: the same category and label may mean another look in
    // another library.
    if (resolved_ && lib == resolvedLibrary_ && category == resolvedCategory_ && label == resolvedLabel_)
        return variant_;
    resolved_ = true;
    resolvedLibrary_ = lib;
    resolvedCategory_ = category;
    resolvedLabel_ = label;
    resolvedAddress_ = library;
    // Cleared first, so the early returns below leave null as the cached answer and later calls do
    // not search again.
    variant_ = nullptr;
    if (!lib) return nullptr;
    if (!lib->FindCategory(category)) {
        WarnOnce("no category \"" + category + "\"; nothing is shown");
        return nullptr;
    }
    variant_ = lib->Find(category, label);
    if (!variant_) {
        // Still null when the category has no variants; the warning then names an empty label.
        variant_ = lib->Fallback(category);
        WarnOnce("no label \"" + label + "\" in category \"" + category + "\"; showing \"" +
                 (variant_ ? variant_->label : std::string()) + "\" instead");
    }
    return variant_;
}

void SpriteResolver::Apply() {
    const SpriteVariant* v = Variant();
    // `everApplied_` tells "nothing applied yet" from "null was applied", since `applied_` is null
    // in both cases.
    if (everApplied_ && v == applied_) return;
    const SpriteVariant* previous = applied_;
    everApplied_ = true;
    applied_ = v;
    auto* renderer = GetComponent<SpriteRenderer>();
    // An object without a SpriteRenderer is valid: a StickFigure reads Variant() itself.
    if (!renderer) return;
    if (!v) {
        // Take back only what this resolver put there; a sprite set by hand stays.
        if (previous) {
            renderer->SetLook(nullptr);
            // The path is compared because a script may have assigned another image since; only an
            // unchanged one is cleared.
            if (!previous->sprite.empty() && renderer->sprite == previous->sprite) renderer->sprite.clear();
        }
        return;
    }
    if (v->sprite.empty()) {
        renderer->SetLook(&v->look);
    } else {
        renderer->sprite = v->sprite;
        // The renderer prefers a look to its image, so a look left from the previous variant would
        // hide the new sprite.
        renderer->SetLook(nullptr);
    }
}

void SpriteResolver::WarnOnce(const std::string& what) {
    // The line break keeps pairs apart: without it "ab" + "c" and "a" + "bc" would share a key and
    // the second would go unreported.
    if (!warned_.insert(category + "\n" + label).second) return;
    const std::string who = created_ ? " on \"" + ObjectPath(gameObject()) + "\"" : std::string();
    const SpriteLibraryHolder* holder = Holder();
    // Follows the same order as Library(): own address, holder, default.
    const std::string address = !library.empty() ? library
                                : holder         ? holder->library
                                                 : std::string(kDefaultSpriteLibrary);
    Log::Warning("SpriteResolver" + who + ", sprite library \"" + address + "\": " + what);
}

}  // namespace engine
