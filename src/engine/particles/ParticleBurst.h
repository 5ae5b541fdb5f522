#pragma once

#include "engine/content/Fields.h"

namespace engine {

/// A number of particles emitted at once, `time` seconds into each cycle of a particle system.
struct ParticleBurst {
    /// Seconds from the start of the cycle; bursts past the duration never fire.
    float time = 0;
    int count = 10;
    ENGINE_FIELDS(ParticleBurst, time, count)
};

}  // namespace engine
