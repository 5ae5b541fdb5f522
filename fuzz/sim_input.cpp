// Fuzz target for the simulator's input timeline: any text must be read or refused without a
// crash, and what is read must be a usable timeline.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "race/RaceSimulation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto inputs =
        korvex::ParseSimInput(std::string_view(reinterpret_cast<const char*>(data), size), "input.json");
    if (!inputs) return 0;
    float last = -INFINITY;
    for (const auto& input : inputs.value()) {
        if (!std::isfinite(input.t) || !std::isfinite(input.horizontal) || input.t < last) __builtin_trap();
        last = input.t;
    }
    return 0;
}
