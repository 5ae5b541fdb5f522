#pragma once

#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

/// A seedable source of random numbers that gives the same sequence for the same seed on every
/// platform and standard library: the generator (xoshiro128**, seeded through splitmix64) and the
/// mapping to floats and ranges are our own, never std::uniform_*_distribution.
class Random {
public:
    explicit Random(std::uint64_t seed) { Seed(seed); }

    /// Restarts the sequence; the same seed always gives the same draws.
    void Seed(std::uint64_t seed);

    /// Raw 32 random bits.
    std::uint32_t Next32();
    /// Uniform in [0, 1], both ends included.
    float Value();
    /// Uniform between min and max, both included; min > max is allowed and draws between them.
    float Range(float min, float max);
    /// Uniform integer in [min, maxExclusive); min when maxExclusive <= min.
    int Range(int min, int maxExclusive);
    /// Uniform point inside the unit disc (length <= 1).
    Vec2 InsideUnitCircle();

private:
    std::uint32_t state_[4];
};

/// The source game code draws from: the current engine's (seeded from EngineDef::randomSeed), or,
/// on a thread with no engine, one seeded from the system's entropy at first use. Tests reseed it
/// with Rng().Seed(n) or inject their own with SetRng.
Random& Rng();
/// Makes Rng() return `source` on this thread (not owned; must outlive its use); nullptr
/// restores the engine's source.
void SetRng(Random* source);

}  // namespace engine
