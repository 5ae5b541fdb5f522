/*
 * Collects the scene's runners once at start, then passes each engine callback on to them in list
 * order: physics step, frame step and late frame. The list is never pruned; runners that cannot be
 * stepped are passed over.
 */
#include "race/UpdateManager.h"

#include "engine/core/Context.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "race/Stickman.h"
#include "race/effects/EffectPresets.h"

namespace korvex {

struct UpdateManager::Statics {
    engine::Ref<UpdateManager> ST;
};

auto UpdateManager::ST() -> engine::Ref<UpdateManager>& {
    return engine::EngineState<Statics>().ST;
}

namespace {

// A runner that finished (switched off) or was destroyed is not stepped.
template <typename F>
void ForEachLive(std::vector<engine::Ref<Stickman>>& runners, F&& step) {
    // The check comes right before each step, so a runner switched off by an earlier one is
    // skipped in the same pass.
    for (auto& ref : runners)
        if (Stickman* runner = ref.Get(); runner && runner->isActiveAndEnabled()) step(*runner);
}

}  // namespace

void UpdateManager::OnCreate() {
    ST() = RefTo<UpdateManager>();
}

void UpdateManager::OnStart() {
    refStickman.clear();
    for (Stickman* runner : engine::FindObjectsOfType<Stickman>())
        refStickman.push_back(runner->RefTo<Stickman>());
}

void UpdateManager::OnPhysicsStep() {
    ForEachLive(refStickman, [](Stickman& runner) { runner.FixedUpdateMe(); });
}

void UpdateManager::OnFrame() {
    // A time scale of 0 holds back input actions and the explosion queue, while OnLateFrame has no
    // such check and keeps probing and animating.
    if (engine::Time::Scale() == 0) return;
    ForEachLive(refStickman, [](Stickman& runner) { runner.UpdateMe(); });
    // The shared explosion queue steps after the runners that fill it.
    if (EffectPresets::ST()) EffectPresets::UpdateMe();
}

void UpdateManager::OnLateFrame() {
    ForEachLive(refStickman, [](Stickman& runner) { runner.LateUpdateMe(); });
}

}  // namespace korvex
