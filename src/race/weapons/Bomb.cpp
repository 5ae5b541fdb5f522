/*
 * Runs a bomb from drop to blast: per-frame timers arm it, let its owner set it off and end its
 * life, while contacts either pin it to the scenery or trigger it. Timeout and touch both end in
 * Explode, which the exploded_ flag lets run once, and which picks its victims by distance instead
 * of by physics contact.
 */
#include "race/weapons/Bomb.h"

#include <algorithm>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Body.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Layers.h"
#include "race/Game.h"
#include "race/weapons/WeaponHit.h"

namespace korvex {

void Bomb::OnStart() {
    lm = engine::Layers::NameToLayer("Scenario");
}

void Bomb::OnFrame() {
    float dt = engine::Time::Delta();
    ownerTolerance -= dt;
    lifeTime -= dt;
    if (lifeTime < 0) {
        Explode();
        return;
    }
    initialDelay -= dt;
    ShowArmed(spriteRenderer.Get(), initialDelay);
}

void Bomb::OnTriggerEnter(engine::Collider& other) {
    // Touches count once initialDelay has dropped below 0. With the default values another runner
    // can set the bomb off after 0.5 seconds, its owner after 3.
    if (exploded_ || initialDelay >= 0) return;
    PlayerEntity* runner = RunnerOf(other);
    if (!runner) return;
    if (runner != owner.Get() || ownerTolerance < 0) Explode();
}

void Bomb::OnCollisionEnter(const engine::Collision& collision) {
    if (landed_ || !collision.collider || collision.collider->gameObject().layer() != lm) return;
    landed_ = true;
    // It sticks where it lands. The body stays, held still, so its area's contacts keep
    // reaching the bomb.
    if (auto* body = GetComponent<engine::Body>()) {
        body->SetVelocity({0, 0});
        body->SetBodyType(engine::BodyType::Static);
    }
    transform().SetPosition(collision.point);
}

void Bomb::Explode() {
    if (exploded_) return;
    exploded_ = true;
    engine::Vec2 at = transform().position2D();
    SpawnExplosion(explosionTemplate, at);
    // Gathered first, so the loop that calls WeaponHit does not walk the game's own list. The main
    // player is added if the competitors lack him, so he is not hit twice.
    std::vector<PlayerEntity*> caught;
    if (Game* game = Game::ST().Get()) {
        for (const auto& ref : game->competitors)
            if (PlayerEntity* c = ref.Get()) caught.push_back(c);
        if (Stickman* player = game->mainPlayer.Get();
            player && std::ranges::find(caught, player) == caught.end())
            caught.push_back(player);
    }
    PlayerEntity* by = owner.Get();
    for (PlayerEntity* runner : caught)
        if (engine::Vec2::Distance(runner->transform().position2D(), at) < areaRadius)
            WeaponHit(*runner, by, "Bomba");
    engine::Destroy(&gameObject());
}

}  // namespace korvex
