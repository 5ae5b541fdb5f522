// Fuzz target for the preferences file: any bytes must load (what can be understood of them)
// without a crash, and what loaded must save and load back entry for entry.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/platform/Log.h"
#include "engine/platform/Preferences.h"
#include "fuzz/support/ScratchFolder.h"

namespace {

bool SameEntries(const std::vector<engine::PrefEntry>& a, const std::vector<engine::PrefEntry>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].type != b[i].type || a[i].value != b[i].value) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const korvex::fuzz::ScratchFolder scratch = [] {
        engine::Log::SetFileEnabled(false);
        engine::Log::SetStderrEnabled(false);
        return korvex::fuzz::ScratchFolder();
    }();
    auto file = scratch.Fresh("prefs.xml", std::string_view(reinterpret_cast<const char*>(data), size));
    std::vector<engine::PrefEntry> entries;
    {
        engine::Preferences prefs(file);
        entries = prefs.Entries();
        if (!prefs.Save()) __builtin_trap();
    }
    engine::Preferences again(file);
    if (!SameEntries(entries, again.Entries())) __builtin_trap();
    return 0;
}
