#pragma once

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/Result.h"
#include "engine/content/SceneManager.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"

namespace VelmorLib::Transitions {

/// Kept across scenes: builds the scene a Transition leaves for, hands it to the engine once
/// allowed, and places the "In" cover into it when it goes live.
///
/// Loads are its own rather than the scene loader's because a scene change can be replaced
/// while it is held: the replaced build is dropped when it finishes, never activated.
class TransitionManager : public engine::Component {
public:
    static engine::Ref<TransitionManager>& Instance();

    /// The scene that receives an "In" cover when it goes live; matched by the scene's name or
    /// its file's name (last path component without extension), so names and paths both work.
    std::string sceneToPrepare;

    void PrepareSceneIntro(std::string_view scene) { sceneToPrepare = std::string(scene); }

    /// The live manager; one is made (and kept across scenes) when there is none.
    static TransitionManager& Get();

    /// The scene change to `scene`, built in the background and held until its
    /// allowSceneActivation is set. Asking for the scene already pending gives its load again;
    /// another scene replaces it (the old load reads done with an error and never activates).
    /// Asked while a scene is going live this frame, the request follows right after it, under
    /// a cover, and the result is null.
    std::shared_ptr<engine::SceneLoadOperation> RequestScene(std::string_view scene);
    /// The scene change waiting to go live, or null.
    std::shared_ptr<engine::SceneLoadOperation> PendingLoad() const;
    /// Blocks until every background build has finished (tests, loading screens).
    void WaitForLoads();

    /// The name a scene name or path is matched by: "levels/world1/level1.scene.json" is "level1".
    static std::string SceneKey(std::string_view nameOrPath);
    static bool Matches(const engine::Scene& scene, std::string_view nameOrPath);

protected:
    void OnCreate() override;
    void OnFrame() override;
    void OnDestroy() override;

private:
    using Built = engine::Result<std::unique_ptr<engine::Scene>>;
    struct Job {
        std::shared_ptr<engine::SceneLoadOperation> op;
        std::shared_ptr<std::atomic<float>> progress;
        std::future<Built> building;
        std::optional<Built> built;

        bool Finished();
    };

    // Drops finished replaced builds and hands a built, allowed scene to the engine (the switch
    // happens at the end of the frame).
    void Poll();
    void OnSceneLoaded(engine::Scene& scene);

    std::optional<Job> pending_;
    // Replaced loads still building: a future's destructor would block the frame until done.
    std::vector<Job> dropped_;
    std::shared_ptr<engine::SceneLoadOperation> activating_;
    std::string followUp_;

private:
    // Kept per engine (engine::EngineState): two races never share it.
    struct Statics;
};

}  // namespace VelmorLib::Transitions
