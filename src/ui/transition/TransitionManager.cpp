/*
 * Builds scenes on worker threads and hands each to the engine once its operation allows it.
 * RequestScene keeps one pending job and moves a replaced one to dropped_ until its worker ends.
 * Poll, run each frame, passes a finished and allowed scene on and remembers its operation in
 * activating_. OnSceneLoaded then closes that operation and either starts a request that arrived
 * meanwhile or places the uncovering Transition.
 */
#include "ui/transition/TransitionManager.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "engine/core/Context.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Singleton.h"
#include "engine/platform/Log.h"
#include "ui/transition/Transition.h"

namespace VelmorLib::Transitions {

struct TransitionManager::Statics {
    engine::Ref<TransitionManager> Instance;
};

auto TransitionManager::Instance() -> engine::Ref<TransitionManager>& {
    return engine::EngineState<Statics>().Instance;
}

namespace {

// What the scene loader reports for a scene built and waiting for activation.
constexpr float kBuiltProgress = 0.9f;

}  // namespace

// Checks without blocking. A future gives its result once and is invalid after get(), so the
// result is kept in built and later calls answer from there.
bool TransitionManager::Job::Finished() {
    if (!built && building.valid() && building.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        built.emplace(building.get());
    return built.has_value();
}

TransitionManager& TransitionManager::Get() {
    if (TransitionManager* manager = Instance().Get()) return *manager;
    engine::GameObject& holder = engine::GameObject::CreateIn("TransitionManager");
    return *holder.AddComponent<TransitionManager>();
}

void TransitionManager::OnCreate() {
    if (!engine::ClaimSingleton(Instance(), *this)) return;
    // Entries cannot be removed from the engine's list; a gone manager's entry does nothing.
    engine::Engine::Current().sceneLoaded.push_back(
        [self = RefTo<TransitionManager>()](engine::Scene& scene) {
            if (TransitionManager* manager = self.Get()) manager->OnSceneLoaded(scene);
        });
}

void TransitionManager::OnDestroy() {
    WaitForLoads();
}

std::shared_ptr<engine::SceneLoadOperation> TransitionManager::RequestScene(std::string_view scene) {
    if (activating_) {
        followUp_ = std::string(scene);
        return nullptr;
    }
    // Compared as plain text, unlike in Matches: "level1" and "levels/world1/level1.scene.json"
    // count as different scenes here.
    if (pending_ && pending_->op->scene == scene) return pending_->op;
    if (pending_) {
        // The old operation is closed before the job is moved, as the move leaves pending_->op
        // empty.
        pending_->op->error = "replaced by \"" + std::string(scene) + "\"";
        pending_->op->isDone = true;
        dropped_.push_back(std::move(*pending_));
        pending_.reset();
    }
    sceneToPrepare = std::string(scene);

    Job job;
    job.op = std::make_shared<engine::SceneLoadOperation>();
    job.op->scene = std::string(scene);
    job.op->allowSceneActivation = false;
    job.progress = std::make_shared<std::atomic<float>>(0.0f);
    // The worker owns a copy of the name and a share of the counter, so the job can be moved while
    // it runs. It leaves op alone; Poll copies the progress across.
    job.building = std::async(std::launch::async, [name = job.op->scene, progress = job.progress]() -> Built {
        // Nothing may escape the worker: whatever goes wrong becomes the load's error.
        try {
            auto address = engine::SceneManager::ResolveScene(name);
            if (!address) return engine::Failure(address.error());
            return engine::BuildScene(address.value(), progress.get());
        } catch (const std::exception& e) {
            return engine::Failure("loading scene \"" + name + "\" threw: " + e.what());
        } catch (...) {
            return engine::Failure("loading scene \"" + name + "\" threw");
        }
    });
    pending_.emplace(std::move(job));
    return pending_->op;
}

std::shared_ptr<engine::SceneLoadOperation> TransitionManager::PendingLoad() const {
    return pending_ ? pending_->op : nullptr;
}

void TransitionManager::OnFrame() {
    Poll();
}

void TransitionManager::Poll() {
    std::erase_if(dropped_, [](Job& job) { return job.Finished(); });
    if (!pending_) return;
    Job& job = *pending_;
    engine::SceneLoadOperation& op = *job.op;
    if (!job.Finished()) {
        // Capped so that 1 is kept for a scene that is live: a worker at 0.97 still reads 0.9.
        op.progress = std::min(job.progress->load(), kBuiltProgress);
        return;
    }
    if (!job.built->ok()) {
        op.error = job.built->error();
        op.isDone = true;
        // op refers into the pending job, so its last use comes before the reset.
        engine::Log::Error("Transition: loading scene \"" + op.scene + "\" failed: " + op.error);
        pending_.reset();
        sceneToPrepare.clear();
        Transition::overrideTransitionTemplate() = {};
        if (Transition* cover = Transition::ST().Get()) cover->LoadFailed();
        return;
    }
    op.progress = kBuiltProgress;
    if (!op.allowSceneActivation) return;
    // OnSceneLoaded may run inside SetActiveScene. It needs activating_ set to close the
    // operation, and pending_ empty so that a follow-up request does not mark this load as
    // replaced.
    activating_ = job.op;
    std::unique_ptr<engine::Scene> scene = std::move(job.built->value());
    pending_.reset();
    // Inside a frame the switch happens at its end; outside one it happens here and now.
    engine::Engine::Current().SetActiveScene(std::move(scene));
}

// Only waits; a later Poll collects the results. Jobs already collected have an invalid future and
// are skipped.
void TransitionManager::WaitForLoads() {
    if (pending_ && pending_->building.valid()) pending_->building.wait();
    for (Job& job : dropped_)
        if (job.building.valid()) job.building.wait();
}

std::string TransitionManager::SceneKey(std::string_view nameOrPath) {
    // A path ending in a slash leaves an empty key, which Matches rejects.
    if (size_t slash = nameOrPath.find_last_of('/'); slash != std::string_view::npos)
        nameOrPath.remove_prefix(slash + 1);
    return std::string(nameOrPath.substr(0, nameOrPath.find('.')));
}

bool TransitionManager::Matches(const engine::Scene& scene, std::string_view nameOrPath) {
    std::string key = SceneKey(nameOrPath);
    if (key.empty()) return false;
    return key == scene.name() || (!scene.path().empty() && key == SceneKey(scene.path()));
}

void TransitionManager::OnSceneLoaded(engine::Scene& scene) {
    // Cleared before the follow-up, because RequestScene would otherwise just store the name again
    // instead of starting a load.
    if (activating_) {
        activating_->progress = 1;
        activating_->isDone = true;
        activating_.reset();
    }
    if (!followUp_.empty()) {
        // Asked for while the last scene was already going live: cover it at once and go on.
        std::string next = std::exchange(followUp_, {});
        const engine::ObjectTemplateRef& chosen = Transition::overrideTransitionTemplate()
                                                      ? Transition::overrideTransitionTemplate()
                                                      : Transition::defaultTransitionTemplate();
        if (Transition* cover = Transition::Create(chosen)) {
            cover->autoFadeIn = false;
            cover->ShowCovered();
        }
        // Goto finds the covered Transition through ST() and allows activation right away. The
        // override is passed on because Goto stores its argument, and leaving it out would clear
        // the template.
        Transition::Goto(next, Transition::overrideTransitionTemplate());
        return;
    }
    // A different scene may go live first; the name and template then stay for the awaited one.
    if (sceneToPrepare.empty() || !Matches(scene, sceneToPrepare)) return;
    // A copy, because the override is emptied before the template is used.
    const engine::ObjectTemplateRef chosen = Transition::overrideTransitionTemplate()
                                                 ? Transition::overrideTransitionTemplate()
                                                 : Transition::defaultTransitionTemplate();
    Transition::overrideTransitionTemplate() = {};
    sceneToPrepare.clear();
    if (chosen) Transition::Create(chosen);
}

}  // namespace VelmorLib::Transitions
