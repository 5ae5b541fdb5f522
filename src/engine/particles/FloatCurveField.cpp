/*
 * Loads a curve from JSON, with null giving an empty one; when parsing fails, the target keeps its
 * previous value.
 */
#include "engine/particles/FloatCurveField.h"

#include <nlohmann/json.hpp>

#include "engine/content/FieldCodecs.h"

namespace engine {

Result<void> FieldCodec<FloatCurve>::Read(const nlohmann::json& j, FloatCurve& out, ReadContext& ctx) {
    if (j.is_null()) {
        out = {};
        return {};
    }
    auto curve = FloatCurve::FromJson(j);
    if (!curve) return ctx.Fail(curve.error());
    out = std::move(curve).value();
    return {};
}

}  // namespace engine
