#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace korvex {

/// One queued explosion effect.
struct ExplosionParameters {
    engine::Vec2 _pos{};
    float _radius = 1;
    float _damage = 0;
    float _push = 0;
    uint32_t _mask = 0;
    /// Only the upper half of the rays.
    bool _half = false;
};

/// Particle emission that follows walls: an explosion's particles stop where a "Scenario" collider
/// blocks each ray. The game queues none today, so the step runs on an empty queue.
class EffectPresets : public engine::Component {
public:
    static engine::Ref<EffectPresets>& ST();
    /// Emission settings kept between explosions: where each particle of the last one went.
    static std::vector<engine::Vec2>& emitParamCache();
    static std::deque<ExplosionParameters>& explosionQueue();

    static void Explosion(const ExplosionParameters& parameters);
    /// Performs at most one queued explosion; once per frame, after the runners.
    static void UpdateMe();

    /// Rays of an explosion of radius r.
    static int RayCount(float radius);
    /// The camera shake presets do nothing here.
    void ShakeCamera() {}

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    // Kept per engine (engine::EngineState): two races never share it.
    struct Statics;
};

}  // namespace korvex
