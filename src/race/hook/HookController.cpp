#include "race/hook/HookController.h"

#include <algorithm>

#include "competitors/GhostLinks.h"
#include "engine/core/Context.h"
#include "race/RaceLinks.h"
#include "race/hook/HookPoint.h"

namespace korvex {

struct HookController::Statics {
    engine::Ref<HookController> ST;
};

auto HookController::ST() -> engine::Ref<HookController>& {
    return engine::EngineState<Statics>().ST;
}

namespace {

HookPoint* InRangeOfLive(engine::Vec2 pos, float facing) {
    HookController* controller = HookController::ST().Get();
    return controller ? controller->GetHookInRange(pos, facing) : nullptr;
}

}  // namespace

void HookController::OnCreate() {
    ST() = RefTo<HookController>();
    RaceLinks::Get().hookPointInRange = [](engine::Vec2 pos, float facing) {
        return InRangeOfLive(pos, facing) != nullptr;
    };
    GhostLinks& ghosts = GhostLinks::Get();
    ghosts.getHookInRange = [](engine::Vec2 pos, float facing) -> engine::Component* {
        return InRangeOfLive(pos, facing);
    };
    ghosts.setInRange = [](engine::Component& point, bool inRange) {
        if (auto* hook = dynamic_cast<HookPoint*>(&point)) hook->SetInRange(inRange);
    };
    ghosts.setHooked = [](engine::Component& point, bool hooked) {
        if (auto* hook = dynamic_cast<HookPoint*>(&point)) hook->SetHooked(hooked);
    };
}

void HookController::OnDestroy() {
    if (ST().Get() != this) return;
    ST() = {};
    RaceLinks::Get().hookPointInRange = nullptr;
    GhostLinks& ghosts = GhostLinks::Get();
    ghosts.getHookInRange = nullptr;
    ghosts.setInRange = nullptr;
    ghosts.setHooked = nullptr;
}

void HookController::RegisterHook(HookPoint& hook) {
    hookPoints.push_back(hook.RefTo<HookPoint>());
}

void HookController::UnregisterHook(HookPoint& hook) {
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
        if ((hook->facingSign == sign || hook->checkBothWays) && hook->IsPointInside(pos)) return hook;
    }
    return nullptr;
}

}  // namespace korvex
