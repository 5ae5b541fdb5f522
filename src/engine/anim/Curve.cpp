/*
 * Builds float curves from keyframes and evaluates them as cubic Hermite segments. The constructor
 * sorts the keys by time, which Evaluate needs for its binary search. Linear curves have no
 * evaluation path of their own: the constructor sets their tangents to the segment slopes, and the
 * same cubic then yields straight lines. FromJson checks the JSON, works out tangents left out of
 * smooth curves and hands the finished keys to the constructor.
 */
#include "engine/anim/Curve.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

namespace engine {

namespace {

// Needs b.time to be later than a.time; callers test this first, as equal times would divide by
// zero.
float Slope(const Keyframe& a, const Keyframe& b) {
    return (b.value - a.value) / (b.time - a.time);
}

std::string Describe(const nlohmann::json& j) {
    std::string text = j.dump();
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return text;
}

// Finite numbers only: a huge JSON number overflows float to inf and would poison every evaluation.
std::optional<float> ReadNumber(const nlohmann::json& j) {
    if (!j.is_number()) return std::nullopt;
    double v = j.get<double>();
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(v);
}

// The flags tell a tangent written as 0 from one left out; only the latter is computed.
struct ParsedKey {
    Keyframe key;
    bool hasIn = false;
    bool hasOut = false;
};

}  // namespace

FloatCurve::FloatCurve(std::vector<Keyframe> keys, CurveMode mode) : keys_(std::move(keys)), mode_(mode) {
    // Stable, so keys with equal times keep the order given, which decides the value on each side
    // of a step.
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    // Smooth keys keep the tangents they came with.
    if (mode_ != CurveMode::Linear) return;
    for (size_t i = 0; i < keys_.size(); ++i) {
        // False at the ends and between keys of equal time, where no slope exists and the tangent
        // becomes 0. For keys (0,0), (1,2), (3,2) the middle one gets 2 in and 0 out.
        bool prev = i > 0 && keys_[i - 1].time < keys_[i].time;
        bool next = i + 1 < keys_.size() && keys_[i].time < keys_[i + 1].time;
        keys_[i].inTangent = prev ? Slope(keys_[i - 1], keys_[i]) : 0;
        keys_[i].outTangent = next ? Slope(keys_[i], keys_[i + 1]) : 0;
    }
}

// With t0 equal to t1 this is a step: v0 up to and including that time, v1 after it.
FloatCurve FloatCurve::Linear(float t0, float v0, float t1, float v1) {
    return FloatCurve({{t0, v0}, {t1, v1}}, CurveMode::Linear);
}

// One key is enough, because Evaluate returns the first key's value up to its time and the last
// key's value from there on.
FloatCurve FloatCurve::Constant(float value) {
    return FloatCurve({{0, value}}, CurveMode::Linear);
}

// Zero tangents flatten both ends: from 0 to 1, a quarter of the way gives 0.15625 and halfway
// gives 0.5.
FloatCurve FloatCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    return FloatCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}}, CurveMode::Smooth);
}

float FloatCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0;
    // Written so that NaN lands on the first key instead of spreading.
    if (!(time > keys_.front().time)) return keys_.front().value;
    // Times outside the keys hold the end values; nothing is extrapolated.
    if (time >= keys_.back().time) return keys_.back().value;
    // Finds the first key later than time. The two returns above ensure it is neither the first
    // key nor end(), so its predecessor exists and span is above zero even when other keys share a
    // time.
    auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& a = *(next - 1);
    const Keyframe& b = *next;
    float span = b.time - a.time;
    float s = (time - a.time) / span;
    float s2 = s * s;
    float s3 = s2 * s;
    float h00 = 2 * s3 - 3 * s2 + 1;
    float h10 = s3 - 2 * s2 + s;
    float h01 = -2 * s3 + 3 * s2;
    float h11 = s3 - s2;
    // Tangents are value per unit of time, so span converts them to the 0..1 range of s. For a
    // linear curve from (0,0) to (2,4) at time 0.5, s is 0.25 and the terms 0.5625 + 0.625 -
    // 0.1875 give 1.
    return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

