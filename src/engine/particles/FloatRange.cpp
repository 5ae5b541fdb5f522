/*
 * Loads a range from any of its three JSON forms, choosing by the value's type. Numbers go through
 * the float codec, whose failure ends the read.
 */
#include "engine/particles/FloatRange.h"

#include <nlohmann/json.hpp>

#include "engine/content/FieldCodecs.h"

namespace engine {

Result<void> FieldCodec<FloatRange>::Read(const nlohmann::json& j, FloatRange& out, ReadContext& ctx) {
    // Filled first and copied out only at the end, so a failed read leaves the target untouched.
    FloatRange read;
    if (j.is_number()) {
        if (auto r = FieldCodec<float>::Read(j, read.min, ctx); !r) return r;
        read.max = read.min;
    } else if (j.is_array()) {
        if (j.size() != 2)
            return ctx.Fail("expected [min, max], got " + std::to_string(j.size()) + " elements");
        for (size_t i = 0; i < 2; ++i) {
            FieldScope scope(ctx, i);
            if (auto r = FieldCodec<float>::Read(j[i], i == 0 ? read.min : read.max, ctx); !r) return r;
        }
    } else if (j.is_object()) {
        // An end left out stays 0, so {"max": 3} reads as 0 to 3 and an empty object as the
        // constant 0.
        for (auto& [key, value] : j.items()) {
            FieldScope scope(ctx, key);
            if (key != "min" && key != "max") return ctx.Fail("a range has only \"min\" and \"max\"");
            if (auto r = FieldCodec<float>::Read(value, key == "min" ? read.min : read.max, ctx); !r)
                return r;
        }
    } else {
        return ctx.Fail("expected a number, [min, max] or {\"min\", \"max\"}, got " +
                        detail::JsonDescription(j));
    }
    out = read;
    return {};
}

}  // namespace engine
