#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/anim/Animator.h"
#include "engine/content/Fields.h"
#include "engine/content/SceneManager.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace VelmorLib::Transitions {

/// Called under the cover of a same-scene transition.
using TransitionCallback = std::function<void()>;

/// The full-screen cover of a scene change. Its object holds an Animator whose "Out" state
/// covers the screen and ends with the event FadeOutDone, and whose "In" state uncovers it and
/// ends with FadeInDone. Goto covers the old scene while the next one builds in the background,
/// lets the next one go live once covered, and a fresh cover in the new scene plays "In" and
/// removes itself. One cover is live at a time.
class Transition : public engine::Component {
public:
    /// The cover used when a call names none; installed at start-up from the settings.
    static engine::ObjectTemplateRef& defaultTransitionTemplate();
    /// The cover the current Goto asked for: its "Out" and the following "In" use it.
    static engine::ObjectTemplateRef& overrideTransitionTemplate();
    /// The live cover, if any.
    static engine::Ref<Transition>& ST();

    /// Play "In" before the first frame: how a cover placed into a freshly loaded scene starts.
    bool autoFadeIn = true;
    ENGINE_FIELDS(Transition, autoFadeIn)
    ENGINE_METHODS(Transition, FadeOutDone, FadeInDone)

    engine::Ref<engine::Animator> myAnimator;
    bool sameScene = false;
    bool sameSceneAutoIn = false;
    /// The next scene's background load while this cover leaves for it.
    std::shared_ptr<engine::SceneLoadOperation> loadingScene;
    TransitionCallback sameSceneCallback;

    /// Leaves for `scene` (a scene name or path, as the scene loader takes it). One scene change
    /// is pending at a time: asked again while covering, the last target wins and no second
    /// load is started. Without any template the scene is loaded without a cover.
    static void Goto(std::string_view scene, const engine::ObjectTemplateRef& transitionTemplate = {});
    /// Covers the screen, runs `callback` under the cover and, with `autoIn`, uncovers two
    /// frames later. During a scene change only the callback runs (once covered): the change
    /// goes on. A callback runs once, even when a Goto takes the cover over before it is down.
    static void SameSceneTransition(TransitionCallback callback, bool autoIn);
    /// Plays "In" on the live cover; nothing without one.
    static void FadeIn();

    /// The default cover from the settings' transitionTemplate.
    static void InstallDefaultFromSettings();
    /// A cover from `transitionTemplate`, live in the active scene, or null (logged).
    static Transition* Create(const engine::ObjectTemplateRef& transitionTemplate);

    /// End of "Out" (animation event).
    void FadeOutDone();
    /// End of "In" (animation event): the cover goes.
    void FadeInDone();

    /// Whether the screen is fully covered now.
    bool IsCovered() const { return phase_ == Phase::Covered; }
    /// Shows the cover fully at once, as if "Out" had just ended (a cover that must not flash).
    void ShowCovered();
    /// The next scene failed to load: uncover the old one.
    void LoadFailed();

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnDestroy() override;

private:
    enum class Phase { Idle, Covering, Covered, Uncovering };

    void StartSceneChange(std::string_view scene);
    void PlayOut();
    void PlayIn();
    void OnCovered();
    void RunCallback();
    bool HasState(std::string_view state) const;
    // Where the playhead of the state playing now stands, 0..1 (0 without animator).
    float Progress() const;
    engine::Routine UncoverAfterTwoFrames();

    Phase phase_ = Phase::Idle;

private:
    // Kept per engine (engine::EngineState): two races never share it.
    struct Statics;
};

/// Scene changes for buttons and animation events: Goto leaves for `scene`; FadeIn uncovers.
class TransitionActions : public engine::Component {
public:
    std::string scene;
    ENGINE_FIELDS(TransitionActions, scene)
    ENGINE_METHODS(TransitionActions, Goto, FadeIn)

    void Goto() { Goto(scene); }
    void Goto(std::string_view target) { Transition::Goto(target); }
    void FadeIn() { Transition::FadeIn(); }
};

}  // namespace VelmorLib::Transitions