Result<FloatCurve> FloatCurve::FromJson(const nlohmann::json& json) {
    if (!json.is_object()) return Failure("a curve must be an object with \"keys\", got " + Describe(json));
    for (const auto& [name, value] : json.items()) {
        if (name != "keys" && name != "mode") return Failure("unknown field \"" + name + "\"");
    }

    CurveMode mode = CurveMode::Smooth;
    if (auto it = json.find("mode"); it != json.end()) {
        if (*it == "smooth") {
            mode = CurveMode::Smooth;
        } else if (*it == "linear") {
            mode = CurveMode::Linear;
        } else {
            return Failure("mode: expected \"smooth\" or \"linear\", got " + Describe(*it));
        }
    }

    auto keysIt = json.find("keys");
    if (keysIt == json.end()) return Failure("keys: missing");
    if (!keysIt->is_array()) return Failure("keys: expected an array, got " + Describe(*keysIt));
    // Stricter than Evaluate, which returns 0 for a curve without keys.
    if (keysIt->empty()) return Failure("keys: a curve needs at least one key");

    std::vector<ParsedKey> parsed;
    for (size_t i = 0; i < keysIt->size(); ++i) {
        const nlohmann::json& k = (*keysIt)[i];
        std::string where = "keys[" + std::to_string(i) + "]";
        ParsedKey p;
        // Stores the number in out and returns nullopt on success; a returned Failure is passed
        // straight on by the callers.
        auto number = [&](const nlohmann::json& j, const char* what, float& out) -> std::optional<Failure> {
            auto v = ReadNumber(j);
            if (!v) return Failure(where + "." + what + ": expected a finite number, got " + Describe(j));
            out = *v;
            return std::nullopt;
        };
        if (k.is_array()) {
            // The array form gives both tangents or neither; only the object form can give just
            // one.
            if (k.size() != 2 && k.size() != 4)
                return Failure(where + ": expected [time, value] or [time, value, in, out], got " +
                               Describe(k));
            const char* names[] = {"time", "value", "in", "out"};
            float* slots[] = {&p.key.time, &p.key.value, &p.key.inTangent, &p.key.outTangent};
            for (size_t e = 0; e < k.size(); ++e)
                if (auto fail = number(k[e], names[e], *slots[e])) return *fail;
            p.hasIn = p.hasOut = k.size() == 4;
        } else if (k.is_object()) {
            for (const auto& [name, value] : k.items()) {
                if (name != "time" && name != "value" && name != "in" && name != "out")
                    return Failure(where + ": unknown field \"" + name + "\"");
            }
            // Must precede the k["time"] and k["value"] reads, since indexing a const object
            // requires the key to exist.
            for (const char* required : {"time", "value"})
                if (!k.contains(required)) return Failure(where + "." + required + ": missing");
            if (auto fail = number(k["time"], "time", p.key.time)) return *fail;
            if (auto fail = number(k["value"], "value", p.key.value)) return *fail;
            // The assignment in the condition is intended: it records the flag and tests it in one
            // step.
            if ((p.hasIn = k.contains("in")))
                if (auto fail = number(k["in"], "in", p.key.inTangent)) return *fail;
            if ((p.hasOut = k.contains("out")))
                if (auto fail = number(k["out"], "out", p.key.outTangent)) return *fail;
        } else {
            return Failure(where + ": expected an array or an object, got " + Describe(k));
        }
        if (mode == CurveMode::Linear && (p.hasIn || p.hasOut))
            return Failure(where +
                           ": tangents are ignored on a linear curve; drop them or use "
                           "\"mode\": \"smooth\"");
        // Times must strictly increase, so the constructor's sort changes nothing here and
        // neighbouring keys always have a slope.
        if (!parsed.empty() && !(p.key.time > parsed.back().key.time))
            return Failure(where + ".time: " + Describe(k.is_array() ? k[0] : k["time"]) +
                           " is not after the previous key's time");
        parsed.push_back(p);
    }

    std::vector<Keyframe> keys;
    // A second pass, because an automatic tangent depends on the key after it as well.
    for (size_t i = 0; i < parsed.size(); ++i) {
        Keyframe key = parsed[i].key;
        if (mode == CurveMode::Smooth && (!parsed[i].hasIn || !parsed[i].hasOut)) {
            // At either end the key stands in for its missing neighbour, giving a one-sided slope.
            // For (0,0), (1,2), (3,2) the tangents are 2, 2/3 and 0; a lone key gets 0.
            const Keyframe& before = parsed[i > 0 ? i - 1 : i].key;
            const Keyframe& after = parsed[i + 1 < parsed.size() ? i + 1 : i].key;
            float automatic = after.time > before.time ? Slope(before, after) : 0;
            // Only the missing side is filled, so a key that gives just "out" keeps it.
            if (!parsed[i].hasIn) key.inTangent = automatic;
            if (!parsed[i].hasOut) key.outTangent = automatic;
        }
        keys.push_back(key);
    }
    return FloatCurve(std::move(keys), mode);
}

}  // namespace engine
