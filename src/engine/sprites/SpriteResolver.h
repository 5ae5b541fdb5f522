#pragma once

#include <set>
#include <string>
#include <string_view>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/sprites/SpriteLibrary.h"

namespace engine {

class SpriteLibraryHolder;

/// The sprite-variant selector: picks a look by category and label from a SpriteLibrary and hands
/// it to the SpriteRenderer on its object (an image, or a vector look). A StickFigure reads the
/// resolvers on its object and its children instead: "Hat" dresses the head, any other category
/// the torso. A label the library lacks shows the category's fallback with one warning.
class SpriteResolver final : public Component {
public:
    /// "Hat", "Body", ...
    std::string category;
    /// The variant within the category ("normal", "cowboy"); an item id is accepted too.
    std::string label;
    /// Library address; empty: the nearest SpriteLibraryHolder on this object or above, else
    /// kDefaultSpriteLibrary.
    std::string library;
    ENGINE_FIELDS(SpriteResolver, category, label, library)

    void SetCategoryAndLabel(std::string_view newCategory, std::string_view newLabel);
    const std::string& GetCategory() const { return category; }
    const std::string& GetLabel() const { return label; }

    /// The library the selection is looked up in; nullptr when it does not load (logged once).
    const SpriteLibrary* Library();
    /// The look shown: the selected variant, else the category's fallback; nullptr when the
    /// library or the category is missing, or nothing is selected yet.
    const SpriteVariant* Variant();

protected:
    void OnCreate() override;
    void OnLateFrame() override;

private:
    SpriteLibraryHolder* Holder() const;
    void Apply();
    void WarnOnce(const std::string& what);

    SpriteLibrarySlot slot_;
    bool created_ = false;
    bool resolved_ = false;
    const SpriteLibrary* resolvedLibrary_ = nullptr;
    std::string resolvedCategory_;
    std::string resolvedLabel_;
    std::string resolvedAddress_;
    const SpriteVariant* variant_ = nullptr;
    const SpriteVariant* applied_ = nullptr;
    bool everApplied_ = false;
    std::set<std::string, std::less<>> warned_;
};

}  // namespace engine
