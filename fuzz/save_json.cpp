// Fuzz target for the save's JSON form: any text must be read or refused without a crash, and a
// record that reads must write JSON that reads back to the same record.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "persistence/save/SaveGame.h"
#include "persistence/save/SaveJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto record = VelmorLib::Saving::SaveFromJson(text);
    if (!record) return 0;
    auto again = VelmorLib::Saving::SaveFromJson(VelmorLib::Saving::SaveToJson(*record.value()));
    if (!again || !(*again.value() == *record.value())) __builtin_trap();
    return 0;
}
