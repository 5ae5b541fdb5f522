#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace korvex {

/// One designer-wired call: the void() method `method` (ENGINE_METHODS) of `target`'s components.
struct ActionCall {
    engine::Ref<engine::GameObject> target;
    std::string method;
    ENGINE_FIELDS(ActionCall, target, method)
};

/// Runs designer calls in order. A target that is gone is skipped; a method nothing on the
/// target has is logged once per call, so a content slip shows without flooding the log.
void RunActions(const std::vector<ActionCall>& calls, std::string_view owner);

/// Runs every callback of a list on a copy: a callback may subscribe another, which waits for
/// the next time.
template <typename List, typename... Args>
void InvokeCallbacks(const List& callbacks, Args&&... args) {
    auto copy = callbacks;
    for (auto& callback : copy)
        if (callback) callback(args...);
}

/// Designer actions that devices, keys and weapons fire; runs once unless set to repeat.
class HitAction : public engine::Component {
public:
    std::vector<ActionCall> actions;
    bool runOnlyOnce = true;
    ENGINE_FIELDS(HitAction, actions, runOnlyOnce)
    ENGINE_METHODS(HitAction, Run)

    bool hasRun = false;

    void Run();
};

}  // namespace korvex
