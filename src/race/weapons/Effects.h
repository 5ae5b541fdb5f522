#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace korvex {

/// One designer callback: the method `method` (an ENGINE_METHODS name) on the components of
/// `target`.
struct HitActionCall {
    engine::Ref<engine::GameObject> target;
    std::string method;
    ENGINE_FIELDS(HitActionCall, target, method)
};

/// Relays a hit to designer callbacks, by default only the first time.
class HitAction : public engine::Component {
public:
    std::vector<HitActionCall> actions;
    bool runOnlyOnce = true;
    bool hasRun = false;
    ENGINE_FIELDS(HitAction, actions, runOnlyOnce, hasRun)
    ENGINE_METHODS(HitAction, Run)

    void Run();
};

/// An explosion effect to play: particles along rays out from `_pos`, stopped by scenery.
struct ExplosionParameters {
    engine::Vec2 _pos{};
    float _radius = 1;
    float _damage = 0;
    float _push = 0;
    uint32_t _mask = 0;
    /// Only the upper half of the rays.
    bool _half = false;
};

/// The shared explosion effects, one per frame from a queue. The race queues none; the step
/// still runs every frame.
class EffectPresets : public engine::Component {
public:
    static inline engine::Ref<EffectPresets> ST;
    /// Where emitted particles are placed, reused between explosions.
    static inline std::vector<engine::Vec2> emitParamCache;
    static inline std::deque<ExplosionParameters> explosionQueue;

    static void Explosion(const ExplosionParameters& parameters);
    /// Performs at most one queued explosion.
    static void UpdateMe();
    /// Rays an explosion of this radius casts.
    static int RayCount(float radius);

protected:
    void OnCreate() override;
    void OnDestroy() override;
};

/// Pools of idle instances, one per template. Not used by the race.
class MultiPool : public engine::Component {
public:
    static inline engine::Ref<MultiPool> ST;
    std::vector<engine::ObjectTemplateRef> pooledTemplates;
    ENGINE_FIELDS(MultiPool, pooledTemplates)

    std::vector<std::vector<engine::Ref<engine::GameObject>>> objectPools;

    /// The most recently returned instance of template `id`, switched on, or a new one under
    /// the pool; null for an unknown id or a template that cannot be made.
    engine::GameObject* GetObject(int id);
    void ReturnObject(int id, engine::GameObject& object);

protected:
    void OnCreate() override;
};

/// A spike strip's marker; the hurting is its "Hazard" trigger's.
class Spike : public engine::Component {
public:
    /// Not read.
    int32_t amount = 0;
    ENGINE_FIELDS(Spike, amount)
};

}  // namespace korvex
