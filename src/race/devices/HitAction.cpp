/*
 * Calls designer-chosen methods by name on their target objects, in list order, skipping entries
 * without a target or method.
 */
#include "race/devices/HitAction.h"

#include "engine/platform/Log.h"

namespace korvex {

void RunActions(const std::vector<ActionCall>& calls, std::string_view owner) {
    for (const ActionCall& call : calls) {
        engine::GameObject* target = call.target.Get();
        if (!target || call.method.empty()) continue;
        if (target->SendEvent(call.method) == 0)
            engine::Log::Warning(std::string(owner) + ": \"" + target->name() + "\" has no method \"" +
                                 call.method + "\"");
    }
}

void HitAction::Run() {
    if (hasRun && runOnlyOnce) return;
    // Set before the calls, so an action that leads back here cannot start the list again when
    // runOnlyOnce is set.
    hasRun = true;
    RunActions(actions, "HitAction on \"" + gameObject().name() + "\"");
}

}  // namespace korvex
