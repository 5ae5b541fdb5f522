// Fuzz target for the save reader: any bytes must be read or refused without a crash, and a
// record that loads must write back to a stream that loads to the same record.
#include <cstddef>
#include <cstdint>
#include <span>

#include "persistence/save/SaveCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto record = VelmorLib::Saving::DecodeSave(std::span(data, size));
    if (!record) return 0;
    auto again = VelmorLib::Saving::DecodeSave(VelmorLib::Saving::EncodeSave(*record.value()));
    if (!again || !(*again.value() == *record.value())) __builtin_trap();
    (void)record.value()->ToJson();
    return 0;
}
