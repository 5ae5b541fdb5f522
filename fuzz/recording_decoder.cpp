// Fuzz target for the recording decoder: recordings are other players' public data, so any
// bytes, as Base64 text or raw, must decode to finite samples or to a reason, and what decodes
// must survive cleaning and a second encoding.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "competitors/RecordingCodec.h"
#include "engine/core/Base64.h"

namespace {

namespace recording = korvex::recording;

void Check(bool holds) {
    if (!holds) __builtin_trap();
}

bool Finite(engine::Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

void CheckDecoded(const std::vector<korvex::MPRecord>& samples) {
    Check(samples.size() <= 65535);
    for (const auto& r : samples) {
        Check(Finite(r.position) && Finite(r.hookPos));
        Check(r.hook || (r.hookPos.x == 0 && r.hookPos.y == 0));
        Check(r.time >= 0 && r.time <= 655.35f);
        Check(r.animationSpeed >= 0 && r.animationSpeed <= 3);
    }

    auto again = recording::Decode(recording::Encode(samples));
    Check(again.ok() && again.value().size() == samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        korvex::MPRecord a = samples[i], b = again.value()[i];
        // A decoded time may re-encode a hundredth lower: the code is taken in float.
        Check(std::fabs(a.time - b.time) <= 0.0101f);
        a.time = b.time = 0;
        Check(a == b);
    }

    std::vector<korvex::MPRecord> cleaned = samples;
    recording::CleanOrder(cleaned);
    Check(cleaned.size() <= samples.size());
    Check(samples.empty() || (!cleaned.empty() && cleaned.back() == samples.back()));
    for (size_t i = 1; i < cleaned.size(); ++i) Check(cleaned[i - 1].time <= cleaned[i].time);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    if (auto decoded = recording::Decode(bytes)) CheckDecoded(decoded.value());

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto raw = engine::DecodeBase64(text)) {
        Check(raw->size() == text.size() / 4 * 3 - (text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0));
        Check(engine::DecodeBase64(engine::EncodeBase64(*raw)) == raw);
    }
    auto fromText = recording::DecodeText(text);
    if (fromText) CheckDecoded(fromText.value());
    auto loaded = recording::LoadText(text);
    Check(!loaded || !loaded.value().empty());
    return 0;
}
