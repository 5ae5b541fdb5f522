#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"

namespace engine {

/// A tree of scene objects. A scene is live once the engine activated it; objects
/// built into a scene that is not yet live get their OnCreate at activation.
class Scene {
public:
    explicit Scene(std::string name, std::string path = {})
        : name_(std::move(name)), path_(std::move(path)) {}
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    const std::string& name() const { return name_; }
    /// Content path the scene was loaded from (empty for scenes built in code).
    const std::string& path() const { return path_; }
    bool isLive() const { return live_; }

    /// Takes ownership of a detached object as the last root.
    GameObject& AddRoot(std::shared_ptr<GameObject> object);
    const std::vector<std::shared_ptr<GameObject>>& roots() const { return roots_; }
    /// Finds a root by name, or a descendant by "Root/Child/..." path.
    GameObject* Find(std::string_view path) const;

    /// Every object of the scene depth-first in scene order, skipping those being destroyed.
    template <typename F>
    void ForEachObject(F&& f, bool includeInactive = false) const {
        for (auto& r : roots_) Visit(*r, f, includeInactive);
    }
    /// Components of type T in scene order.
    template <typename T>
    void FindComponents(std::vector<T*>& out, bool includeInactive = false) const {
        ForEachObject([&](GameObject& o) { o.GetComponents<T>(out); }, includeInactive);
    }

private:
    friend class Engine;
    friend class GameObject;
    // What is being destroyed is gone for searches; see GameObject::SearchActive for "inactive".
    template <typename F>
    static void Visit(GameObject& o, F& f, bool includeInactive) {
        if (o.pendingDestroy_ || (!includeInactive && !o.SearchActive())) return;
        f(o);
        for (size_t i = 0; i < o.children().size(); ++i) Visit(*o.children()[i], f, includeInactive);
    }
    void RemoveRoot(GameObject* object);

    std::string name_;
    std::string path_;
    bool live_ = false;
    std::vector<std::shared_ptr<GameObject>> roots_;
};

}  // namespace engine
