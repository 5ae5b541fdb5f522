#pragma once

#include <string>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/sprites/SpriteLibrary.h"

namespace engine {

/// Names the sprite library for every SpriteResolver on its object and below (a runner's whole
/// figure), so a skin set is swapped in one place.
class SpriteLibraryHolder : public Component {
public:
    /// Library address ("skins/stickman").
    std::string library{kDefaultSpriteLibrary};
    ENGINE_FIELDS(SpriteLibraryHolder, library)

    /// The library, loaded on first use; nullptr (logged once) when it does not load.
    const SpriteLibrary* Library();

private:
    SpriteLibrarySlot slot_;
};

}  // namespace engine
