/*
 * Draws explosions as spokes of particles, pools reusable objects by template index, and sends
 * lists of events. Explosion requests are only queued; UpdateMe, hooked into RaceLinks while the
 * presets exist, handles one per call, so a burst is spread over several calls.
 */
#include "race/weapons/Effects.h"

#include <array>
#include <cmath>

#include "engine/content/ObjectTemplate.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Log.h"
#include "race/RaceLinks.h"
#include "race/SharedParticles.h"

namespace korvex {

namespace {

using engine::Vec2;

constexpr int kMaxRays = 32;
constexpr float kJitter = 0.2f;

}  // namespace

void HitAction::Run() {
    if (hasRun && runOnlyOnce) return;
    // Set before the events go out, so a run-once action that one of them triggers again stops at
    // the check above.
    hasRun = true;
    for (const auto& call : actions)
        if (engine::GameObject* target = call.target.Get()) target->SendEvent(call.method);
}

void EffectPresets::OnCreate() {
    ST = RefTo<EffectPresets>();
    explosionQueue.clear();
    RaceLinks::Get().effectsUpdate = [] { EffectPresets::UpdateMe(); };
}

void EffectPresets::OnDestroy() {
    RaceLinks::Get().effectsUpdate = nullptr;
}

void EffectPresets::Explosion(const ExplosionParameters& parameters) {
    explosionQueue.push_back(parameters);
}

int EffectPresets::RayCount(float r) {
    if (r < 1.3f) return 8;
    if (r < 2.2f) return 12;
    if (r < 3) return 16;
    if (r < 4) return 20;
    if (r < 6) return 24;
    if (r < 8) return 28;
    return kMaxRays;
}

void EffectPresets::UpdateMe() {
    if (explosionQueue.empty()) return;
    // Copied, because pop_front destroys the queued element.
    ExplosionParameters p = explosionQueue.front();
    explosionQueue.pop_front();
    SharedParticles* shared = SharedParticles::ST.Get();
    engine::ParticleSystem* particles = shared ? shared->explosionParticles.Get() : nullptr;
    float r = p._radius;
    // The request has already left the queue, so without a particle system it is dropped, not
    // retried. Writing !(r > 0) also catches NaN.
    if (!particles || !(r > 0)) return;

    int n = RayCount(r);
    int rays = n;
    // A half blast keeps the full circle's angle step but stops at 180 degrees. With n = 12, 6 | 1
    // gives 7 rays, from 0 to 180 in steps of 30; the odd count includes both ends.
    if (p._half) rays = (n / 2) | 1;
    int k = static_cast<int>(std::nearbyint(2 * r));
    // For r = 2, k is 4 and the spacing 0.499, giving particles at 0.499, 0.998, 1.497 and 1.996.
    // The small reduction keeps rounding from pushing the last one past r.
    float spacing = k > 0 ? r / static_cast<float>(k) - 0.001f : r;
    if (!(spacing > 0)) return;

    auto& world = engine::PhysicsWorld::Current();
    std::array<engine::RayHit, 8> hits{};
    engine::Random& random = engine::Rng();
    for (int i = 0; i < rays; ++i) {
        Vec2 dir = engine::math::Direction(360.0f * static_cast<float>(i) / static_cast<float>(n));
        float blocked = r;
        int count = world.RayCast(p._pos, dir, r, p._mask, hits.data(), static_cast<int>(hits.size()));
        for (int h = 0; h < count; ++h)
            if (hits[h].collider && hits[h].collider->gameObject().CompareTag("Scenario")) {
                blocked = hits[h].distance;
                break;
            }
        emitParamCache.clear();
        // Starts one step out, so the centre gets none. Jitter is added after the distance test
        // and may carry a particle slightly past the blocking point.
        for (float d = spacing; d <= r && d <= blocked; d += spacing)
            emitParamCache.push_back(p._pos + dir * d +
                                     Vec2(random.Range(-kJitter, kJitter), random.Range(-kJitter, kJitter)));
        for (Vec2 at : emitParamCache) particles->Emit(1, at, 0, particles->startColor);
    }
}

void MultiPool::OnCreate() {
    ST = RefTo<MultiPool>();
    objectPools.assign(pooledTemplates.size(), {});
}

engine::GameObject* MultiPool::GetObject(int id) {
    if (id < 0 || static_cast<size_t>(id) >= pooledTemplates.size()) return nullptr;
    auto& pool = objectPools[static_cast<size_t>(id)];
    // References whose object has since been destroyed are discarded until a live one turns up.
    while (!pool.empty()) {
        engine::Ref<engine::GameObject> ref = pool.back();
        pool.pop_back();
        if (engine::GameObject* object = ref.Get()) {
            object->SetActive(true);
            return object;
        }
    }
    auto made = engine::Instantiate(pooledTemplates[static_cast<size_t>(id)], &gameObject());
    if (!made) {
        engine::Log::Warning("MultiPool: " + made.error());
        return nullptr;
    }
    return made.value();
}

// The id must be the one the object was obtained with, or GetObject will later hand it out as
// another template's.
void MultiPool::ReturnObject(int id, engine::GameObject& object) {
    if (id < 0 || static_cast<size_t>(id) >= objectPools.size()) return;
    object.SetActive(false);
    objectPools[static_cast<size_t>(id)].push_back(object.RefTo());
}

}  // namespace korvex
