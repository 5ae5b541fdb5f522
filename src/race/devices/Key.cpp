/*
 * Handles pickups of the course key, by the player through the trigger and by ghosts through the
 * channel served in OnCreate. The player's entry first runs the onKeyTaken subscribers and the
 * wired action, then TakeKey(true) advances the look, marks the runner and tells the HUD. A
 * ghost's pickup goes straight to TakeKey(false) and ends after the look. ST holds the current
 * key, which doors and signs look up when they start.
 */
#include "race/devices/Key.h"

#include <algorithm>

#include "engine/core/Context.h"
#include "engine/core/GameObject.h"
#include "engine/sprites/SpriteResolver.h"
#include "race/Game.h"
#include "race/RaceChannels.h"
#include "race/Stickman.h"
#include "race/devices/GhostKeyPickups.h"
#include "race/devices/RunnerContact.h"

namespace korvex {

struct Key::Statics {
    engine::Ref<Key> ST;
};

auto Key::ST() -> engine::Ref<Key>& {
    return engine::EngineState<Statics>().ST;
}

namespace {

engine::Ref<engine::SpriteRenderer> RendererOf(engine::GameObject& self, const char* child) {
    engine::GameObject* object = self.Find(child);
    engine::SpriteRenderer* renderer = object ? object->GetComponent<engine::SpriteRenderer>() : nullptr;
    return renderer ? renderer->RefTo<engine::SpriteRenderer>() : engine::Ref<engine::SpriteRenderer>();
}

}  // namespace

void ShowSpriteLabel(engine::SpriteRenderer* renderer, const std::string& label) {
    if (!renderer || label.empty()) return;
    if (auto* resolver = renderer->gameObject().GetComponent<engine::SpriteResolver>())
        resolver->SetCategoryAndLabel(resolver->category, label);
}

void Key::OnCreate() {
    ST() = RefTo<Key>();
    ServeGhostKeyPickups(*this);
    mySR = RendererOf(gameObject(), "Sprite");
    mySR2 = RendererOf(gameObject(), "Sprite 2");
    if (engine::GameObject* particles = gameObject().Find("Particles"))
        if (auto* ps = particles->GetComponent<engine::ParticleSystem>())
            myPS = ps->RefTo<engine::ParticleSystem>();
    if (sprKeys.size() < 5)
        ContentError(*this, "Key",
                     "sprKeys needs at least 5 fill stages (has " + std::to_string(sprKeys.size()) + ")");
}

void Key::OnDestroy() {
    // A key created later may already hold ST; clearing it then would hide the live one.
    if (ST().Get() == this) ST() = {};
}

void Key::OnTriggerEnter(engine::Collider& other) {
    // realKeyTaken limits the player to one pickup; ghost pickups leave it unset, so they cannot
    // use up the key.
    if (realKeyTaken || !PlayerRunnerOf(other)) return;
    InvokeCallbacks(onKeyTaken);
    if (HitAction* taken = actionKeyTaken.Get()) taken->Run();
    TakeKey(true);
}

void Key::TakeKey(bool real) {
    // Past the look's last stage a pickup shows nothing more, but the player's still counts.
    if (keysTaken < kMaxPickups) {
        ++keysTaken;
        auto stage = [this](int i) -> const std::string& {
            // Static because the lambda returns a reference, which must outlive the call.
            static const std::string none;
            if (sprKeys.empty()) return none;
            return sprKeys[static_cast<size_t>(std::clamp(i, 0, static_cast<int>(sprKeys.size()) - 1))];
        };
        // The first sprite fills on pickups 1 to 4 and the second on 5 to 8: at keysTaken 6 they
        // show stages 4 and 2.
        ShowSpriteLabel(mySR.Get(), stage(std::min(keysTaken, 4)));
        ShowSpriteLabel(mySR2.Get(), stage(std::max(keysTaken - 4, 0)));
        if (engine::ParticleSystem* ps = myPS.Get()) ps->Emit(20);
    }
    if (!real) return;
    realKeyTaken = true;
    if (Stickman* player = PlayerRunner()) {
        player->hasKey = true;
        // The recorder notes the pickup from the runner.
        player->KeyTaken();
        Game::Report(RunnerEvent::Kind::Pickup, *player, "key");
    }
    const RaceChannels& links = RaceChannels::Get();
    if (links.hudShowKey) links.hudShowKey();
}

}  // namespace korvex
