// Fuzz target for the JSON text form of recordings, as `korvex-rec encode` reads it: any text
// must be read or refused without a crash, and samples that read must write JSON that reads back
// to the same text, and encode.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "competitors/RecordingCodec.h"
#include "competitors/RecordingJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace recording = korvex::recording;
    auto samples =
        recording::SamplesFromJson(std::string_view(reinterpret_cast<const char*>(data), size), "run.json");
    if (!samples) return 0;
    const std::string text = recording::SamplesToJson(samples.value());
    auto again = recording::SamplesFromJson(text, "again");
    if (!again || recording::SamplesToJson(again.value()) != text) __builtin_trap();
    (void)recording::EncodeText(samples.value());
    return 0;
}
