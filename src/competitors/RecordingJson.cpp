/*
 * Turns samples into JSON text and back. SamplesToJson builds an object for each sample through
 * SampleJson, while SamplesFromJson checks each key and returns an error at the first problem it
 * meets. Both directions expand one flag list, so they agree on the keys. Times are brought to
 * whole hundredths on reading, so that they match the time codes of the binary form.
 */
#include "competitors/RecordingJson.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "competitors/RecordingCodec.h"
#include "engine/content/JsonText.h"

namespace korvex::recording {

// Tries 6 to 9 significant digits and stops at the first text that strtof turns back into `v`;
// nine are enough for any float. 16777216 comes back wrong from 1.67772e+07 and 1.677722e+07, then
// right with eight digits. `v` must be finite, since nan and inf are not JSON.
nlohmann::ordered_json ShortestNumber(float v) {
    char buffer[32];
    for (int precision = 6; precision <= 9; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, static_cast<double>(v));
        if (std::strtof(buffer, nullptr) == v) break;
    }
    return nlohmann::ordered_json::parse(buffer);
}

namespace {

// clang-format off
#define KORVEX_REC_FLAGS(X) \
    X(facingLeft) X(trail) X(hook) X(grounded) X(tyro) X(wall) X(jump) X(mapBoost) \
    X(boosting) X(invulnerable) X(dizzy)
// clang-format on

nlohmann::ordered_json SampleJson(const MPRecord& r) {
    nlohmann::ordered_json j;
    j["time"] = ShortestNumber(r.time);
    j["position"] = {ShortestNumber(r.position.x), ShortestNumber(r.position.y)};
    // The tip is written only while hooked, as in the binary layout.
    if (r.hook) j["hookPos"] = {ShortestNumber(r.hookPos.x), ShortestNumber(r.hookPos.y)};
// The member name doubles as the JSON key: renaming a flag changes the text form, and a flag added
// to the list is both written and read.
#define X(flag) j[#flag] = r.flag;
    KORVEX_REC_FLAGS(X)
#undef X
    j["animationSpeed"] = ShortestNumber(r.animationSpeed);
    return j;
}

engine::Result<engine::Vec2> ReadPair(const nlohmann::json& v, const std::string& at) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
        return engine::Failure(at + " must be [x, y]");
    const engine::Vec2 p{v[0].get<float>(), v[1].get<float>()};
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return engine::Failure(at + " must be finite");
    return p;
}

// A time written in JSON means its decimal hundredths: 1.05 is stored as 105, where the float
// 1.05f would truncate to 104. So decode and encode give back the same bytes.
float HundredthsTime(double seconds) {
    // Zero and negatives pass through, so that the range check at the end of SamplesFromJson is
    // what refuses a negative time.
    if (!(seconds > 0)) return static_cast<float>(seconds);
    // The small term makes up for binary rounding: 0.29 * 100 is 28.999999999999996 and would
    // floor to 28. Digits beyond the hundredths are dropped, so 1.057 becomes code 105.
    const double code = std::floor(seconds * 100 + 1e-6);
    // The nearest float can lie just under the wanted hundredth, so the loop climbs one float at a
    // time until TimeCode reaches `code`. The kMaxTime bound ends it for times too large for a
    // code, which are refused later.
    float t = static_cast<float>(code / 100);
    while (static_cast<double>(TimeCode(t)) < code && t < kMaxTime) t = std::nextafter(t, kMaxTime);
    return t;
}

}  // namespace

engine::Result<std::vector<MPRecord>> SamplesFromJson(std::string_view text, const std::string& source) {
    auto parsed = engine::ParseJsonText(text, source, /*comments=*/false);
    if (!parsed) return engine::Failure(parsed.error());
    const nlohmann::json& doc = parsed.value();
    if (!doc.is_array()) return engine::Failure(source + ": expected an array of samples");
    std::vector<MPRecord> samples;
    for (size_t i = 0; i < doc.size(); ++i) {
        const auto& entry = doc[i];
        const std::string at = source + ": sample " + std::to_string(i);
        if (!entry.is_object()) return engine::Failure(at + " is not an object");
        if (!entry.contains("time") || !entry.contains("position"))
            return engine::Failure(at + " needs \"time\" and \"position\"");
        MPRecord r;
        for (auto it = entry.begin(); it != entry.end(); ++it) {
            const std::string& key = it.key();
            const auto& v = it.value();
            const std::string field = at + ": \"" + key + "\"";
            if (key == "time" || key == "animationSpeed") {
                // Finite as a float, not only as a double: 1e300 is stored as a float and written back.
                if (!v.is_number() || !std::isfinite(v.get<float>()))
                    return engine::Failure(field + " must be a number a float can hold");
                (key == "time" ? r.time : r.animationSpeed) =
                    key == "time" ? HundredthsTime(v.get<double>()) : v.get<float>();
            } else if (key == "position" || key == "hookPos") {
                // A `hookPos` is accepted with or without `hook`; the two keys are not checked
                // against each other.
                auto p = ReadPair(v, field);
                if (!p) return engine::Failure(p.error());
                (key == "position" ? r.position : r.hookPos) = p.value();
            }
// Each expansion adds a branch to the if chain above, so the closing else is reached only by a key
// that matches nothing.
#define X(flag)                                                                        \
    else if (key == #flag) {                                                           \
        if (!v.is_boolean()) return engine::Failure(field + " must be true or false"); \
        r.flag = v.get<bool>();                                                        \
    }
            KORVEX_REC_FLAGS(X)
#undef X
            else return engine::Failure(at + ": unknown key \"" + key + "\"");
        }
        samples.push_back(r);
    }
    // Encode would stop at this count without an error, so a longer text is refused here instead
    // of losing its tail.
    if (samples.size() > kMaxSamples)
        return engine::Failure(source + ": more than " + std::to_string(kMaxSamples) + " samples");
    // Runs after every sample has been read, so a wrong key or kind anywhere is reported before a
    // time out of range. 655.358 passes, since it has already become 655.35.
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i].time < 0 || samples[i].time > kMaxTime)
            return engine::Failure(source + ": sample " + std::to_string(i) +
                                   ": \"time\" must lie in 0..655.35");
    return samples;
}

std::string SamplesToJson(const std::vector<MPRecord>& samples) {
    std::string out = "[";
    // The separator goes before each sample but the first, and dump() without an indent keeps a
    // sample on one line. No samples give just the two brackets.
    for (size_t i = 0; i < samples.size(); ++i) out += (i ? ",\n " : "\n ") + SampleJson(samples[i]).dump();
    out += samples.empty() ? "]\n" : "\n]\n";
    return out;
}

}  // namespace korvex::recording
