/*
 * Keeps the object tree consistent: parent and child links, the scene pointer, the stored active
 * state and the cached world poses. Parents hold their children by shared pointer, and children
 * point back with a raw one. SetActive and SetParent both end in RefreshActive, which walks down
 * the tree and tells the engine what came alive or went off; the engine then runs the hooks. Named
 * events are looked up through each component's type descriptor.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/ComponentType.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

namespace engine {

GameObject::GameObject(Token, std::string name) : name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

std::shared_ptr<GameObject> GameObject::Create(std::string name) {
    // Shared ownership from the start is required, since SetParent and TransformRef call
    // shared_from_this.
    return std::make_shared<GameObject>(Token{}, std::move(name));
}

GameObject& GameObject::CreateIn(std::string name, GameObject* parent) {
    auto obj = Create(std::move(name));
    if (parent) {
        obj->SetParent(parent, false);
        return *obj;
    }
    return Engine::Current().activeScene().AddRoot(std::move(obj));
}

void GameObject::SetLayer(int layer) {
    layer_ = layer;
}

Ref<Transform> GameObject::TransformRef() {
    // The transform is a member with no count of its own, so this pointer shares the object's
    // count and merely points at the member.
    return Ref<Transform>(std::shared_ptr<Transform>(shared_from_this(), &transform_));
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // A root takes its scene's live state. With neither parent nor scene this is false, so
    // SetActive(true) only stores the flag.
    bool parentActive = parent_ ? parent_->activeInHierarchy_ : (scene_ && scene_->isLive());
    RefreshActive(parentActive);
}

void GameObject::RefreshActive(bool parentActive) {
    bool now = parentActive && activeSelf_ && !pendingDestroy_;
    // Children depend only on this object's state: unchanged here means unchanged below.
    if (now == activeInHierarchy_) return;
    // Stored before any hook runs, so a hook that asks for the state or switches the object again
    // sees the new value.
    activeInHierarchy_ = now;
    Engine* engine = Engine::CurrentOrNull();
    if (now) {
        // Queued in scene order; the outermost activation runs all OnCreate, then all OnEnable.
        if (engine) engine->BeginActivation();
        for (size_t i = 0; i < components_.size(); ++i) {
            auto keep = components_[i];
            if (engine) engine->ComponentBecameLive(*keep);
        }
        for (size_t i = 0; i < children_.size(); ++i) {
            auto keep = children_[i];
            keep->RefreshActive(activeInHierarchy_);
        }
        if (engine) engine->EndActivation();
    } else {
        // Indexed with a shared copy, because an OnDisable hook run further down may change the
        // child list. Children are disabled before this object's own components.
        for (size_t i = 0; i < children_.size(); ++i) {
            auto keep = children_[i];
            keep->RefreshActive(false);
        }
        if (engine) engine->ObjectDeactivated(*this);
    }
}

bool GameObject::SearchActive() const {
    // Outside a live scene the object's own flag answers and ancestors are ignored: an active
    // child of a switched-off parent still counts as active.
    if (scene_ && scene_->isLive()) return activeInHierarchy_;
    return activeSelf_;
}

void GameObject::SetSceneRecursive(Scene* scene) {
    scene_ = scene;
    for (auto& c : children_) c->SetSceneRecursive(scene);
}

void GameObject::SetParent(GameObject* newParent, bool keepWorldPose) {
    if (newParent == parent_ && (newParent || scene_)) return;
    // Refuses a cycle silently; the recursive walks over children would never end in one.
    if (newParent && (newParent == this || newParent->IsDescendantOf(*this))) return;
    // Taken before relinking, while the old parent chain still defines the world pose.
    Pose2D world = transform_.WorldPose();
    Vec2 worldScale = transform_.lossyScale();

    // Holds the object while it is unlinked: the erased list entry may be its last owner.
    std::shared_ptr<GameObject> self = shared_from_this();
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
    } else if (scene_) {
        scene_->RemoveRoot(this);
    }
    // Without a new parent the object stays in its scene and becomes a root there.
    Scene* targetScene = newParent ? newParent->scene_ : scene_;
    parent_ = newParent;
    if (newParent) {
        newParent->children_.push_back(self);
    } else if (targetScene) {
        targetScene->roots_.push_back(self);
    }
    SetSceneRecursive(targetScene);

    if (keepWorldPose) {
        Pose2D pw = newParent ? newParent->transform_.WorldPose() : Pose2D{};
        Vec2 ps = newParent ? newParent->transform_.lossyScale() : Vec2{1, 1};
        Vec2 local = pw.Invert(world.origin);
        transform_.localPosition_ = Vec3(local, world.z - pw.z);
        transform_.localRotation_ = world.rotation - pw.rotation;
        // A world scale of 3 under a parent scale of 2 gives 1.5 locally. A zero parent scale
        // gives 0 instead of dividing. A new root divides by 1 and keeps its world values.
        transform_.localScale_.x = ps.x != 0 ? worldScale.x / ps.x : 0;
        transform_.localScale_.y = ps.y != 0 ? worldScale.y / ps.y : 0;
    }
    // The local fields or the parent chain changed directly, so cached world poses of the whole
    // subtree are stale.
    NotifyMoved();
    // Put under an object on its way out: it goes too, and never comes alive.
    if (newParent && newParent->pendingDestroy_ && !pendingDestroy_) {
        if (Engine* engine = Engine::CurrentOrNull()) engine->Destroy(*this);
    }
    bool parentActive = newParent ? newParent->activeInHierarchy_ : (targetScene && targetScene->isLive());
    // Must follow the Destroy call above, whose pending mark makes this resolve to inactive.
    RefreshActive(parentActive);
}

int GameObject::siblingIndex() const {
    // An object with neither parent nor scene searches its own children, never finds itself and
    // gets 0.
    const auto& list = parent_ ? parent_->children_ : (scene_ ? scene_->roots() : children_);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return 0;
}

GameObject* GameObject::Find(std::string_view path) const {
    const GameObject* current = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty parts are skipped, so "/A//B/" means the same as "A/B", and an empty path returns
        // this object. Inactive children are found too.
        if (part.empty()) continue;
        const GameObject* next = nullptr;
        for (auto& c : current->children_)
            if (c->name_ == part && !c->pendingDestroy_) {
                next = c.get();
                break;
            }
        if (!next) return nullptr;
        current = next;
    }
    return const_cast<GameObject*>(current);
}

bool GameObject::IsDescendantOf(const GameObject& other) const {
    for (const GameObject* p = parent_; p; p = p->parent_)
        if (p == &other) return true;
    return false;
}

Component* GameObject::AddComponent(std::shared_ptr<Component> component) {
    Component* raw = component.get();
    Attach(std::move(component));
    return raw;
}

void GameObject::Attach(std::shared_ptr<Component> component) {
    // The owner is set first because ComponentBecameLive may run OnCreate and OnEnable before it
    // returns, and those hooks may use the object.
    component->owner_ = this;
    // Added in code rather than built by content: SendEvent still needs its registered methods.
    if (!component->type_ && g_componentTypeLookup) component->type_ = g_componentTypeLookup(*component);
    components_.push_back(component);
    // Added to an object on its way out: it goes with it and never comes alive.
    if (pendingDestroy_) component->pendingDestroy_ = true;
    if (activeInHierarchy_) {
        if (Engine* engine = Engine::CurrentOrNull()) engine->ComponentBecameLive(*component);
    }
}

int GameObject::SendEvent(std::string_view name) {
    int count = 0;
    // The size is read again each turn, so components added by a called method are visited as
    // well.
    for (size_t i = 0; i < components_.size(); ++i) {
        auto keep = components_[i];
        if (keep->IsPendingDestroy() || !keep->Type()) continue;
        if (auto* m = keep->Type()->FindMethod(name)) {
            (*m)(*keep);
            ++count;
        }
    }
    return count;
}

void GameObject::NotifyMoved() {
    // Cleared before the listener runs, so a pose it asks for is computed afresh.
    transform_.worldKnown_ = false;
    if (transformListener_) transformListener_->OnTransformMoved();
    for (auto& c : children_) c->NotifyMoved();
}

// Like NotifyMoved but without telling listeners; the engine uses it when it unlinks a destroyed
// object from its parent.
void GameObject::ForgetWorldPoses() {
    transform_.worldKnown_ = false;
    for (auto& c : children_) c->ForgetWorldPoses();
}

const std::function<void(Component&)>* ComponentType::FindMethod(std::string_view methodName) const {
    // The most derived type is searched first, so its method hides a base method of the same name.
    for (const ComponentType* t = this; t; t = t->base) {
        auto it = t->methods.find(methodName);
        if (it != t->methods.end()) return &it->second;
    }
    return nullptr;
}

}  // namespace engine
