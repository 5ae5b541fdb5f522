#pragma once

#include <string>

#include "engine/core/Math.h"
#include "engine/sprites/ShapeRenderer.h"

namespace engine {
class Collider;
class GameObject;
}  // namespace engine

namespace korvex {

class PlayerEntity;

/// How far weapons look for floors, walls and ceilings.
constexpr float kWeaponProbeLength = 1000;

/// A weapon's hit on a runner: its body, when it has one (ghosts have none), is pushed by the
/// unit vector opposite to its velocity, then it takes the hit. A runner standing still is not
/// pushed: it has no "opposite".
void WeaponHit(PlayerEntity& target, PlayerEntity* owner, const std::string& cause);

/// The runner a collider belongs to, if any.
PlayerEntity* RunnerOf(const engine::Collider& collider);

/// A weapon is drawn half transparent while it cannot hit yet.
void ShowArmed(engine::ShapeRenderer* look, float initialDelay);

/// Places the weapon's explosion effect, when it has one.
void SpawnExplosion(const engine::ObjectTemplateRef& explosion, engine::Vec2 at);

}  // namespace korvex
