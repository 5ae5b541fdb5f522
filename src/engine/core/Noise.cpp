/*
 * Hashes the four corners of the cell around a point into gradient directions and blends their
 * contributions with an eased weight; no state is kept, so equal inputs give equal results.
 */
#include "engine/core/Noise.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

namespace {

float Fade(float t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}

// The unsigned casts make negative cells and large products wrap instead of overflowing. Three
// bits of the mixed hash then pick one of eight directions.
float Gradient(int ix, int iy, float dx, float dy) {
    uint32_t h = static_cast<uint32_t>(ix) * 374761393u + static_cast<uint32_t>(iy) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    switch ((h ^ (h >> 16)) & 7u) {
        case 0:
            return dx + dy;
        case 1:
            return dx - dy;
        case 2:
            return -dx + dy;
        case 3:
            return -dx - dy;
        case 4:
            return dx;
        case 5:
            return -dx;
        case 6:
            return dy;
        default:
            return -dy;
    }
}

}  // namespace

float PerlinNoise(float x, float y) {
    // Floor, not truncation, keeps the fraction in 0..1 below zero: -0.25 falls in cell -1 at
    // 0.75.
    int x0 = static_cast<int>(std::floor(x));
    int y0 = static_cast<int>(std::floor(y));
    float fx = x - static_cast<float>(x0);
    float fy = y - static_cast<float>(y0);
    float u = Fade(fx);
    float v = Fade(fy);
    float a = Gradient(x0, y0, fx, fy) + (Gradient(x0 + 1, y0, fx - 1, fy) - Gradient(x0, y0, fx, fy)) * u;
    float b = Gradient(x0, y0 + 1, fx, fy - 1) +
              (Gradient(x0 + 1, y0 + 1, fx - 1, fy - 1) - Gradient(x0, y0 + 1, fx, fy - 1)) * u;
    // At whole coordinates the offsets and weights are zero, so the result is exactly 0.5.
    return std::clamp((a + (b - a) * v) * 0.5f + 0.5f, 0.0f, 1.0f);
}

}  // namespace engine
