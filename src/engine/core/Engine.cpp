#include "engine/core/Engine.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Component.h"
#include "engine/core/Random.h"
#include "engine/platform/Log.h"

namespace engine {

namespace {

thread_local Engine* t_current = nullptr;

std::vector<Engine*>& LiveEngines() {
    thread_local std::vector<Engine*> engines;
    return engines;
}

bool IsLive(Engine* e) {
    auto& all = LiveEngines();
    return e && std::find(all.begin(), all.end(), e) != all.end();
}

}  // namespace

// Friend of Component: the engine's calls into the protected lifecycle hooks.
class ComponentLifecycle {
public:
    static void Create(Component& c) { c.OnCreate(); }
    static void Enable(Component& c) { c.OnEnable(); }
    static void Disable(Component& c) { c.OnDisable(); }
    static void Start(Component& c) { c.OnStart(); }
    static void PhysicsStep(Component& c) { c.OnPhysicsStep(); }
    static void Frame(Component& c) { c.OnFrame(); }
    static void LateFrame(Component& c) { c.OnLateFrame(); }
    static void Destroyed(Component& c) { c.OnDestroy(); }
};

// Makes an engine current while it steps or tears down, so hooks, Time and routines reach
// the engine that called them even when several are alive.
class Engine::CurrentScope {
public:
    explicit CurrentScope(Engine* e) : outer_(t_current) { t_current = e; }
    ~CurrentScope() {
        auto& all = LiveEngines();
        t_current = IsLive(outer_) ? outer_ : (all.empty() ? nullptr : all.back());
    }
    CurrentScope(const CurrentScope&) = delete;
    CurrentScope& operator=(const CurrentScope&) = delete;

private:
    Engine* outer_;
};

Engine::Engine(EngineDef def)
    : def_(def),
      random_(def.randomSeed),
      active_(std::make_unique<Scene>("Untitled")),
      persistent_(std::make_unique<Scene>("Persistent")) {
    LiveEngines().push_back(this);
    t_current = this;
    active_->live_ = true;
    persistent_->live_ = true;
}

Engine::~Engine() {
    {
        CurrentScope scope(this);
        switching_ = true;  // a scene asked for by teardown hooks is never loaded
        routines_.StopAll();
        TearDownScene(*active_);
        TearDownScene(*persistent_);
        pendingScene_.reset();
        active_.reset();
        persistent_.reset();
        // Created components that outlive us (their objects are held outside any scene)
        // must not call back into a freed engine.
        for (Component* c : live_)
            if (c) c->engine_ = nullptr;
        live_.clear();
        for (HookList* hooks : HookLists()) hooks->items.clear();
        auto& all = LiveEngines();
        all.erase(std::remove(all.begin(), all.end(), this), all.end());
    }
}

Engine& Engine::Current() {
    if (!t_current)
        throw std::logic_error("no engine: construct an engine::Engine before using objects or scenes");
    return *t_current;
}
Engine* Engine::CurrentOrNull() {
    return t_current;
}
Context& CurrentEngineContext() {
    if (t_current) return t_current->context();
    // Like the idle clock: code run with no engine (tests of single parts) keeps its state per thread.
    thread_local Context idle;
    return idle;
}

void Engine::KeepAcrossScenes(GameObject& object) {
    GameObject* root = &object;
    while (root->parent()) root = root->parent();
    if (root->scene() == persistent_.get()) return;
    persistent_->AddRoot(root->shared_from_this());
}

void Engine::SetActiveScene(std::unique_ptr<Scene> scene) {
    if (!scene) scene = std::make_unique<Scene>("Untitled");
    // Asked from inside a frame or another switch: the caller may live in the scene that
    // would go, so it waits until nothing of that scene is running.
    if (inFrame_ || switching_) {
        pendingScene_ = std::move(scene);
        return;
    }
    ActivateScene(std::move(scene));
}

void Engine::ActivateScene(std::unique_ptr<Scene> scene) {
    switching_ = true;
    while (scene) {
        TearDownScene(*active_);
        active_ = std::move(scene);
        active_->live_ = true;
        BeginActivation();
        for (size_t i = 0; i < active_->roots_.size(); ++i) {
            auto keep = active_->roots_[i];
            keep->RefreshActive(true);
        }
        EndActivation();
        for (size_t i = 0; i < sceneLoaded.size(); ++i) sceneLoaded[i](*active_);
        scene = std::move(pendingScene_);
    }
    switching_ = false;
}

void Engine::TearDownScene(Scene& scene) {
    // No longer live: whatever OnDestroy spawns into it never comes alive.
    scene.live_ = false;
    // A few passes catch live objects moved into it by those hooks; what is left never ran.
    for (int pass = 0; pass < 4 && !scene.roots_.empty(); ++pass) {
        for (size_t i = 0; i < scene.roots_.size(); ++i) Destroy(*scene.roots_[i]);
        ProcessDestroys();
    }
    for (auto& root : scene.roots_) root->SetSceneRecursive(nullptr);
    scene.roots_.clear();
}

void Engine::ComponentBecameLive(Component& c) {
    if (c.destroyed_ || c.pendingDestroy_) return;
    activating_.push_back(c.weak_from_this());
    if (activationDepth_ == 0) FlushActivation();
}

void Engine::EndActivation() {
    if (activationDepth_ > 0 && --activationDepth_ == 0) FlushActivation();
}

void Engine::FlushActivation() {
    // Everything an activation brought live is created before any of it is enabled, so
    // OnEnable may use what others published in OnCreate (scene singletons).
    while (!activating_.empty()) {
        auto batch = std::move(activating_);
        activating_.clear();
        for (auto& w : batch) {
            auto c = w.lock();
            if (!c || c->created_ || c->destroyed_ || c->pendingDestroy_) continue;
            // An earlier OnCreate may have switched the object off again.
            if (!c->owner_ || !c->owner_->activeInHierarchy()) continue;
            c->created_ = true;
            c->engine_ = this;
            live_.push_back(c.get());
            c->liveOrder_ = ++componentsCreated_;
            ComponentLifecycle::Create(*c);
        }
        for (auto& w : batch) {
            auto c = w.lock();
            if (!c || !c->created_ || c->destroyed_ || c->effectiveEnabled_ || !c->isActiveAndEnabled())
                continue;
            c->effectiveEnabled_ = true;
            ComponentLifecycle::Enable(*c);
            if (!c->started_) pendingStart_.push_back(c.get());
        }
    }
}

void Engine::ComponentEffectiveChanged(Component& c, bool effective) {
    if (effective == c.effectiveEnabled_) return;
    c.effectiveEnabled_ = effective;
    if (effective) {
        ComponentLifecycle::Enable(c);
        if (!c.started_) pendingStart_.push_back(&c);
    } else {
        ComponentLifecycle::Disable(c);
    }
}

void Engine::ObjectDeactivated(GameObject& o) {
    for (size_t i = 0; i < o.components_.size(); ++i) {
        auto keep = o.components_[i];
        routines_.StopOwnedBy(keep.get());
        if (keep->effectiveEnabled_) {
            keep->effectiveEnabled_ = false;
            ComponentLifecycle::Disable(*keep);
        }
    }
}

void Engine::ForgetComponent(Component& c) {
    routines_.StopOwnedBy(&c);
    auto it = std::find(live_.begin(), live_.end(), &c);
    if (it != live_.end()) {
        *it = nullptr;
        liveDirty_ = true;
        for (HookList* hooks : HookLists()) hooks->Forget(c);
    }
    std::replace(pendingStart_.begin(), pendingStart_.end(), &c, static_cast<Component*>(nullptr));
}

void Engine::Destroy(GameObject& object) {
    if (object.pendingDestroy_) return;
    destroyObjects_.push_back(object.weak_from_this());
    // Routines stop at once: a destroyed object's routine must not run its next step.
    std::vector<GameObject*> stack{&object};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->pendingDestroy_ = true;
        for (auto& c : o->components_) {
            c->pendingDestroy_ = true;
            routines_.StopOwnedBy(c.get());
        }
        for (auto& ch : o->children_) stack.push_back(ch.get());
    }
}

