/*
 * Plays a recorded run as a ghost that also drops bombs. CreateBoss validates the content, builds
 * the ghost and starts its load; when the samples arrive, the throw times are drawn once for the
 * whole run. Each frame then moves the ghost through the base class and releases the bombs whose
 * time has passed.
 */
#include "competitors/MPBoss.h"

#include <cmath>

#include "competitors/RecordingAsset.h"
#include "competitors/RecordingCodec.h"
#include "engine/content/Content.h"
#include "engine/content/ObjectTemplate.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Body.h"
#include "engine/platform/Log.h"
#include "race/Game.h"
#include "race/RaceChannels.h"
#include "race/Stickman.h"

namespace korvex {

namespace {

constexpr float kCloseDistance = 3;
constexpr float kThrowSpeed = 10;
// The schedule covers one run; a pathological interval still ends it.
constexpr size_t kMaxThrows = 100000;

}  // namespace

// With both intervals at 2 and a finish at 7 the times are 2, 4 and 6; a throw falling exactly on
// the finish is left out. The negated comparisons also reject NaN.
std::vector<float> MPBoss::ThrowSchedule(float intervalMin, float intervalMax, float finishTime,
                                         engine::Random& random) {
    std::vector<float> times;
    if (!(intervalMin > 0) || !(intervalMax > 0)) return times;
    float t = random.Range(intervalMin, intervalMax);
    while (t < finishTime && times.size() < kMaxThrows) {
        times.push_back(t);
        t += random.Range(intervalMin, intervalMax);
    }
    return times;
}

// Distance is tested first, so a close player is bombed from above even when ahead. Equal progress
// counts as not ahead. The 2.8 makes a forward bomb leave at 28 units per second, against 10 for
// the other two.
engine::Vec2 MPBoss::ThrowDirection(engine::Vec2 boss, engine::Vec2 player, float bossProgress,
                                    float playerProgress) {
    if (engine::Vec2::Distance(boss, player) < kCloseDistance) return {0, -1};
    // Thrown ahead of a leading player, faster, so the bomb lands in its way.
    if (playerProgress > bossProgress) return engine::Vec2{1, 0.5f}.Normalized() * 2.8f;
    return engine::Vec2{-1, 1}.Normalized();
}

MPBoss* MPBoss::CreateBoss(const BossSO& boss) {
    if (!(boss.bombIntervalMin > 0) || !(boss.bombIntervalMax > 0)) {
        engine::Log::Error("MPBoss: bomb intervals must be above 0 (bombIntervalMin " +
                           std::to_string(boss.bombIntervalMin) + ", bombIntervalMax " +
                           std::to_string(boss.bombIntervalMax) + ")");
        return nullptr;
    }
    auto bytes = ReadRecordingAsset(boss.recording);
    auto samples = bytes ? recording::Load(bytes.value())
                         : engine::Result<std::vector<MPRecord>>(engine::Failure(bytes.error()));
    if (!samples) {
        engine::Log::Error("MPBoss: " + samples.error());
        return nullptr;
    }
    // Everything that can be checked without a scene object has passed by now, so bad content
    // builds nothing.
    auto made = Build(boss.competitor, std::make_shared<MPBoss>(), boss.position, false, nullptr);
    if (!made) return nullptr;
    auto* bossGhost = static_cast<MPBoss*>(made);
    // Set before loading starts, because RecordLoaded needs it for the schedule. It is a plain
    // pointer: the BossSO must outlive the ghost.
    bossGhost->bossData = &boss;
    bossGhost->StartLoading(std::move(samples.value()));
    return bossGhost;
}

void MPBoss::StartUp() {
    MPDummy::StartUp();
    if (engine::Content::Exists("templates/Bombinha"))
        bombaTemplate = engine::ObjectTemplateRef("templates/Bombinha");
}

void MPBoss::RecordLoaded(const RecordQueue& queue, float start, float end) {
    // The base call comes first because it sets finishTime, which bounds the schedule.
    MPDummy::RecordLoaded(queue, start, end);
    if (bossData)
        bombThrowPositions =
            ThrowSchedule(bossData->bombIntervalMin, bossData->bombIntervalMax, finishTime, engine::Rng());
    engine::Log::Info("Record Loaded");
}

void MPBoss::OnFrame() {
    MPDummy::OnFrame();
    if (static_cast<size_t>(bombThrowns) >= bombThrowPositions.size()) return;
    const Game* game = Game::ST().Get();
    const Stickman* player = game ? game->mainPlayer.Get() : nullptr;
    const engine::Vec2 direction =
        player ? ThrowDirection(transform().position2D(), player->transform().position2D(), GetProgress(),
                                player->GetProgress())
               : engine::Vec2{-1, 1}.Normalized();
    // A long frame can release several bombs: with throws at 2.0 and 2.1 and a frame at 2.2, both
    // go, in the same direction.
    while (static_cast<size_t>(bombThrowns) < bombThrowPositions.size() &&
           Game::gameTime() > bombThrowPositions[static_cast<size_t>(bombThrowns)]) {
        // Counted before the bomb is made, so a missing template or a failed copy costs that throw
        // and is not retried every frame.
        ++bombThrowns;
        if (!bombaTemplate) continue;
        const engine::GameObject* origin = bombOrigin.Get();
        const engine::Vec2 from = origin ? origin->transform().position2D() : transform().position2D();
        auto bomb = engine::Instantiate(bombaTemplate, from, 0);
        if (!bomb) {
            engine::Log::Warning("MPBoss: bomb: " + bomb.error());
            continue;
        }
        if (auto* body = bomb.value()->GetComponent<engine::Body>())
            body->SetVelocity(direction * kThrowSpeed);
    }
}

void MPBoss::OnJump(bool /*doubleJump*/) {
    RaceChannels::Get().Play3DSFX("boss1_Jump", transform());
}

void MPBoss::OnLand() {
    RaceChannels::Get().Play3DSFX("boss1_Landing", transform());
}

}  // namespace korvex
