#pragma once

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"
#include "engine/sprites/ShapeRenderer.h"
#include "race/PlayerEntity.h"

namespace korvex {

/// A bomb dropped or thrown by a runner. It sticks where it lands and goes off when a runner
/// touches it (its owner only after ownerTolerance) or when its life runs out; the blast hits
/// every runner within areaRadius, its owner included.
///
/// Its trigger area is a child collider: the area's contacts reach the bomb through its body.
class Bomb : public engine::Component {
public:
    engine::ObjectTemplateRef explosionTemplate;
    /// Not used.
    float backwardsForce = 0.1f;
    engine::Ref<PlayerEntity> owner;
    /// The area that sets the bomb off.
    engine::Ref<engine::Collider> trigger;
    float lifeTime = 10;
    float areaRadius = 5;
    float initialDelay = 0.5f;
    engine::Ref<engine::ShapeRenderer> spriteRenderer;
    float ownerTolerance = 3;
    ENGINE_FIELDS(Bomb, explosionTemplate, backwardsForce, owner, trigger, lifeTime, areaRadius, initialDelay,
                  spriteRenderer, ownerTolerance)

    /// Layer value of "Scenario".
    int lm = -1;

    /// Goes off now; later calls do nothing.
    void Explode();
    bool HasExploded() const { return exploded_; }

protected:
    void OnStart() override;
    void OnFrame() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnCollisionEnter(const engine::Collision& collision) override;

private:
    bool exploded_ = false;
    bool landed_ = false;
};

}  // namespace korvex
