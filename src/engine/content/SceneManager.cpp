/*
 * Turns scene names into built scenes and hands them to the engine, either directly or by way of a
 * background build. LoadScene resolves and builds on the calling thread, while LoadSceneAsync runs
 * the same steps on a worker and queues the future in jobs_. BeginFrame polls that queue, reports
 * failures and passes the front scene to the engine; EndFrame then completes its operation.
 * activating_ links the two hooks and keeps a second queued scene from being handed over in
 * between.
 */
#include "engine/content/SceneManager.h"

#include <algorithm>
#include <exception>

#include <nlohmann/json.hpp>

#include "engine/content/Content.h"
#include "engine/platform/Log.h"

namespace engine {

namespace {

// Per thread, like the engine it serves.
thread_local SceneManager* g_current = nullptr;

// The most a pending load reports; only EndFrame sets 1.
constexpr float kBuiltProgress = 0.9f;

Result<std::unique_ptr<Scene>> ResolveAndBuild(const std::string& nameOrPath, std::atomic<float>* progress) {
    auto address = SceneManager::ResolveScene(nameOrPath);
    if (!address) return Failure(address.error());
    return BuildScene(address.value(), progress);
}

}  // namespace

// Keeps the thread's current manager in previous_, so that destroying this one while it is current
// brings the earlier one back.
SceneManager::SceneManager(Engine& engine) : engine_(engine), previous_(g_current) {
    g_current = this;
    engine_.AddSystem(this);
}

SceneManager::~SceneManager() {
    // Builds still running finish first: they write into state this manager owns.
    WaitForLoads();
    engine_.RemoveSystem(this);
    if (g_current == this) g_current = previous_;
}

SceneManager* SceneManager::Current() {
    return g_current;
}

// The index wins over a direct address, and that over the "scenes/" prefix: "demo", neither in the
// index nor an address itself, gives "scenes/demo". An index that resolves but cannot be read, or
// is not an object, fails every lookup, even of a valid address. A mapped address is returned
// without checking that it exists.
Result<std::string> SceneManager::ResolveScene(std::string_view nameOrPath) {
    std::string name(nameOrPath);
    if (auto index = Content::Resolve("scenes/index")) {
        auto doc = Content::ReadJson(index.value());
        if (!doc) return Failure(doc.error());
        if (!doc.value().is_object())
            return Failure(index.value().display + ": expected {\"SceneName\": \"address\"}");
        if (auto it = doc.value().find(name); it != doc.value().end()) {
            if (!it->is_string())
                return Failure(index.value().display + ": scene \"" + name +
                               "\" must map to an address string");
            return it->get<std::string>();
        }
    }
    if (Content::Exists(name)) return name;
    if (Content::Exists("scenes/" + name)) return "scenes/" + name;
    return Failure("no scene \"" + name + "\": not in scenes/index.json, and neither \"" + name +
                   "\" nor \"scenes/" + name + "\" is a content address");
}

Result<void> SceneManager::LoadScene(std::string_view nameOrPath) {
    auto built = ResolveAndBuild(std::string(nameOrPath), nullptr);
    // Returning before SetActiveScene is what leaves the running scene untouched on failure.
    if (!built) return Failure(built.error());
    engine_.SetActiveScene(std::move(built.value()));
    return {};
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(std::string_view nameOrPath) {
    auto op = std::make_shared<SceneLoadOperation>();
    op->scene = std::string(nameOrPath);
    auto progress = std::make_shared<std::atomic<float>>(0.0f);
    // The worker gets its own copy of the name and a share of the atomic, never `op`, whose plain
    // fields are not synchronized.
    auto building =
        std::async(std::launch::async, [name = op->scene, progress]() -> Result<std::unique_ptr<Scene>> {
            // Nothing may escape the worker: whatever goes wrong becomes the load's error.
            try {
                return ResolveAndBuild(name, progress.get());
            } catch (const std::exception& e) {
                return Failure("loading scene \"" + name + "\" threw: " + e.what());
            } catch (...) {
                return Failure("loading scene \"" + name + "\" threw");
            }
        });
    jobs_.push_back(Job{op, std::move(progress), std::move(building), std::nullopt});
    return op;
}

Result<void> SceneManager::ReloadActiveScene() {
    const std::string& path = engine_.activeScene().path();
    if (path.empty())
        return Failure("the active scene \"" + engine_.activeScene().name() +
                       "\" was not loaded from content");
    // Copied because the string belongs to the scene that this load replaces.
    return LoadScene(std::string(path));
}

const std::string& SceneManager::ActiveSceneName() const {
    return engine_.activeScene().name();
}

void SceneManager::WaitForLoads() {
    // Only waits; BeginFrame still collects the results. A job with `built` set has already given
    // up its future.
    for (auto& job : jobs_)
        if (!job.built && job.building.valid()) job.building.wait();
}

void SceneManager::BeginFrame() {
    for (size_t i = 0; i < jobs_.size();) {
        Job& job = jobs_[i];
        SceneLoadOperation& op = *job.op;
        // A zero timeout polls without blocking the frame. get() can be called only once, so the
        // result is kept in `built` for as many frames as the job has to wait.
        if (!job.built && job.building.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            job.built.emplace(job.building.get());
        if (!job.built) {
            op.progress = std::min(job.progress->load(), kBuiltProgress);
            ++i;
            continue;
        }
        // Failed jobs leave from any place in the queue, so they do not hold up later ones. `i`
        // stays put because erase moves the next job into its slot.
        if (!job.built->ok()) {
            op.error = job.built->error();
            op.isDone = true;
            if (op.logFailure) Log::Error("loading scene \"" + op.scene + "\" failed: " + op.error);
            jobs_.erase(jobs_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        op.progress = kBuiltProgress;
        // Scenes go live in the order they were asked for, one per frame.
        if (i == 0 && !activating_ && op.allowSceneActivation) {
            // With A and B both built, A is taken and B moves to index 0, but the set activating_
            // makes B wait for a later frame. A front scene with allowSceneActivation false
            // likewise holds back those behind it. activating_ also keeps the operation alive once
            // its job is erased.
            activating_ = job.op;
            auto scene = std::move(job.built->value());
            jobs_.erase(jobs_.begin());
            engine_.SetActiveScene(std::move(scene));
            continue;
        }
        ++i;
    }
}

void SceneManager::EndFrame() {
    // The engine has swapped the scene in by now (it defers the swap to the end of the frame).
    if (!activating_) return;
    activating_->progress = 1;
    activating_->isDone = true;
    activating_.reset();
}

}  // namespace engine
