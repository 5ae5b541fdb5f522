#pragma once

#include <span>

#include "engine/anim/Curve.h"
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/particles/FloatCurveField.h"
#include "engine/sprites/ShapeRenderer.h"
#include "race/PlayerEntity.h"

namespace korvex {

/// A homing missile: it speeds up to maxSpeed, turns toward its target (sharper the closer it
/// gets), keeps off floors and ceilings, and explodes on the first runner other than its owner
/// or on the scenery.
class Missile : public engine::Component {
public:
    engine::Ref<PlayerEntity> owner;
    engine::Ref<PlayerEntity> target;
    float maxSpeed = 30;
    float acceleration = 20;
    engine::ObjectTemplateRef explosionTemplate;
    /// Distance to a floor or ceiling -> vertical speed change away from it, per frame.
    engine::FloatCurve wallRepulsionCurve;
    float initialDelay = 0.5f;
    float refreshTargetRate = 0.2f;
    engine::Vec2 velocity{1, 0};
    engine::Ref<engine::ShapeRenderer> spriteRenderer;
    uint32_t scenarioMask = 0;
    float refresh = 0.2f;
    ENGINE_FIELDS(Missile, owner, target, maxSpeed, acceleration, explosionTemplate, wallRepulsionCurve,
                  initialDelay, refreshTargetRate, velocity, spriteRenderer, scenarioMask, refresh)

    /// Turning never exceeds this, however close the target: the closer-is-sharper rule grows
    /// without bound as the distance goes to 0.
    static constexpr float kMaxTurnRate = 720;

    /// The best target seen from `from` heading along `heading`: the highest
    /// (heading . unit vector to c) / distance to c, measured from `distanceFrom`. Empty
    /// entries and `exclude` (the owner) are never chosen; null when nothing is left.
    static PlayerEntity* ChooseTarget(std::span<const engine::Ref<PlayerEntity>> competitors,
                                      engine::Vec2 from, engine::Vec2 distanceFrom, engine::Vec2 heading,
                                      const PlayerEntity* exclude);

    /// Goes off, hitting `runner` when given; later calls do nothing.
    void Explode(PlayerEntity* runner);
    /// How far the floor and ceiling probes need to reach: beyond the distance from which the
    /// curve stays 0 a hit changes nothing. At most `longest`.
    static float RepulsionReach(const engine::FloatCurve& curve, float longest);

protected:
    void OnStart() override;
    void OnFrame() override;
    void OnTriggerEnter(engine::Collider& other) override;

private:
    bool exploded_ = false;
    float repulsionReach_ = 0;
};

}  // namespace korvex
