/*
 * Holds the steps the weapons share: finding the runner behind a collider, applying a hit, showing
 * whether a weapon is armed and placing its explosion.
 */
#include "race/weapons/WeaponHit.h"

#include "engine/content/ObjectTemplate.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Body.h"
#include "engine/physics/Collider.h"
#include "engine/platform/Log.h"
#include "race/PlayerEntity.h"

namespace korvex {

void WeaponHit(PlayerEntity& target, PlayerEntity* owner, const std::string& cause) {
    if (auto* body = target.GetComponent<engine::Body>()) {
        // A runner moving at (6, 8) gets the impulse (-0.6, -0.8): speed doesn't change its
        // strength. The push comes before HitPlayer, so it applies even when the runner then
        // ignores the hit.
        engine::Vec2 away = -body->velocity().Normalized();
        if (away.LengthSquared() > 0) body->AddForce(away, engine::ForceMode::Impulse);
    }
    target.HitPlayer(owner, cause);
}

PlayerEntity* RunnerOf(const engine::Collider& collider) {
    return collider.gameObject().GetComponentInParent<PlayerEntity>();
}

void ShowArmed(engine::ShapeRenderer* look, float initialDelay) {
    if (!look) return;
    float alpha = initialDelay > 0 ? 0.5f : 1.0f;
    look->fillColor.a = alpha;
    look->lineColor.a = alpha;
}

void SpawnExplosion(const engine::ObjectTemplateRef& explosion, engine::Vec2 at) {
    if (!explosion) return;
    auto made = engine::Instantiate(explosion, at, 0);
    if (!made) engine::Log::Warning("Explosão: " + made.error());
}

}  // namespace korvex
