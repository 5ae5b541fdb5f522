#include "race/hook/HookController.h"

#include <algorithm>

#include "race/hook/HookPoint.h"

namespace korvex {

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