void Engine::Destroy(Component& component) {
    if (component.pendingDestroy_) return;
    component.pendingDestroy_ = true;
    component.removed_ = true;
    routines_.StopOwnedBy(&component);
    destroyComponents_.push_back(component.weak_from_this());
}

void Engine::DisableForDestroy(Component& c) {
    if (c.destroyed_) return;
    routines_.StopOwnedBy(&c);
    if (c.effectiveEnabled_) {
        c.effectiveEnabled_ = false;
        ComponentLifecycle::Disable(c);
    }
}

void Engine::FinishDestroy(Component& c) {
    if (c.destroyed_) return;
    c.destroyed_ = true;
    if (c.created_) ComponentLifecycle::Destroyed(c);
    ForgetComponent(c);
}

namespace {
void CollectChildrenFirst(const std::shared_ptr<GameObject>& o,
                          std::vector<std::shared_ptr<GameObject>>& out) {
    for (size_t i = 0; i < o->children().size(); ++i) CollectChildrenFirst(o->children()[i], out);
    out.push_back(o);
}
}  // namespace

void Engine::DestroyNow(GameObject& root) {
    // Every OnDisable of the subtree before any OnDestroy, children before their parent: while
    // a component lets go of the others (a collider of its body) they are all still there.
    std::vector<std::shared_ptr<GameObject>> order;
    CollectChildrenFirst(root.shared_from_this(), order);
    for (auto& o : order)
        for (size_t i = 0; i < o->components_.size(); ++i) {
            auto keep = o->components_[i];
            DisableForDestroy(*keep);
        }
    for (auto& o : order)
        for (size_t i = 0; i < o->components_.size(); ++i) {
            auto keep = o->components_[i];
            FinishDestroy(*keep);
        }
    for (auto& o : order) {
        o->pendingDestroy_ = true;
        o->activeInHierarchy_ = false;
    }
}

