#include "race/FinishLine.h"

#include <algorithm>

#include "engine/core/Context.h"
#include "engine/core/GameObject.h"
#include "race/Game.h"
#include "race/Stickman.h"

namespace korvex {

struct FinishLine::Statics {
    engine::Ref<FinishLine> Instance;
};

auto FinishLine::Instance() -> engine::Ref<FinishLine>& {
    return engine::EngineState<Statics>().Instance;
}

void FinishLine::OnCreate() {
    Instance() = RefTo<FinishLine>();
}

void FinishLine::OpenDoor() {
    if (doorCollider) doorCollider->SetTrigger(true);
}

void FinishLine::CloseDoor() {
    if (doorCollider) doorCollider->SetTrigger(false);
}

void FinishLine::OnTriggerEnter(engine::Collider& other) {
    Stickman* runner = other.gameObject().GetComponentInParent<Stickman>();
    if (!runner) return;
    std::erase_if(inside_, [](const auto& entry) { return !entry.first; });
    auto entry =
        std::find_if(inside_.begin(), inside_.end(), [runner](const auto& e) { return e.first == runner; });
    if (entry != inside_.end()) {
        ++entry->second;
        return;
    }
    inside_.emplace_back(runner->RefTo<PlayerEntity>(), 1);

    // A runner that has finished has nothing left to count, whichever way it finished.
    if (runner->hasFinished) return;
    Game* game = Game::ST().Get();
    if (game && game->mainPlayer.Get() == runner) game->NextLap();
    runner->NextLap();
}

void FinishLine::OnTriggerExit(engine::Collider& other) {
    Stickman* runner = other.gameObject().GetComponentInParent<Stickman>();
    if (!runner) return;
    auto entry =
        std::find_if(inside_.begin(), inside_.end(), [runner](const auto& e) { return e.first == runner; });
    if (entry != inside_.end() && --entry->second <= 0) inside_.erase(entry);
}

}  // namespace korvex
