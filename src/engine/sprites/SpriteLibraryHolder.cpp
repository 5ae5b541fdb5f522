/*
 * Passes `library` to its slot on every call, so a changed address is loaded at the next call.
 */
#include "engine/sprites/SpriteLibraryHolder.h"

namespace engine {

const SpriteLibrary* SpriteLibraryHolder::Library() {
    return slot_.Get(library, "SpriteLibraryHolder", &gameObject());
}

}  // namespace engine
