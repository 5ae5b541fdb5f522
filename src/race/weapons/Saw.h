#pragma once

#include <optional>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/Queries.h"
#include "engine/sprites/ShapeRenderer.h"
#include "race/PlayerEntity.h"

namespace korvex {

/// A saw that falls to the nearest surface and runs along it, over floors, up walls and across
/// ceilings, hitting every runner but its owner on the way. It goes when its lifetime ends or it
/// loses its surface.
class Saw : public engine::Component {
public:
    float lifetime = 50;
    /// Runs left.
    bool flipped = false;
    engine::Ref<PlayerEntity> owner;
    float sawSpeed = 12;
    float initialDelay = 0.5f;
    engine::Ref<engine::ParticleSystem> destroyParticle;
    engine::Vec2 velocity{};
    uint32_t scenarioMask = 0;
    /// The direction the saw treats as down: away from the surface it runs on.
    engine::Vec2 down{0, -1};
    float gravity = 0;
    /// The last surface point hit.
    engine::Vec2 point{};
    bool touchedFloor = false;
    engine::Ref<engine::ShapeRenderer> spriteRenderer;
    ENGINE_FIELDS(Saw, lifetime, flipped, owner, sawSpeed, initialDelay, destroyParticle, velocity,
                  scenarioMask, down, gravity, point, touchedFloor, spriteRenderer)

    /// Within this distance of the probe's origin a surface holds the saw.
    static constexpr float kSurfaceReach = 1.5f;

    void DestroySaw();

protected:
    void OnStart() override;
    void OnFrame() override;
    void OnTriggerEnter(engine::Collider& other) override;

private:
    /// The nearer hit of the forward ray and the ray along `below`.
    std::optional<engine::RayHit> NearestHit(engine::Vec2 origin, engine::Vec2 forward, engine::Vec2 below,
                                             float length) const;

    bool destroyed_ = false;
};

}  // namespace korvex
