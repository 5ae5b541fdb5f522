#pragma once

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/particles/ParticleSystem.h"

namespace korvex {

/// The particle systems every runner shares instead of carrying its own copy.
class SharedParticles : public engine::Component {
public:
    static engine::Ref<SharedParticles>& ST();

    /// Hit bursts.
    engine::Ref<engine::ParticleSystem> explosionParticles;
    engine::Ref<engine::ParticleSystem> poofParticles;
    engine::Ref<engine::ParticleSystem> hitParticles;
    engine::Ref<engine::ParticleSystem> wallHitParticles;
    /// Jump and skid puffs.
    engine::Ref<engine::ParticleSystem> smokeL;
    engine::Ref<engine::ParticleSystem> smokeR;
    engine::Ref<engine::ParticleSystem> fallSmoke;
    /// The vanishing hook rope.
    engine::Ref<engine::ParticleSystem> hookVanish;
    engine::Ref<engine::ParticleSystem> finishLineExplosion;
    engine::Ref<engine::ParticleSystem> confetti;
    ENGINE_FIELDS(SharedParticles, explosionParticles, poofParticles, hitParticles, wallHitParticles, smokeL,
                  smokeR, fallSmoke, hookVanish, finishLineExplosion, confetti)

protected:
    void OnCreate() override { ST() = RefTo<SharedParticles>(); }

private:
    // Kept per engine (engine::EngineState): two races never share it.
    struct Statics;
};

}  // namespace korvex
