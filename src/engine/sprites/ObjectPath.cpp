/*
 * Builds the path by walking up from the object and prepending each parent's name, so the root
 * comes first.
 */
#include "engine/sprites/ObjectPath.h"

#include "engine/core/GameObject.h"

namespace engine {

std::string ObjectPath(const GameObject& object) {
    std::string path = object.name();
    for (const GameObject* p = object.parent(); p; p = p->parent()) path = p->name() + "/" + path;
    return path;
}

}  // namespace engine
