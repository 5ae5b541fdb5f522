// Fuzz target for what the backend reads from its operator: the first byte picks the
// configuration file or one content file, the rest is that file. A content file replaces its
// shipped version in a copy of the shipped content, so the others still read and the loader
// goes on past them. Anything must be read or refused with a reason, never crash the service.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "backend/config/Config.h"
#include "backend/config/Content.h"
#include "backend/core/Log.h"
#include "fuzz/support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace korvex::backend;

constexpr std::string_view kFiles[] = {"service.json",
                                       "settings/KorvexCatalog.json",
                                       "backend/title_data.json",
                                       "backend/economy.json",
                                       "backend/leaderboards.json",
                                       "backend/names.json",
                                       "settings/stores/powerup_store.json"};

void Write(const fs::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Folder {
    korvex::fuzz::ScratchFolder scratch;
    Folder() {
        SetLogLevel(LogLevel::Off);
        const fs::path shipped = KORVEX_BACKEND_CONTENT_DIR;
        fs::create_directories(scratch.path() / "settings");
        for (const char* part : {"backend", "settings/stores"})
            fs::copy(shipped / part, scratch.path() / part, fs::copy_options::recursive);
        fs::copy_file(shipped / "settings/KorvexCatalog.json",
                      scratch.path() / "settings/KorvexCatalog.json");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Folder folder;
    if (size == 0) return 0;
    const size_t which = static_cast<uint8_t>(data[0] - '0') % std::size(kFiles);
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const fs::path file = folder.scratch.path() / kFiles[which];
    std::string original;
    if (which != 0) {
        std::ifstream in(file, std::ios::binary);
        original.assign(std::istreambuf_iterator<char>(in), {});
    }
    Write(file, text);
    if (which == 0) {
        ServiceConfig config;
        if (ReadConfigFile(file, config)) (void)CheckConfig(config);
    } else {
        (void)LoadContent(folder.scratch.path());
        Write(file, original);
    }
    return 0;
}
