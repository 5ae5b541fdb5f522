#include "engine/core/Engine.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/Random.h"
#include "engine/platform/Log.h"

namespace engine {

namespace {
Engine* g_current = nullptr;
}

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

Engine::Engine(EngineDef def)
    : def_(def),
      active_(std::make_unique<Scene>("Untitled")),
      persistent_(std::make_unique<Scene>("Persistent")) {
    previous_ = g_current;
    g_current = this;
    active_->live_ = true;
    persistent_->live_ = true;
    Rng().Seed(def_.randomSeed);
}

Engine::~Engine() {
    routines_.StopAll();
    TearDownScene(*active_);
    TearDownScene(*persistent_);
    active_.reset();
    persistent_.reset();
    if (g_current == this) g_current = previous_;
}

Engine& Engine::Current() { return *g_current; }
Engine* Engine::CurrentOrNull() { return g_current; }

void Engine::KeepAcrossScenes(GameObject& object) {
    GameObject* root = &object;
    while (root->parent()) root = root->parent();
    if (root->scene() == persistent_.get()) return;
    persistent_->AddRoot(root->shared_from_this());
}

void Engine::SetActiveScene(std::unique_ptr<Scene> scene) {
    TearDownScene(*active_);
    ProcessDestroys();
    active_ = std::move(scene);
    active_->live_ = true;
    for (size_t i = 0; i < active_->roots_.size(); ++i) {
        auto keep = active_->roots_[i];
        keep->RefreshActive(true);
    }
    for (auto& cb : sceneLoaded) cb(*active_);
}

void Engine::TearDownScene(Scene& scene) {
    for (auto& root : scene.roots_) Destroy(*root);
    ProcessDestroys();
    scene.roots_.clear();
}

void Engine::ComponentBecameLive(Component& c) {
    if (c.destroyed_ || c.pendingDestroy_) return;
    if (!c.created_) {
        c.created_ = true;
        live_.push_back(&c);
        ComponentLifecycle::Create(c);
    }
    if (!c.effectiveEnabled_ && c.isActiveAndEnabled()) {
        c.effectiveEnabled_ = true;
        ComponentLifecycle::Enable(c);
        if (!c.started_) pendingStart_.push_back(&c);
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
    routines_.StopOwnedBy(&component);
    destroyComponents_.push_back(component.weak_from_this());
}

void Engine::DestroyComponentNow(Component& c) {
    if (c.destroyed_) return;
    routines_.StopOwnedBy(&c);
    if (c.effectiveEnabled_) {
        c.effectiveEnabled_ = false;
        ComponentLifecycle::Disable(c);
    }
    if (c.created_) ComponentLifecycle::Destroyed(c);
    c.destroyed_ = true;
    auto it = std::find(live_.begin(), live_.end(), &c);
    if (it != live_.end()) {
        *it = nullptr;
        liveDirty_ = true;
    }
    std::replace(pendingStart_.begin(), pendingStart_.end(), &c, static_cast<Component*>(nullptr));
}

void Engine::DestroyNow(GameObject& o) {
    // Disable callbacks for the whole subtree first, then destroy callbacks.
    for (size_t i = 0; i < o.children_.size(); ++i) {
        auto keep = o.children_[i];
        DestroyNow(*keep);
    }
    for (size_t i = 0; i < o.components_.size(); ++i) {
        auto keep = o.components_[i];
        DestroyComponentNow(*keep);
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
            DestroyComponentNow(*c);
            auto& list = c->owner_->components_;
            list.erase(std::remove(list.begin(), list.end(), c), list.end());
        }
        auto objs = std::move(destroyObjects_);
        destroyObjects_.clear();
        for (auto& w : objs) {
            auto o = w.lock();
            if (!o) continue;
            DestroyNow(*o);
            if (o->activeInHierarchy_) o->activeInHierarchy_ = false;
            if (GameObject* p = o->parent_) {
                auto& siblings = p->children_;
                siblings.erase(std::remove(siblings.begin(), siblings.end(), o), siblings.end());
                o->parent_ = nullptr;
            } else if (o->scene_) {
                o->scene_->RemoveRoot(o.get());
            }
            o->SetSceneRecursive(nullptr);
        }
    }
    CompactLive();
}

void Engine::CompactLive() {
    if (!liveDirty_) return;
    live_.erase(std::remove(live_.begin(), live_.end(), nullptr), live_.end());
    liveDirty_ = false;
}

void Engine::RunPendingStarts() {
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        Component* c = pendingStart_[i];
        if (!c || c->started_ || !c->isActiveAndEnabled()) continue;
        c->started_ = true;
        ComponentLifecycle::Start(*c);
    }
    pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(),
                                       [](Component* c) { return !c || c->started_; }),
                        pendingStart_.end());
}

