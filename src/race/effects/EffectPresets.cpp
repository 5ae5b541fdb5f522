/*
 * Queues explosions and turns each into particles along rays that stop at walls. Explosion only
 * appends to the queue; UpdateMe takes one entry per call, casts its rays and emits at spaced
 * points along them. The queue, the last positions and the current instance live in per-engine
 * state, so the static functions work without an instance.
 */
#include "race/effects/EffectPresets.h"

#include <array>
#include <cmath>

#include "engine/core/Context.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "race/SharedParticles.h"

namespace korvex {

struct EffectPresets::Statics {
    engine::Ref<EffectPresets> ST;
    std::vector<engine::Vec2> emitParamCache;
    std::deque<ExplosionParameters> explosionQueue;
};

auto EffectPresets::ST() -> engine::Ref<EffectPresets>& {
    return engine::EngineState<Statics>().ST;
}
auto EffectPresets::emitParamCache() -> std::vector<engine::Vec2>& {
    return engine::EngineState<Statics>().emitParamCache;
}
auto EffectPresets::explosionQueue() -> std::deque<ExplosionParameters>& {
    return engine::EngineState<Statics>().explosionQueue;
}

namespace {

constexpr int kMaxRays = 32;
constexpr float kJitter = 0.2f;

// How far ray `direction` gets before a "Scenario" collider stops it.
float BlockingDistance(engine::Vec2 origin, engine::Vec2 direction, float radius, uint32_t mask) {
    // At most 16 hits are looked at per ray. Colliders with other tags are passed over, and a ray
    // without a "Scenario" hit runs the full radius.
    std::array<engine::RayHit, 16> hits;
    const int count = engine::PhysicsWorld::Current().RayCast(origin, direction, radius, mask, hits.data(),
                                                              static_cast<int>(hits.size()));
    for (int i = 0; i < count; ++i)
        if (hits[static_cast<size_t>(i)].collider->gameObject().CompareTag("Scenario"))
            return hits[static_cast<size_t>(i)].distance;
    return radius;
}

}  // namespace

// The limits are exclusive: radius 1.29 gives 8 rays, 1.3 gives 12.
int EffectPresets::RayCount(float radius) {
    if (radius < 1.3f) return 8;
    if (radius < 2.2f) return 12;
    if (radius < 3) return 16;
    if (radius < 4) return 20;
    if (radius < 6) return 24;
    if (radius < 8) return 28;
    return kMaxRays;
}

void EffectPresets::Explosion(const ExplosionParameters& parameters) {
    explosionQueue().push_back(parameters);
}

void EffectPresets::UpdateMe() {
    if (explosionQueue().empty()) return;
    const ExplosionParameters p = explosionQueue().front();
    explosionQueue().pop_front();
    const float r = p._radius;
    // The entry is already off the queue, so a zero, negative or NaN radius uses up this call and
    // draws nothing.
    if (!(r > 0)) return;
    const int n = RayCount(r);
    int rays = n;
    // The angle step still comes from n. For n = 12, half is 6, made odd to 7: rays at 0, 30, up
    // to 180 degrees, so both horizontal ends are covered.
    if (p._half) {
        rays = n / 2;
        if (rays % 2 == 0) rays += 1;
    }
    // Halves round to even, as the spacing was tuned with.
    const float k = std::nearbyint(2 * r);
    // Radius 1.25 gives k = 2 and spacing 0.624, so points fall at 0.624 and 1.248. The 0.001
    // keeps the last one inside the radius despite rounding. Up to radius 0.25, k is 0 and one
    // point sits at the full radius.
    const float spacing = k > 0 ? r / k - 0.001f : r;
    engine::ParticleSystem* particles =
        SharedParticles::ST() ? SharedParticles::ST()->explosionParticles.Get() : nullptr;
    emitParamCache().clear();
    engine::Random& random = engine::Rng();
    for (int i = 0; i < rays; ++i) {
        const float angle = 360.0f * static_cast<float>(i) / static_cast<float>(n) * engine::math::kDegToRad;
        const engine::Vec2 direction{std::cos(angle), std::sin(angle)};
        const float blocked = BlockingDistance(p._pos, direction, r, p._mask);
        if (!(spacing > 0)) continue;
        // Starts one spacing out, so no particle is aimed at the centre. Positions are drawn and
        // stored even without a particle system.
        for (float d = spacing; d <= r && d <= blocked; d += spacing) {
            const engine::Vec2 jitter{random.Range(-kJitter, kJitter), random.Range(-kJitter, kJitter)};
            const engine::Vec2 at = p._pos + direction * d + jitter;
            emitParamCache().push_back(at);
            if (particles) particles->Emit(1, at, 0, particles->startColor);
        }
    }
}

void EffectPresets::OnCreate() {
    ST() = RefTo<EffectPresets>();
}

void EffectPresets::OnDestroy() {
    // A newer instance may have taken ST over; that one must stay.
    if (ST().Get() == this) ST() = {};
}

}  // namespace korvex
