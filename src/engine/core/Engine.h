#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Context.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace engine {

class Component;

/// An engine facility stepped with the frame (physics, rendering, audio, input).
/// Hooks run in the order the systems were added.
class System {
public:
    virtual ~System() = default;
    /// Start of a frame, before any physics step (input polling).
    virtual void BeginFrame() {}
    /// Before each physics step's component calls (teleport moved bodies).
    virtual void BeforePhysicsStep() {}
    /// The simulation of one fixed step, after the components' OnPhysicsStep.
    virtual void PhysicsStep(float /*dt*/) {}
    /// After the simulation: write back poses, deliver queued contact events.
    virtual void AfterPhysicsStep() {}
    /// After late frame, before end-of-frame routines (drawing).
    virtual void Render() {}
    /// After deferred destroys: the frame is over.
    virtual void EndFrame() {}
};

/// Frame-loop settings.
struct EngineDef {
    /// Frame delta used by StepFrames (headless runs): fixed so runs are deterministic.
    float fixedFrameDelta = 1.0f / 60.0f;
    /// Longest frame delta fed to the clocks; a stall must not explode physics.
    float maxFrameDelta = 1.0f / 3.0f;
    /// Physics steps one frame may run at most (the rest of the backlog is dropped).
    int maxPhysicsStepsPerFrame = 8;
    /// Seed given to the engine random source (engine::Rng()) at construction.
    uint64_t randomSeed = 0x4b6f7276ull;
};

/// The engine: clocks, scenes, component lifecycle, routines and systems. Each thread has its
/// own current engine: the one stepping or being torn down there, else the most recently
/// constructed one of that thread still alive. Objects created outside a step go to the
/// current one. Engines on different threads share nothing, so a tool may run one per thread.
/// @warning An engine is used, and destroyed, only on the thread that constructed it.
class Engine {
public:
    explicit Engine(EngineDef def = {});
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine();

    /// The current engine. @warning With none alive it throws std::logic_error: a caller that
    /// may run without one asks CurrentOrNull.
    static Engine& Current();
    static Engine* CurrentOrNull();

    const EngineDef& def() const { return def_; }
    Clock& clock() { return clock_; }
    RoutineScheduler& routines() { return routines_; }
    /// State the game keeps for the life of this engine, by type (see EngineState).
    Context& context() { return context_; }
    /// The random source Rng() draws from while this engine is current.
    Random& random() { return random_; }

    /// The scene being played; a fresh empty one exists from the start.
    Scene& activeScene() { return *active_; }
    /// Holder of process-wide objects (managers) that survive scene changes.
    Scene& persistentScene() { return *persistent_; }
    /// Moves a root object into the persistent scene.
    void KeepAcrossScenes(GameObject& object);
    /// Replaces the active scene: the old one's objects are destroyed, then the new
    /// scene goes live (every OnCreate in scene order, then every OnEnable).
    /// @warning Called during a frame (or a scene switch) it takes effect at the end of it,
    /// after the deferred destroys: the caller usually lives in the scene being replaced.
    void SetActiveScene(std::unique_ptr<Scene> scene);
    /// Called each time a scene went live, with that scene.
    std::vector<std::function<void(Scene&)>> sceneLoaded;

    /// One frame: `realDelta` seconds of real time passed since the last one.
    void Step(float realDelta);
    /// `count` frames of the fixed frame delta.
    void StepFrames(int count);

    /// Deferred to the end of the frame; children go with their parent. From the call on the
    /// object gets no frame hooks, its routines are stopped and searches skip it.
    void Destroy(GameObject& object);
    void Destroy(Component& component);

    void AddSystem(System* system);
    void RemoveSystem(System* system);

    void RequestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // Lifecycle plumbing for GameObject and Component.
    void ComponentBecameLive(Component& c);
    void ComponentEffectiveChanged(Component& c, bool effective);
    void ObjectDeactivated(GameObject& o);
    /// Components brought live between Begin and the outermost End all get OnCreate before
    /// any of them gets OnEnable.
    void BeginActivation() { ++activationDepth_; }
    void EndActivation();
    /// A created component freed without Destroy (its object was dropped outside any scene).
    void ForgetComponent(Component& c);

private:
    class CurrentScope;
    void FlushActivation();
    void ActivateScene(std::unique_ptr<Scene> scene);
    void DisableForDestroy(Component& c);
    void FinishDestroy(Component& c);
    void RunPendingStarts();
    void RunPhysics();
    void ProcessDestroys();
    void DestroyNow(GameObject& o);
    void DestroyComponentNow(Component& c);
    void TearDownScene(Scene& scene);
    void CompactLive();
    /// The started components that may still have a hook, in creation order: the frame loops
    /// walk these, not every live component. A component whose hook proved empty is dropped.
    struct HookList {
        struct Entry {
            Component* component;
            uint64_t order;  // creation order, kept when the entry is cleared
        };
        std::vector<Entry> items;
        bool dirty = false;
        void Insert(Component& c);
        void Forget(const Component& c);
    };
    std::array<HookList*, 3> HookLists() { return {&physicsHooks_, &frameHooks_, &lateFrameHooks_}; }
    template <bool Component::*Lacks, void (*Call)(Component&)>
    static void RunHook(HookList& list);
    template <typename F>
    void ForEachSystem(F&& f);

    EngineDef def_;
    // First in, last out: the hooks of a tearing-down scene still read it.
    Context context_;
    Random random_;
    Clock clock_;
    RoutineScheduler routines_;
    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    std::vector<System*> systems_;
    int systemWalks_ = 0;
    // Created components in creation order; entries are cleared (not erased) while iterating.
    std::vector<Component*> live_;
    HookList physicsHooks_, frameHooks_, lateFrameHooks_;
    uint64_t componentsCreated_ = 0;
    std::vector<Component*> pendingStart_;
    std::vector<std::weak_ptr<GameObject>> destroyObjects_;
    std::vector<std::weak_ptr<Component>> destroyComponents_;
    std::vector<std::weak_ptr<Component>> activating_;
    std::unique_ptr<Scene> pendingScene_;
    int activationDepth_ = 0;
    bool inFrame_ = false;
    bool switching_ = false;
    bool liveDirty_ = false;
    bool quitRequested_ = false;
};

/// Shorthands for the current engine.
inline void Destroy(GameObject* object) {
    if (object) Engine::Current().Destroy(*object);
}
inline void Destroy(Component* component) {
    if (component) Engine::Current().Destroy(*component);
}
/// Components of type T in the active scene, then the persistent one, in scene order.
template <typename T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    Engine::Current().activeScene().FindComponents<T>(out, includeInactive);
    Engine::Current().persistentScene().FindComponents<T>(out, includeInactive);
    return out;
}
template <typename T>
T* FindObjectOfType(bool includeInactive = false) {
    auto all = FindObjectsOfType<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
}

}  // namespace engine
