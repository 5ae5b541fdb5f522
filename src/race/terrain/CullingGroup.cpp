/*
 * Switches the container by who is inside the trigger area: enter and exit events keep the list
 * inside_, and Apply turns the container on while the target owns at least one live entry. Events
 * before OnStart are only recorded, as Apply waits for watching_; OnStart then judges them. A new
 * target is judged from the same list.
 */
#include "race/terrain/CullingGroup.h"

#include <algorithm>

#include "engine/physics/Collider.h"
#include "race/Game.h"
#include "race/Stickman.h"

namespace korvex {

namespace {

bool Under(const engine::GameObject& object, const engine::GameObject& root) {
    return &object == &root || object.IsDescendantOf(root);
}

}  // namespace

void CullingGroup::OnStart() {
    if (engine::GameObject* objects = gameObject().Find("Objects")) {
        container = objects->RefTo();
        if (!startActive) objects->SetActive(false);
    }
    if (!target && Game::ST() && Game::ST()->mainPlayer)
        target = Game::ST()->mainPlayer->gameObject().RefTo();
    watching_ = true;
    // Switches on only: with no overlap the container keeps its state, so startActive decides
    // until the target first crosses the edge.
    if (TargetOverlaps() > 0) Apply();
}

int CullingGroup::TargetOverlaps() const {
    const engine::GameObject* watched = target.Get();
    if (!watched) return 0;
    int count = 0;
    for (const auto& collider : inside_)
        if (collider && Under(collider->gameObject(), *watched)) ++count;
    return count;
}

void CullingGroup::Apply() {
    if (!watching_ || !container) return;
    container->SetActive(TargetOverlaps() > 0);
}

void CullingGroup::OnTriggerEnter(engine::Collider& other) {
    // The part's own colliders report to it too; they are not visitors.
    if (Under(other.gameObject(), gameObject())) return;
    inside_.push_back(other.RefTo<engine::Collider>());
    if (target && Under(other.gameObject(), *target)) Apply();
}

void CullingGroup::OnTriggerExit(engine::Collider& other) {
    auto it = std::find_if(inside_.begin(), inside_.end(),
                           [&](const engine::Ref<engine::Collider>& c) { return c.Get() == &other; });
    if (it == inside_.end()) return;
    // One entry per exit, matching the one push per enter.
    inside_.erase(it);
    // Colliders destroyed while inside may have left empty entries behind.
    inside_.erase(std::remove_if(inside_.begin(), inside_.end(), [](const auto& c) { return !c; }),
                  inside_.end());
    if (target && Under(other.gameObject(), *target)) Apply();
}

void CullingGroup::SetTarget(engine::GameObject* object) {
    target = object ? object->RefTo() : engine::Ref<engine::GameObject>();
    if (watching_ && TargetOverlaps() > 0) Apply();
}

// Ignores the target; the next Apply may switch it off again.
void CullingGroup::Activate() {
    if (container) container->SetActive(true);
}

}  // namespace korvex
