#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace engine {

class Component;
class Scene;

/// Told when the world pose of an object may have changed by a direct transform
/// write (not by simulation): physics bodies use it to teleport.
class TransformListener {
public:
    virtual ~TransformListener() = default;
    virtual void OnTransformMoved() = 0;
};

/// A node of the scene tree: name, tag, layer, active flag, a transform, components
/// and children. Objects are owned by their parent (roots by their scene); everyone
/// else holds Ref<GameObject>.
class GameObject : public std::enable_shared_from_this<GameObject> {
public:
    /// A detached object: not in any scene until attached with SetParent or Scene::AddRoot.
    static std::shared_ptr<GameObject> Create(std::string name);
    /// Creates an object under `parent` (or as a root of the active scene when null).
    static GameObject& CreateIn(std::string name, GameObject* parent = nullptr);

    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    /// Physics layer index (see engine/physics/Layers.h for names).
    int layer() const { return layer_; }
    void SetLayer(int layer);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    /// A Ref to this object's transform; empty once the object is gone.
    Ref<Transform> TransformRef();

    GameObject* parent() const { return parent_; }
    /// Moves the object under `newParent` (null: a root of the same scene). With
    /// keepWorldPose the world pose is preserved, otherwise the local one.
    void SetParent(GameObject* newParent, bool keepWorldPose = true);
    const std::vector<std::shared_ptr<GameObject>>& children() const { return children_; }
    size_t childCount() const { return children_.size(); }
    GameObject* child(size_t index) const {
        return index < children_.size() ? children_[index].get() : nullptr;
    }
    /// Index among the parent's children (or among the scene's roots).
    int siblingIndex() const;
    /// Finds a descendant by slash-separated path of names ("Animation/Bones/Head").
    GameObject* Find(std::string_view path) const;
    bool IsDescendantOf(const GameObject& other) const;

    Scene* scene() const { return scene_; }
    Ref<GameObject> RefTo() { return Ref<GameObject>(shared_from_this()); }
    bool IsPendingDestroy() const { return pendingDestroy_; }

    /// Adds a component; if the object is live and active its OnCreate/OnEnable run at once.
    template <typename T, typename... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_shared<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    /// Adds an already constructed component (content loading builds them by type name).
    Component* AddComponent(std::shared_ptr<Component> component);

    /// The first component that is a T. A component destroyed on its own is skipped at once;
    /// those of an object being destroyed stay findable until it goes (teardown needs them).
    template <typename T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = As<T>(c.get()); t && !c->removed_) return t;
        return nullptr;
    }
    template <typename T>
    void GetComponents(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (auto* t = As<T>(c.get()); t && !c->removed_) out.push_back(t);
    }
    /// Self first, then descendants depth-first; inactive objects only when asked. In a scene
    /// that is not live yet (being built) "inactive" means switched off with SetActive(false).
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !SearchActive()) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (auto& ch : children_)
            if (T* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <typename T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !SearchActive()) return;
        GetComponents<T>(out);
        for (auto& ch : children_) ch->GetComponentsInChildren<T>(out, includeInactive);
    }
    /// Self first, then each parent up to the root.
    template <typename T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

    /// Calls the method registered under `name` on every component of this object
    /// whose type has one (animation events, interface callbacks). Returns how many ran.
    int SendEvent(std::string_view name);

    /// Physics bodies listen for direct transform writes on their object or its parents.
    void SetTransformListener(TransformListener* listener) { transformListener_ = listener; }
    TransformListener* transformListener() const { return transformListener_; }

private:
    // A final T is matched by its exact type: a type comparison instead of a walk of the class
    // graph, which the interface's per-frame parent searches would otherwise pay at every level.
    template <typename T>
    static T* As(Component* c) {
        if constexpr (std::is_final_v<T> && std::is_base_of_v<Component, T>)
            return typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
        else
            return dynamic_cast<T*>(c);
    }
    friend class Transform;
    friend class Scene;
    friend class Engine;
    friend class ComponentLifecycle;
    struct Token {};

public:
    GameObject(Token, std::string name);

private:
    void Attach(std::shared_ptr<Component> component);
    void NotifyMoved();
    /// Detached without a move (on its way out): poses cached under the old parent are stale.
    void ForgetWorldPoses();
    void SetSceneRecursive(Scene* scene);
    void RefreshActive(bool parentActive);
    bool SearchActive() const;

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // true only when attached to a live scene
    bool pendingDestroy_ = false;
    Transform transform_;
    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr;
    TransformListener* transformListener_ = nullptr;
    std::vector<std::shared_ptr<GameObject>> children_;
    std::vector<std::shared_ptr<Component>> components_;
};

template <typename T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}

}  // namespace engine
