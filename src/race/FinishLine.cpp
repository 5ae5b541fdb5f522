/*
 * Turns runners' movement into laps. On the first frame of a running race it copies the runners
 * from Game::rankedPlayers and notes on which side of the line each one stands; on later frames it
 * measures each front again and reports a change from behind to past. The main player's crossing
 * goes to Game::NextLap first and then, like any other runner's, to the runner's own NextLap with
 * an interpolated time. All of this needs the box, which OnCreate fills in if the content left it
 * empty.
 */
#include "race/FinishLine.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Context.h"
#include "engine/core/GameObject.h"
#include "engine/physics/CapsuleCollider.h"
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
    // A line without its area named stands where its own area is.
    if (!box)
        if (auto* own = GetComponent<engine::BoxCollider>()) box = own->RefTo<engine::BoxCollider>();
}

void FinishLine::OpenDoor() {
    if (doorCollider) doorCollider->SetTrigger(true);
}

void FinishLine::CloseDoor() {
    if (doorCollider) doorCollider->SetTrigger(false);
}

// Multiplying by the facing makes the result grow along the course either way. With the centre at
// 10 and width 2, a line facing right has its near side at 9, so a front at 8.8 gives -0.2;
// mirrored, the near side is 11 and a front at 11.2 also gives -0.2.
float FinishLine::Past(const Approach& approach) const {
    const engine::Transform& line = box->transform();
    const float forward = line.lossyScale().x < 0 ? -1.0f : 1.0f;
    const float centre = line.position().x + box->offset.x * line.lossyScale().x;
    const float nearSide = centre - forward * Width() / 2;
    const float front = approach.runner->transform().position().x + forward * approach.reach;
    return (front - nearSide) * forward;
}

float FinishLine::Reach(const Stickman& runner) {
    const auto* capsule = runner.gameObject().GetComponentInChildren<engine::CapsuleCollider>();
    return capsule ? std::fabs(capsule->size.x * capsule->transform().lossyScale().x) / 2 : 0.0f;
}

float FinishLine::DistancePast(Stickman& runner) const {
    Approach approach{runner.RefTo<Stickman>()};
    approach.reach = Reach(runner);
    return Past(approach);
}

float FinishLine::Width() const {
    return std::fabs(box->size.x * box->transform().lossyScale().x);
}

void FinishLine::Track() {
    const Game* game = Game::ST().Get();
    for (const auto& ref : game->rankedPlayers) {
        auto* runner = dynamic_cast<Stickman*>(ref.Get());
        if (!runner) continue;
        Approach approach{runner->RefTo<Stickman>()};
        approach.reach = Reach(*runner);
        approach.past = Past(approach);
        // A runner that starts past the line is not behind, so it gets no lap until it has gone
        // back a full width.
        approach.behind = approach.past < 0;
        approaches_.push_back(approach);
    }
    tracking_ = true;
}

void FinishLine::OnFrame() {
    Game* game = Game::ST().Get();
    if (!game || !Game::isRunning() || !box) return;
    const float now = game->RaceTimeNow();
    if (!tracking_) {
        Track();
        lastRaceTime_ = now;
        return;
    }
    const float width = Width();
    for (Approach& approach : approaches_) {
        Stickman* runner = approach.runner.Get();
        if (!runner || runner->hasFinished || !runner->gameObject().activeInHierarchy()) continue;
        const float past = Past(approach);
        if (approach.behind && past >= 0) {
            approach.behind = false;
            // Physics moved the runner over the frame; the crossing lies where its front met
            // the line on the way.
            const float share = past > approach.past ? -approach.past / (past - approach.past) : 1.0f;
            // Going from -0.2 to 0.6 gives a share of 0.25, so between race times 10.00 and 10.02
            // the crossing is stamped 10.005.
            const float crossedAt = lastRaceTime_ + (now - lastRaceTime_) * std::clamp(share, 0.0f, 1.0f);
            // Game works from the lap count before this crossing, so it is told before the runner.
            if (game->mainPlayer.Get() == runner) game->NextLap();
            runner->NextLap(crossedAt);
        } else if (!approach.behind && past < -width) {
            approach.behind = true;
        }
        approach.past = past;
    }
    lastRaceTime_ = now;
}

}  // namespace korvex
