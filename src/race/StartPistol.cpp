/*
 * Poses the pistol from its animator's curves. The start step records each shape's own alpha
 * values, and the late frame step scales from that record, so it must run after the start step.
 */
#include "race/StartPistol.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"

namespace korvex {

void StartPistol::OnStart() {
    // An animator assigned in the fields wins over the one on this object.
    if (!animator)
        if (auto* own = GetComponent<engine::Animator>()) animator = own->RefTo<engine::Animator>();
    std::vector<engine::ShapeRenderer*> shapes;
    gameObject().GetComponentsInChildren(shapes, true);
    for (engine::ShapeRenderer* shape : shapes)
        looks_.push_back({shape->RefTo<engine::ShapeRenderer>(), shape->fillColor.a, shape->lineColor.a});
}

void StartPistol::OnLateFrame() {
    const engine::Animator* playing = animator.Get();
    if (!playing) return;
    if (auto spin = playing->GetCurveValue("spin"))
        if (engine::Transform* g = gun.Get()) g->SetLocalRotation(*spin);
    if (auto lit = playing->GetCurveValue("lights")) {
        // Lights are lit in whole steps: the countdown reads as a count, not a fade.
        const float count = std::floor(*lit + 1e-3f);
        // The 1e-3 absorbs rounding: 1.9995 still counts as 2, which lights indices 0 and 1.
        for (size_t i = 0; i < lights.size(); ++i)
            if (engine::ShapeRenderer* light = lights[i].Get())
                light->fillColor = static_cast<float>(i) < count ? lightOn : lightOff;
    }
    if (auto size = playing->GetCurveValue("flash"))
        if (engine::Transform* f = flash.Get()) {
            // Negative curve values become 0, so they hide the flash instead of mirroring it.
            const float s = std::max(*size, 0.0f);
            f->gameObject().SetActive(s > 0);
            f->SetLocalScale(engine::Vec2{s, s});
        }
    if (auto alpha = playing->GetCurveValue("alpha")) {
        const float a = std::clamp(*alpha, 0.0f, 1.0f);
        for (Look& look : looks_)
            if (engine::ShapeRenderer* shape = look.shape.Get()) {
                // Scaling the current alpha instead would shrink it further every frame.
                shape->fillColor.a = look.fillAlpha * a;
                shape->lineColor.a = look.lineAlpha * a;
            }
    }
}

}  // namespace korvex
