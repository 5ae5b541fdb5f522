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

template <>
struct FieldCodec<ColorGradient> : PlainCopy<ColorGradient> {
    static Result<void> Read(const nlohmann::json& j, ColorGradient& out, ReadContext& ctx);
};

}  // namespace engine
