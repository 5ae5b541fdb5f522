#pragma once

namespace engine {

/// Classic 2D gradient noise mapped to about [0, 1]; smooth, so what it drives drifts rather
/// than jumps (wobbling letters, the rare penguin's odds over race time).
float PerlinNoise(float x, float y);

}  // namespace engine