void Engine::AddSystem(System* system) {
    if (std::find(systems_.begin(), systems_.end(), system) == systems_.end()) systems_.push_back(system);
}

void Engine::RemoveSystem(System* system) {
    systems_.erase(std::remove(systems_.begin(), systems_.end(), system), systems_.end());
}

void Engine::RunPhysics() {
    clock_.accumulator += clock_.delta;
    int steps = 0;
    while (clock_.accumulator >= Time::kFixedStep - 1e-9) {
        clock_.accumulator -= Time::kFixedStep;
        if (++steps > def_.maxPhysicsStepsPerFrame) {
            clock_.accumulator = 0;
            break;
        }
        RunPendingStarts();
        clock_.inPhysicsStep = true;
        clock_.physicsTime += Time::kFixedStep;
        ++clock_.physicsSteps;
        for (System* s : systems_) s->BeforePhysicsStep();
        for (size_t i = 0; i < live_.size(); ++i) {
            Component* c = live_[i];
            if (c && c->started_ && c->effectiveEnabled_ && !c->pendingDestroy_)
                ComponentLifecycle::PhysicsStep(*c);
        }
        for (System* s : systems_) s->PhysicsStep(Time::kFixedStep);
        for (System* s : systems_) s->AfterPhysicsStep();
        clock_.inPhysicsStep = false;
        routines_.StepPhysics(clock_.physicsSteps);
    }
}

void Engine::Step(float realDelta) {
    if (realDelta < 0) realDelta = 0;
    ++clock_.frame;
    clock_.realDelta = realDelta;
    clock_.realTime += realDelta;
    float capped = std::min(realDelta, def_.maxFrameDelta);
    clock_.delta = capped * clock_.scale;
    clock_.gameTime += clock_.delta;

    for (System* s : systems_) s->BeginFrame();
    RunPendingStarts();
    RunPhysics();
    RunPendingStarts();
    for (size_t i = 0; i < live_.size(); ++i) {
        Component* c = live_[i];
        if (c && c->started_ && c->effectiveEnabled_ && !c->pendingDestroy_) ComponentLifecycle::Frame(*c);
    }
    routines_.StepFrame(clock_.frame, clock_.gameTime, clock_.realTime);
    for (size_t i = 0; i < live_.size(); ++i) {
        Component* c = live_[i];
        if (c && c->started_ && c->effectiveEnabled_ && !c->pendingDestroy_)
            ComponentLifecycle::LateFrame(*c);
    }
    for (System* s : systems_) s->Render();
    routines_.StepEndOfFrame(clock_.frame);
    ProcessDestroys();
    for (System* s : systems_) s->EndFrame();
}

void Engine::StepFrames(int count) {
    for (int i = 0; i < count && !quitRequested_; ++i) Step(def_.fixedFrameDelta);
}

// Time reads the current engine's clock.
float Time::GameTime() {
    const Clock& c = Engine::Current().clock();
    return static_cast<float>(c.inPhysicsStep ? c.physicsTime : c.gameTime);
}
float Time::RealTime() { return static_cast<float>(Engine::Current().clock().realTime); }
float Time::Delta() {
    const Clock& c = Engine::Current().clock();
    return c.inPhysicsStep ? kFixedStep : c.delta;
}
float Time::RealDelta() { return Engine::Current().clock().realDelta; }
float Time::Scale() { return Engine::Current().clock().scale; }
void Time::SetScale(float scale) { Engine::Current().clock().scale = scale < 0 ? 0 : scale; }
uint64_t Time::FrameCount() { return Engine::Current().clock().frame; }
bool Time::InPhysicsStep() { return Engine::Current().clock().inPhysicsStep; }

}  // namespace engine
