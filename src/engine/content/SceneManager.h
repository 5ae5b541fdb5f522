#pragma once

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/Result.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

namespace engine {

/// A scene loading in the background. Its fields change only on the main thread, between
/// frames' component calls, so game code and routines read them freely:
///     auto loaded = engine::WaitUntil([op] { return op->isDone; });
///     co_await loaded;
/// (Name the wait first: GCC 12 destroys a capturing lambda written inside co_await twice.)
struct SceneLoadOperation {
    std::string scene;                 ///< the name or path asked for
    float progress = 0;                ///< 0..1; 0.9 once built and waiting for activation
    bool isDone = false;               ///< the scene is active, or the load failed (see error)
    bool allowSceneActivation = true;  ///< false holds a built scene back until set true
    std::string error;                 ///< why the load failed; empty otherwise
    bool logFailure = true;            ///< false: whoever waits reports `error` itself
};

/// Builds a scene file into a scene that is not live yet (components made and their fields
/// set, no hooks run). Touches neither the engine nor the active scene, so it runs on
/// loading threads. `progress` (0..0.85) is advanced as objects are built.
Result<std::unique_ptr<Scene>> BuildScene(std::string_view address, std::atomic<float>* progress = nullptr);

/// Loads scenes by name (content/scenes/index.json: {"Demo": "scenes/demo"}), by address
/// ("scenes/demo") or by file name ("demo" for scenes/demo). A failed load leaves the current
/// scene running; LoadScene returns the error, a background load logs it unless told not to.
/// @warning Create it after the engine and destroy it before; it adds itself as a system.
class SceneManager final : public System {
public:
    explicit SceneManager(Engine& engine);
    ~SceneManager() override;
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    /// The most recently created manager of this thread still alive, or null.
    static SceneManager* Current();

    /// Builds the scene now. Outside a frame it goes live at once; during a frame, at the
    /// end of that frame (the engine will not tear a scene down under its own frame loop).
    /// A failure is returned, not logged.
    Result<void> LoadScene(std::string_view nameOrPath);
    /// Parses and builds on a worker thread. The first frame that starts with the scene built
    /// and allowed activates it; it goes live at the end of that frame, and only then is the
    /// operation done, so whoever waits on isDone finds the new scene in place.
    std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view nameOrPath);
    /// Loads the active scene's file again.
    Result<void> ReloadActiveScene();
    const std::string& ActiveSceneName() const;

    /// The address a scene name or path stands for.
    static Result<std::string> ResolveScene(std::string_view nameOrPath);

    /// Blocks until every background build has finished (loading screens that must not
    /// show a half-built level, and tests); activation still waits for the next frame.
    void WaitForLoads();

    void BeginFrame() override;
    void EndFrame() override;

private:
    struct Job {
        std::shared_ptr<SceneLoadOperation> op;
        std::shared_ptr<std::atomic<float>> progress;
        std::future<Result<std::unique_ptr<Scene>>> building;
        std::optional<Result<std::unique_ptr<Scene>>> built;
    };

    Engine& engine_;
    std::vector<Job> jobs_;
    std::shared_ptr<SceneLoadOperation> activating_;
    SceneManager* previous_ = nullptr;
};

}  // namespace engine
