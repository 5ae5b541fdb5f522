#pragma once

#include "engine/content/Fields.h"
#include "engine/core/Random.h"

namespace engine {

/// A value drawn anew for each particle between `min` and `max` (equal ends: a constant).
///
/// JSON: a number (constant), [min, max], or {"min": a, "max": b}.
struct FloatRange {
    float min = 0;
    float max = 0;

    constexpr FloatRange() = default;
    constexpr FloatRange(float value) : min(value), max(value) {}
    constexpr FloatRange(float lo, float hi) : min(lo), max(hi) {}

    /// A constant takes no draw from `rng`, so adding spread to one field leaves the others' draws alone.
    float Sample(Random& rng) const { return min == max ? min : rng.Range(min, max); }
    constexpr bool operator==(const FloatRange&) const = default;
};

template <>
struct FieldCodec<FloatRange> : PlainCopy<FloatRange> {
    static Result<void> Read(const nlohmann::json& j, FloatRange& out, ReadContext& ctx);
};

}  // namespace engine
