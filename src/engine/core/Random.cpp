#include "engine/core/Random.h"

#include <chrono>
#include <random>

#include "engine/core/Engine.h"

namespace engine {
namespace {

std::uint64_t SplitMix64(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

constexpr std::uint32_t RotateLeft(std::uint32_t x, int k) {
    return (x << k) | (x >> (32 - k));
}

thread_local Random* t_injected = nullptr;

}  // namespace

void Random::Seed(std::uint64_t seed) {
    // Two consecutive splitmix64 outputs are never both zero, so the state is never all zero.
    std::uint64_t a = SplitMix64(seed);
    std::uint64_t b = SplitMix64(seed);
    state_[0] = static_cast<std::uint32_t>(a);
    state_[1] = static_cast<std::uint32_t>(a >> 32);
    state_[2] = static_cast<std::uint32_t>(b);
    state_[3] = static_cast<std::uint32_t>(b >> 32);
}

std::uint32_t Random::Next32() {
    std::uint32_t* s = state_;
    std::uint32_t result = RotateLeft(s[1] * 5, 7) * 9;
    std::uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = RotateLeft(s[3], 11);
    return result;
}

float Random::Value() {
    // 24 bits fit a float exactly, and one correctly rounded division keeps it identical everywhere.
    constexpr float kMax24 = 16777215.0f;
    return static_cast<float>(Next32() >> 8) / kMax24;
}

float Random::Range(float min, float max) {
    float r = min + (max - min) * Value();
    // Rounding in (max - min) can step just past the far end.
    float lo = min < max ? min : max;
    float hi = min < max ? max : min;
    return math::Clamp(r, lo, hi);
}

int Random::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    std::uint32_t span = static_cast<std::uint32_t>(static_cast<std::int64_t>(maxExclusive) - min);
    // Lemire's multiply-and-reject: unbiased for every span, unlike a plain modulo.
    std::uint64_t m = std::uint64_t{Next32()} * span;
    std::uint32_t low = static_cast<std::uint32_t>(m);
    if (low < span) {
        std::uint32_t threshold = (0u - span) % span;
        while (low < threshold) {
            m = std::uint64_t{Next32()} * span;
            low = static_cast<std::uint32_t>(m);
        }
    }
    return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(m >> 32));
}

Vec2 Random::InsideUnitCircle() {
    // Rejection from the square instead of sqrt/cos/sin: libm trigonometry differs between platforms.
    while (true) {
        Vec2 p{Value() * 2.0f - 1.0f, Value() * 2.0f - 1.0f};
        if (p.LengthSquared() <= 1.0f) return p;
    }
}

Random& Rng() {
    if (t_injected) return *t_injected;
    if (Engine* engine = Engine::CurrentOrNull()) return engine->random();
    thread_local Random idleSource([] {
        std::random_device device;
        std::uint64_t entropy = (std::uint64_t{device()} << 32) ^ device();
        return entropy ^
               static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }());
    return idleSource;
}

void SetRng(Random* source) {
    t_injected = source;
}

}  // namespace engine
