/*
 * Keeps a scene's root list and answers name and path lookups in it. Objects point back to their
 * scene, so AddRoot and the destructor update that pointer through the whole subtree.
 */
#include "engine/core/Scene.h"

#include <algorithm>

namespace engine {

Scene::~Scene() {
    // Objects someone still holds must not point at a freed scene.
    for (auto& r : roots_) r->SetSceneRecursive(nullptr);
}

// The by-value pointer keeps the object alive while its old parent or scene drops it. Re-adding a
// root moves it to the end.
GameObject& Scene::AddRoot(std::shared_ptr<GameObject> object) {
    GameObject& ref = *object;
    if (ref.parent_) {
        auto& siblings = ref.parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), object), siblings.end());
        ref.parent_ = nullptr;
    } else if (ref.scene_) {
        ref.scene_->RemoveRoot(&ref);
    }
    roots_.push_back(object);
    ref.SetSceneRecursive(this);
    ref.NotifyMoved();
    ref.RefreshActive(live_);
    return ref;
}

void Scene::RemoveRoot(GameObject* object) {
    roots_.erase(std::remove_if(roots_.begin(), roots_.end(), [&](auto& r) { return r.get() == object; }),
                 roots_.end());
}

GameObject* Scene::Find(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (auto& r : roots_) {
        if (r->name() != head || r->IsPendingDestroy()) continue;
        if (slash == std::string_view::npos) return r.get();
        // A miss below one root moves on to later roots of the same name.
        if (GameObject* found = r->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

}  // namespace engine