void Engine::ProcessDestroys() {
    // Destroy callbacks may destroy more; loop until nothing is pending.
    while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
        auto comps = std::move(destroyComponents_);
        destroyComponents_.clear();
        for (auto& w : comps) {
            auto c = w.lock();
            if (!c || c->destroyed_) continue;
            DisableForDestroy(*c);
            FinishDestroy(*c);
            auto& list = c->owner_->components_;
            list.erase(std::remove(list.begin(), list.end(), c), list.end());
        }
        auto objs = std::move(destroyObjects_);
        destroyObjects_.clear();
        for (auto& w : objs) {
            auto o = w.lock();
            if (!o) continue;
            DestroyNow(*o);
            if (GameObject* p = o->parent_) {
                auto& siblings = p->children_;
                siblings.erase(std::remove(siblings.begin(), siblings.end(), o), siblings.end());
                o->parent_ = nullptr;
                o->ForgetWorldPoses();
            } else if (o->scene_) {
                o->scene_->RemoveRoot(o.get());
            }
            o->SetSceneRecursive(nullptr);
        }
    }
    CompactLive();
}

void Engine::CompactLive() {
    for (HookList* hooks : HookLists()) {
        if (!hooks->dirty) continue;
        std::erase_if(hooks->items, [](const HookList::Entry& e) { return !e.component; });
        hooks->dirty = false;
    }
    if (!liveDirty_) return;
    live_.erase(std::remove(live_.begin(), live_.end(), nullptr), live_.end());
    liveDirty_ = false;
}

// Components start between the loops, never inside one, so the walk sees a fixed list.
void Engine::HookList::Insert(Component& c) {
    auto at = std::upper_bound(items.begin(), items.end(), c.liveOrder_,
                               [](uint64_t order, const Entry& e) { return order < e.order; });
    items.insert(at, Entry{&c, c.liveOrder_});
}

// Cleared entries keep their order, so the list stays sorted for the search.
void Engine::HookList::Forget(const Component& c) {
    auto at = std::lower_bound(items.begin(), items.end(), c.liveOrder_,
                               [](const Entry& e, uint64_t order) { return e.order < order; });
    if (at == items.end() || at->component != &c) return;
    at->component = nullptr;
    dirty = true;
}

// Entries are cleared, not erased, while the list is walked: a hook may destroy components.
// The list is compacted with the live list at the end of the frame.
template <bool Component::*Lacks, void (*Call)(Component&)>
void Engine::RunHook(HookList& list) {
    for (size_t i = 0; i < list.items.size(); ++i) {
        Component* c = list.items[i].component;
        if (!c) continue;
        if (c->*Lacks) {
            list.items[i].component = nullptr;
            list.dirty = true;
        } else if (c->started_ && c->effectiveEnabled_ && !c->pendingDestroy_) {
            Call(*c);
        }
    }
}

void Engine::RunPendingStarts() {
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        Component* c = pendingStart_[i];
        if (!c || c->started_ || !c->isActiveAndEnabled()) continue;
        c->started_ = true;
        for (HookList* hooks : HookLists()) hooks->Insert(*c);
        ComponentLifecycle::Start(*c);
    }
    // Disabled ones are queued again when next enabled.
    pendingStart_.erase(
        std::remove_if(pendingStart_.begin(), pendingStart_.end(),
                       [](Component* c) { return !c || c->started_ || !c->effectiveEnabled_; }),
        pendingStart_.end());
}

void Engine::AddSystem(System* system) {
    if (system && std::find(systems_.begin(), systems_.end(), system) == systems_.end())
        systems_.push_back(system);
}

