#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/content/Result.h"

namespace engine {

/// One key of a FloatCurve; tangents are slopes (value units per time unit).
struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
    constexpr bool operator==(const Keyframe&) const = default;
};

enum class CurveMode {
    /// Cubic Hermite segments shaped by the keys' tangents.
    Smooth,
    /// Straight segments; tangents are derived from the neighbouring keys and given ones ignored.
    Linear,
};

/// A float over time from keyframes, held at the first/last value outside the key range.
///
/// JSON:
///   { "mode": "smooth" | "linear",             (optional, default "smooth")
///     "keys": [ [t, v], [t, v, in, out], {"time": t, "value": v, "in": in, "out": out}, ... ] }
/// Key times must strictly increase. In smooth mode a missing tangent is automatic: the slope
/// between the key's neighbours, or of its one segment at either end (so two plain keys make a
/// straight line; use explicit zero tangents to ease). Tangents on keys of a linear curve are an
/// error: they would be ignored.
class FloatCurve {
public:
    /// Evaluates to 0 everywhere.
    FloatCurve() = default;
    /// Keys are sorted by time; in Linear mode their tangents are replaced by derived ones.
    explicit FloatCurve(std::vector<Keyframe> keys, CurveMode mode = CurveMode::Smooth);

    /// A straight line from (t0, v0) to (t1, v1).
    static FloatCurve Linear(float t0, float v0, float t1, float v1);
    /// The same value at every time.
    static FloatCurve Constant(float value);
    /// From (t0, v0) to (t1, v1) starting and ending with zero slope.
    static FloatCurve EaseInOut(float t0, float v0, float t1, float v1);

    /// Reads the JSON form above; the error names the field and key index at fault.
    static Result<FloatCurve> FromJson(const nlohmann::json& json);

    float Evaluate(float time) const;

    const std::vector<Keyframe>& keys() const { return keys_; }
    CurveMode mode() const { return mode_; }
    bool empty() const { return keys_.empty(); }

private:
    std::vector<Keyframe> keys_;
    CurveMode mode_ = CurveMode::Smooth;
};

}  // namespace engine
