#pragma once

#include "engine/anim/Curve.h"
#include "engine/content/Fields.h"

namespace engine {

/// A FloatCurve as a designer field, in the JSON form Curve.h describes; null leaves it empty.
template <>
struct FieldCodec<FloatCurve> : PlainCopy<FloatCurve> {
    static Result<void> Read(const nlohmann::json& j, FloatCurve& out, ReadContext& ctx);
};

}  // namespace engine
