// Fuzz target for the Tiled map reader: course files come from the level editor and from
// whoever sends us a map, so any bytes must either read into sane tiles or fail with a message,
// never crash or run away with memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "race/terrain/TiledMap.h"

namespace {

void Check(bool holds) {
    if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    nlohmann::json map =
        nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/true);
    if (map.is_discarded()) return 0;

    // External tilesets: one that reads, one that is itself fuzzed input, one that fails.
    auto loader = [&map](std::string_view source) -> engine::Result<nlohmann::json> {
        if (source == "self.json") return map;
        if (source == "rock.json")
            return nlohmann::json::parse(
                R"({"name": "rock", "tilecount": 4, "tiles": [{"id": 1, "class": "rock_top"}]})");
        return engine::Failure("no tileset");
    };
    for (const char* layer : {"Ground", "FX"}) {
        auto read = korvex::ReadTiledLayer(map, layer, loader);
        if (!read) {
            Check(!read.error().empty());
            continue;
        }
        for (const auto& tile : read.value()) Check(!tile.name.empty());
    }
    return 0;
}
