#pragma once

#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Math.h"

namespace engine {

/// One colour of a gradient at `time` (0..1 over a particle's life).
struct GradientKey {
    float time = 0;
    Color color;
    ENGINE_FIELDS(GradientKey, time, color)
    constexpr bool operator==(const GradientKey&) const = default;
};

/// Colours over 0..1, straight lines between keys, held beyond the first and last. Without keys it
/// is white, which leaves whatever it multiplies unchanged.
///
/// JSON: a list of keys, [{"time": 0, "color": "#ffffffff"}, {"time": 1, "color": [1, 1, 1, 0]}].
struct ColorGradient {
    /// Sorted by time.
    std::vector<GradientKey> keys;

    /// From `start` at 0 to `end` at 1.
    static ColorGradient Between(Color start, Color end);

    Color Evaluate(float time) const;
    bool empty() const { return keys.empty(); }
};

/// Channel by channel.
constexpr Color Multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}
/// `t` of the way from `a` to `b`, clamped to 0..1.
constexpr Color LerpColor(Color a, Color b, float t) {
    t = math::Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

template <>
struct FieldCodec<ColorGradient> : PlainCopy<ColorGradient> {
    static Result<void> Read(const nlohmann::json& j, ColorGradient& out, ReadContext& ctx);
};

}  // namespace engine
