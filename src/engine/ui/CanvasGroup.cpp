/*
 * Combines the settings of nested groups by walking from an object up through its parents to the
 * nearest canvas. Alphas multiply, while the two touch switches hold only if each enabled group on
 * the way allows them.
 */
#include "engine/ui/CanvasGroup.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine {

namespace {

template <typename F>
void ForEachGroup(const GameObject& object, F&& f) {
    for (const GameObject* o = &object; o; o = o->parent()) {
        if (const CanvasGroup* g = o->GetComponent<CanvasGroup>(); g && g->enabled()) f(*g);
        // Tested after the group, so a group on the canvas's own object still counts and those
        // above it do not.
        if (o->GetComponent<Canvas>()) break;
    }
}

}  // namespace

float CanvasGroup::AlphaAt(const GameObject& object) {
    float a = 1;
    // Clamped one by one, so an alpha of 2 cannot brighten a child at 0.5.
    ForEachGroup(object, [&](const CanvasGroup& g) { a *= std::clamp(g.alpha, 0.0f, 1.0f); });
    return a;
}

bool CanvasGroup::InteractableAt(const GameObject& object) {
    bool yes = true;
    ForEachGroup(object, [&](const CanvasGroup& g) { yes = yes && g.interactable; });
    return yes;
}

bool CanvasGroup::BlocksTouchesAt(const GameObject& object) {
    bool yes = true;
    ForEachGroup(object, [&](const CanvasGroup& g) { yes = yes && g.blocksTouches; });
    return yes;
}

}  // namespace engine
