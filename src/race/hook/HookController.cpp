/*
 * Keeps the list of hook points and searches it for one a runner can use. OnCreate also wires this
 * search, and the in-range and hooked marks, to the race channels, so code on the other side needs
 * no hook types. Points add and remove themselves, and the search reads the list in the order they
 * were added.
 */
#include "race/hook/HookController.h"

#include <algorithm>

#include "engine/core/Context.h"
#include "race/RaceChannels.h"
#include "race/hook/HookPoint.h"

namespace korvex {

struct HookController::Statics {
    engine::Ref<HookController> ST;
};

auto HookController::ST() -> engine::Ref<HookController>& {
    return engine::EngineState<Statics>().ST;
}

namespace {

// Asks the controller ST holds at the time of the call, not the one that registered the handler;
// without one the answer is no hook.
HookPoint* InRangeOfLive(engine::Vec2 pos, float facing) {
    HookController* controller = HookController::ST().Get();
    return controller ? controller->GetHookInRange(pos, facing) : nullptr;
}

}  // namespace

void HookController::OnCreate() {
    ST() = RefTo<HookController>();
    RaceChannels& channels = RaceChannels::Get();
    channels.hookPointInRange.Provide(*this, [](HookController&, engine::Vec2 pos, float facing) {
        return InRangeOfLive(pos, facing) != nullptr;
    });
    channels.ghostHookInRange.Provide(
        *this, [](HookController&, engine::Vec2 pos, float facing) -> engine::Component* {
            return InRangeOfLive(pos, facing);
        });
    channels.ghostSetInRange.Subscribe(*this, [](HookController&, engine::Component& point, bool inRange) {
        // The channel carries plain components, so one that is not a HookPoint is ignored.
        if (auto* hook = dynamic_cast<HookPoint*>(&point)) hook->SetInRange(inRange);
    });
    channels.ghostSetHooked.Subscribe(*this, [](HookController&, engine::Component& point, bool hooked) {
        if (auto* hook = dynamic_cast<HookPoint*>(&point)) hook->SetHooked(hooked);
    });
}

void HookController::OnDestroy() {
    if (ST().Get() == this) ST() = {};
}

void HookController::RegisterHook(HookPoint& hook) {
    hookPoints.push_back(hook.RefTo<HookPoint>());
}

void HookController::UnregisterHook(HookPoint& hook) {
    // Also clears references whose point is already gone.
    std::erase_if(hookPoints, [&](const engine::Ref<HookPoint>& ref) {
        HookPoint* p = ref.Get();
        return !p || p == &hook;
    });
}

HookPoint* HookController::GetHookInRange(engine::Vec2 pos, float facing) const {
    const float sign = engine::math::Sign(facing);
    for (const auto& ref : hookPoints) {
        HookPoint* hook = ref.Get();
        if (!hook || !hook->isActiveAndEnabled()) continue;
        // facingSign is 1 or -1, set from the point's entry angles; checkBothWays lifts the facing
        // test but not the sector test.
        if ((hook->facingSign == sign || hook->checkBothWays) && hook->IsPointInside(pos)) return hook;
    }
    return nullptr;
}

}  // namespace korvex
