/*
 * Keeps one engine-wide reference to the shared particles, which the component sets on creation.
 */
#include "race/SharedParticles.h"

#include "engine/core/Context.h"

namespace korvex {

struct SharedParticles::Statics {
    engine::Ref<SharedParticles> ST;
};

auto SharedParticles::ST() -> engine::Ref<SharedParticles>& {
    return engine::EngineState<Statics>().ST;
}

}  // namespace korvex
