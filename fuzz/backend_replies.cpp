// Fuzz target for the game's reading of backend answers: the first byte (from '0') picks the answer, the
// rest is its body as the client receives it. Nothing a server sends may crash the game.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "online/BackendRecords.h"
#include "online/PlayerPrefsSync.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace VelmorLib::Playfab;
    if (size == 0) return 0;
    const uint8_t which = static_cast<uint8_t>(data[0] - '0') % 7;
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (which == 5) {
        (void)PlayerPrefsSync::ParseMirror(text);
        return 0;
    }
    if (which == 6) {
        (void)ParseServiceTime(text);
        return 0;
    }
    // Parsed as the client parses every body.
    auto body = nlohmann::json::parse(text, nullptr, false);
    if (body.is_discarded()) return 0;
    switch (which) {
        case 0:
            (void)ReadUserData(body);
            break;
        case 1:
            (void)ReadCatalog(body);
            break;
        case 2:
            (void)ReadStore(body);
            break;
        case 3:
            (void)ReadInventory(body);
            break;
        case 4:
            (void)ReadLeaderboard(body);
            break;
    }
    return 0;
}
