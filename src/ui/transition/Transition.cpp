/*
 * Drives a full-screen cover through its phases and runs the callback or scene change that waits
 * for it. Goto and SameSceneTransition reuse the cover in ST() or make one, and PlayOut starts
 * "Out". The event FadeOutDone leads to OnCovered, which runs the callback, then releases the
 * pending load or schedules PlayIn. FadeInDone ends the cycle by destroying the cover's object.
 */
#include "ui/transition/Transition.h"

#include <algorithm>
#include <utility>

#include "engine/content/ObjectTemplate.h"
#include "engine/core/Context.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Log.h"
#include "persistence/settings/KorvexSettings.h"
#include "ui/transition/TransitionManager.h"

namespace VelmorLib::Transitions {

struct Transition::Statics {
    engine::ObjectTemplateRef defaultTransitionTemplate;
    engine::ObjectTemplateRef overrideTransitionTemplate;
    engine::Ref<Transition> ST;
};

auto Transition::defaultTransitionTemplate() -> engine::ObjectTemplateRef& {
    return engine::EngineState<Statics>().defaultTransitionTemplate;
}
auto Transition::overrideTransitionTemplate() -> engine::ObjectTemplateRef& {
    return engine::EngineState<Statics>().overrideTransitionTemplate;
}
auto Transition::ST() -> engine::Ref<Transition>& {
    return engine::EngineState<Statics>().ST;
}

namespace {

constexpr std::string_view kOut = "Out";
constexpr std::string_view kIn = "In";

}  // namespace

void Transition::Goto(std::string_view scene, const engine::ObjectTemplateRef& transitionTemplate) {
    if (scene.empty()) {
        engine::Log::Warning("Transition: Goto without a scene");
        return;
    }
    if (!defaultTransitionTemplate()) engine::Log::Warning("Transition: no default transition is set");
    // Stored even when empty, so a template left by an earlier Goto does not choose the next
    // scene's cover.
    overrideTransitionTemplate() = transitionTemplate;
    Transition* cover = ST().Get();
    if (!cover) cover = Create(transitionTemplate ? transitionTemplate : defaultTransitionTemplate());
    if (!cover) {
        // Better an abrupt change than a game stuck in the old scene.
        engine::Log::Warning("Transition: going to \"" + std::string(scene) + "\" without a cover");
        // The operation is null while another scene is going live; the manager then keeps the
        // request and follows it up itself.
        if (auto op = TransitionManager::Get().RequestScene(scene)) op->allowSceneActivation = true;
        return;
    }
    cover->StartSceneChange(scene);
}

void Transition::StartSceneChange(std::string_view scene) {
    TransitionManager& manager = TransitionManager::Get();
    // Already leaving: the new target replaces the old one under the same cover.
    bool leaving = !sameScene && loadingScene && !loadingScene->isDone;
    // Cleared so that an OnStart still to come on a new cover does not call PlayIn and undo the
    // covering.
    autoFadeIn = false;
    sameScene = false;
    loadingScene = manager.RequestScene(scene);
    if (!loadingScene) return;
    // A running "Out" is left alone, and its FadeOutDone releases the new load. When already
    // covered there is no event to wait for, so OnCovered is called here.
    if (leaving && phase_ != Phase::Uncovering) {
        if (phase_ == Phase::Covered) OnCovered();
        return;
    }
    PlayOut();
}

void Transition::SameSceneTransition(TransitionCallback callback, bool autoIn) {
    Transition* cover = ST().Get();
    if (!cover) cover = Create(defaultTransitionTemplate());
    if (!cover) {
        if (callback) callback();
        return;
    }
    cover->autoFadeIn = false;
    cover->sameSceneCallback = std::move(callback);
    if (!cover->sameScene && cover->loadingScene && !cover->loadingScene->isDone) {
        // A scene change wins; the callback still runs under its cover.
        if (cover->phase_ == Phase::Covered) cover->RunCallback();
        return;
    }
    cover->sameSceneAutoIn = autoIn;
    cover->sameScene = true;
    cover->PlayOut();
}

void Transition::FadeIn() {
    if (Transition* cover = ST().Get()) cover->PlayIn();
}

void Transition::InstallDefaultFromSettings() {
    if (const korvex::KorvexSettings* settings = korvex::KorvexSettings::GetDefaultSettings())
        defaultTransitionTemplate() = engine::ObjectTemplateRef(settings->transitionTemplate);
}

Transition* Transition::Create(const engine::ObjectTemplateRef& transitionTemplate) {
    if (!transitionTemplate) return nullptr;
    auto made = engine::Instantiate(transitionTemplate);
    if (!made) {
        engine::Log::Error("Transition: " + made.error());
        return nullptr;
    }
    auto* cover = made.value()->GetComponent<Transition>();
    if (!cover) {
        engine::Log::Error("Transition: template \"" + transitionTemplate.address() +
                           "\" has no Transition on its root object");
        // Without the component the instance has no FadeInDone to remove it.
        engine::Destroy(made.value());
    }
    return cover;
}

void Transition::OnCreate() {
    if (Transition* other = ST().Get(); other && other != this) engine::Destroy(&other->gameObject());
    ST() = RefTo<Transition>();
    if (auto* animator = GetComponent<engine::Animator>()) {
        myAnimator = animator->RefTo<engine::Animator>();
        // Real time: a scene change asked for from a paused game (time scale 0) must still happen.
        animator->manualUpdate = true;
    }
}

void Transition::OnFrame() {
    if (engine::Animator* animator = myAnimator.Get()) animator->Update(engine::Time::RealDelta());
}

void Transition::OnStart() {
    if (autoFadeIn) PlayIn();
}

void Transition::OnDestroy() {
    // A replaced cover may be destroyed after its successor has registered; the check keeps the
    // successor's reference.
    if (ST().Get() == this) ST().Reset();
}

// Looks in layer 0, the one Play is used on here. False without an animator, controller or layers,
// so callers dereference myAnimator only after this returned true.
bool Transition::HasState(std::string_view state) const {
    engine::Animator* animator = myAnimator.Get();
    if (!animator || !animator->controllerData() || animator->controllerData()->layers().empty())
        return false;
    return animator->controllerData()->layers()[0].FindState(state) >= 0;
}

float Transition::Progress() const {
    engine::Animator* animator = myAnimator.Get();
    return animator ? std::clamp(animator->GetCurrentState().normalizedTime, 0.0f, 1.0f) : 0.0f;
}

void Transition::PlayOut() {
    // A pending same-scene uncover must not undo this cover.
    StopAllRoutines();
    switch (phase_) {
        case Phase::Covering:
            return;
        case Phase::Covered:
            OnCovered();
            return;
        case Phase::Uncovering:
        case Phase::Idle:
            break;
    }
    // From "In" part-way, "Out" resumes from the same coverage instead of popping back to clear.
    float from = phase_ == Phase::Uncovering ? 1 - Progress() : 0;
    // With "In" at 0.3 the screen is still 0.7 covered, so "Out" starts at 0.7; this takes the two
    // states to be mirror images. With "In" at 0, from is 1 and nothing is left to play.
    if (!HasState(kOut) || from >= 1) {
        if (!HasState(kOut))
            engine::Log::Warning("Transition: cover without an \"Out\" state; covering at once");
        ShowCovered();
        OnCovered();
        return;
    }
    phase_ = Phase::Covering;
    myAnimator->Play(kOut, 0, from);
}

// The reverse of PlayOut: "Out" at 0.25 turns round into "In" at 0.75, while Covered and Idle
// start "In" at 0. Without an "In" state, or before "Out" has moved, the cover goes at once.
void Transition::PlayIn() {
    if (phase_ == Phase::Uncovering) return;
    float from = phase_ == Phase::Covering ? 1 - Progress() : 0;
    phase_ = Phase::Uncovering;
    if (!HasState(kIn) || from >= 1) {
        FadeInDone();
        return;
    }
    myAnimator->Play(kIn, 0, from);
}

// Does not call OnCovered: releasing the load or running the callback is left to the caller.
void Transition::ShowCovered() {
    StopAllRoutines();
    phase_ = Phase::Covered;
    if (HasState(kOut)) myAnimator->Play(kOut, 0, 1);
}

void Transition::FadeOutDone() {
    // A late "Out" event must not release the next scene once the cover has been turned round.
    if (phase_ != Phase::Covering) return;
    phase_ = Phase::Covered;
    OnCovered();
}

void Transition::OnCovered() {
    RunCallback();
    // Tested after the callback, which may itself have called Goto or SameSceneTransition and
    // changed sameScene and loadingScene.
    if (!sameScene) {
        if (!loadingScene || loadingScene->isDone) return;
        // The manager hands it over on its next frame, never from under this cover's own call.
        loadingScene->allowSceneActivation = true;
        return;
    }
    // The phase test skips the wait if the callback has already started uncovering.
    if (sameSceneAutoIn && phase_ == Phase::Covered) StartRoutine(UncoverAfterTwoFrames());
}

void Transition::RunCallback() {
    // Taken first: the callback may ask for another transition on this very cover.
    if (TransitionCallback callback = std::exchange(sameSceneCallback, nullptr)) callback();
}

engine::Routine Transition::UncoverAfterTwoFrames() {
    co_await engine::NextFrame();
    co_await engine::NextFrame();
    PlayIn();
}

void Transition::FadeInDone() {
    if (phase_ != Phase::Uncovering) return;
    phase_ = Phase::Idle;
    engine::Destroy(&gameObject());
}

void Transition::LoadFailed() {
    loadingScene.reset();
    PlayIn();
}

}  // namespace VelmorLib::Transitions
