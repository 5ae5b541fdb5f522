#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {

class Engine;
class GameObject;
class Transform;
class Collider;
struct Collision;
struct ComponentType;

/// Behaviour attached to a scene object. The engine calls the lifecycle hooks in a
/// fixed order each frame: physics steps (OnPhysicsStep, then trigger/collision events),
/// OnFrame, routines, OnLateFrame, end-of-frame routines, then deferred destroys.
///
/// Guarantees callers rely on:
/// - OnCreate runs once, when the object is first active in a live scene (at once
///   for objects created or loaded active; on first activation otherwise). Scene
///   singletons set their static Ref here.
/// - OnStart runs once, before the component's first OnFrame and first OnPhysicsStep,
///   and only while enabled.
/// - One activation (a scene going live, an object added or switched on) runs every OnCreate
///   it causes before any OnEnable.
/// - OnEnable/OnDisable follow the effective state (enabled and object active in hierarchy).
/// - Once Destroy is called (on the component or its object) no frame hooks run and its
///   routines are stopped; OnDisable then OnDestroy run at the end of that frame, and Refs
///   read empty after it. While an object is torn down its components still find each other.
class Component : public std::enable_shared_from_this<Component> {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    /// Enabled and on an object that is active in its hierarchy.
    bool isActiveAndEnabled() const;
    /// Destroy was called on this component or its object; it goes at the end of the frame.
    bool IsPendingDestroy() const { return pendingDestroy_; }

    /// Starts a routine owned by this component: it runs at once up to its first wait,
    /// and is stopped when the component is destroyed or its object deactivated (not when
    /// the component is merely disabled). On an inactive object nothing starts (logged).
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(const RoutineHandle& handle);
    void StopAllRoutines();

    template <typename T>
    T* GetComponent() const;

    /// Registry descriptor when the type was registered for content, else nullptr.
    const ComponentType* Type() const { return type_; }

    /// A Ref to this component typed as T (empty when it is not a T).
    template <typename T = Component>
    Ref<T> RefTo() {
        return Ref<T>(std::dynamic_pointer_cast<T>(shared_from_this()));
    }

protected:
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnStart() {}
    // The defaults mark themselves as missing: most components have none of these hooks, and the
    // engine stops calling one after its first empty call.
    virtual void OnPhysicsStep() { noPhysicsStep_ = true; }
    virtual void OnFrame() { noFrame_ = true; }
    virtual void OnLateFrame() { noLateFrame_ = true; }
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnCollisionExit(const Collision& /*collision*/) {}
    virtual void OnDestroy() {}

private:
    friend class GameObject;
    friend class Engine;
    friend class ComponentLifecycle;
    friend class ContactDispatch;  // physics delivers trigger and collision events
    friend struct ComponentType;

    GameObject* owner_ = nullptr;
    Engine* engine_ = nullptr;  // the engine that created it; told if it is freed unannounced
    const ComponentType* type_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    uint64_t liveOrder_ = 0;         // its place among the engine's live components
    bool effectiveEnabled_ = false;  // OnEnable delivered and OnDisable not yet
    bool pendingDestroy_ = false;
    bool removed_ = false;  // destroyed on its own, so no longer handed out by GetComponent
    bool destroyed_ = false;
    bool noPhysicsStep_ = false;
    bool noFrame_ = false;
    bool noLateFrame_ = false;
};

}  // namespace engine

// Component::GetComponent is defined after GameObject, which needs Component complete.
#include "engine/core/GameObject.h"