void Engine::RemoveSystem(System* system) {
    auto it = std::find(systems_.begin(), systems_.end(), system);
    if (it == systems_.end()) return;
    // Emptied, not erased, while a walk is on: erasing would shift the next system onto the
    // index just visited, and it would miss the hook.
    if (systemWalks_ > 0) {
        *it = nullptr;
    } else {
        systems_.erase(it);
    }
}

// Indexed, so a system may add or remove systems from inside its own hook.
template <typename F>
void Engine::ForEachSystem(F&& f) {
    ++systemWalks_;
    for (size_t i = 0; i < systems_.size(); ++i)
        if (System* s = systems_[i]) f(*s);
    if (--systemWalks_ == 0) std::erase(systems_, nullptr);
}

void Engine::RunPhysics() {
    clock_.accumulator += clock_.delta;
    int steps = 0;
    while (clock_.accumulator >= Time::kFixedStep - 1e-9) {
        clock_.accumulator -= Time::kFixedStep;
        if (++steps > def_.maxPhysicsStepsPerFrame) {
            // The backlog is dropped; the physics clock jumps with game time instead of trailing it for good.
            clock_.accumulator = 0;
            clock_.physicsTime = clock_.gameTime;
            break;
        }
        RunPendingStarts();
        clock_.inPhysicsStep = true;
        clock_.physicsTime += Time::kFixedStep;
        ++clock_.physicsSteps;
        ForEachSystem([](System& s) { s.BeforePhysicsStep(); });
        RunHook<&Component::noPhysicsStep_, &ComponentLifecycle::PhysicsStep>(physicsHooks_);
        ForEachSystem([](System& s) { s.PhysicsStep(Time::kFixedStep); });
        ForEachSystem([](System& s) { s.AfterPhysicsStep(); });
        clock_.inPhysicsStep = false;
        routines_.StepPhysics(clock_.physicsSteps);
    }
}

void Engine::Step(float realDelta) {
    CurrentScope scope(this);
    inFrame_ = true;
    if (!(realDelta > 0)) realDelta = 0;
    ++clock_.frame;
    clock_.realDelta = realDelta;
    clock_.realTime += realDelta;
    float capped = std::min(realDelta, def_.maxFrameDelta);
    clock_.delta = capped * clock_.scale;
    clock_.gameTime += clock_.delta;

    ForEachSystem([](System& s) { s.BeginFrame(); });
    RunPendingStarts();
    RunPhysics();
    RunPendingStarts();
    RunHook<&Component::noFrame_, &ComponentLifecycle::Frame>(frameHooks_);
    routines_.StepFrame(clock_.frame, clock_.gameTime, clock_.realTime);
    RunHook<&Component::noLateFrame_, &ComponentLifecycle::LateFrame>(lateFrameHooks_);
    ForEachSystem([](System& s) { s.Render(); });
    routines_.StepEndOfFrame(clock_.frame);
    ProcessDestroys();
    inFrame_ = false;
    if (pendingScene_) ActivateScene(std::move(pendingScene_));
    ForEachSystem([](System& s) { s.EndFrame(); });
}

void Engine::StepFrames(int count) {
    for (int i = 0; i < count && !quitRequested_; ++i) Step(def_.fixedFrameDelta);
}

// Time reads the current engine's clock; with none alive it reads a clock that never ran.
namespace {
const Clock& CurrentClock() {
    static const Clock idle;
    Engine* e = Engine::CurrentOrNull();
    return e ? e->clock() : idle;
}
}  // namespace

float Time::GameTime() {
    const Clock& c = CurrentClock();
    return static_cast<float>(c.inPhysicsStep ? c.physicsTime : c.gameTime);
}
float Time::RealTime() {
    return static_cast<float>(CurrentClock().realTime);
}
float Time::Delta() {
    const Clock& c = CurrentClock();
    return c.inPhysicsStep ? kFixedStep : c.delta;
}
float Time::RealDelta() {
    return CurrentClock().realDelta;
}
float Time::Scale() {
    return CurrentClock().scale;
}
void Time::SetScale(float scale) {
    if (Engine* e = Engine::CurrentOrNull()) e->clock().scale = scale > 0 ? scale : 0;
}
uint64_t Time::FrameCount() {
    return CurrentClock().frame;
}
bool Time::InPhysicsStep() {
    return CurrentClock().inPhysicsStep;
}
int Time::TargetFrameRate() {
    return CurrentClock().targetFrameRate;
}
void Time::SetTargetFrameRate(int framesPerSecond) {
    if (Engine* e = Engine::CurrentOrNull())
        e->clock().targetFrameRate = framesPerSecond > 1 ? framesPerSecond : 1;
}

}  // namespace engine
