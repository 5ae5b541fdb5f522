/*
 * Evaluates and loads colour gradients. Evaluate searches the keys by time and needs them sorted;
 * Read sorts what it loads, while code that fills the keys itself must keep that order.
 */
#include "engine/particles/ColorGradient.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/content/FieldCodecs.h"

namespace engine {

ColorGradient ColorGradient::Between(Color start, Color end) {
    return {{{0, start}, {1, end}}};
}

Color ColorGradient::Evaluate(float time) const {
    if (keys.empty()) return {};
    if (time <= keys.front().time) return keys.front().color;
    if (time >= keys.back().time) return keys.back().color;
    // Finds the first key later than the time. With keys at 0 and 1, 0.25 blends a quarter of the
    // way.
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](float t, const GradientKey& k) { return t < k.time; });
    const GradientKey& b = *next;
    const GradientKey& a = *(next - 1);
    const float span = b.time - a.time;
    return span > 0 ? LerpColor(a.color, b.color, (time - a.time) / span) : b.color;
}

Result<void> FieldCodec<ColorGradient>::Read(const nlohmann::json& j, ColorGradient& out, ReadContext& ctx) {
    std::vector<GradientKey> keys;
    if (auto r = FieldCodec<std::vector<GradientKey>>::Read(j, keys, ctx); !r) return r;
    // Stable, so two keys at 0.5 keep their written order and give a hard step there.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const GradientKey& a, const GradientKey& b) { return a.time < b.time; });
    out.keys = std::move(keys);
    return {};
}

}  // namespace engine
