/*
 * Reads a recording's raw bytes from under the content root, returning a failure with a readable
 * reason when the path, the file or its size is unacceptable. The bytes are not decoded here.
 */
#include "competitors/RecordingAsset.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "competitors/RecordingCodec.h"
#include "engine/content/Content.h"

namespace korvex {

namespace {

// The largest recording the layout can describe: every sample hooked.
constexpr uintmax_t kMaxBytes = 2 + recording::kMaxSamples * recording::kHookedSampleBytes;

}  // namespace

engine::Result<std::vector<uint8_t>> ReadRecordingAsset(std::string_view address) {
    const std::string name(address);
    // Normalising first folds inner dot-dots, so one check of the leading part suffices: "a/../b"
    // becomes "b" and passes, while "a/../../b" becomes "../b" and is refused.
    const std::filesystem::path relative = std::filesystem::path(name).lexically_normal();
    if (name.empty() || relative.is_absolute() || relative.has_root_name() ||
        (!relative.empty() && *relative.begin() == ".."))
        return engine::Failure("recording \"" + name + "\" is not a path under the content root");
    const std::filesystem::path file = engine::Content::Root() / relative;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return engine::Failure("recording \"" + name + "\" does not exist under the content root");
    const uintmax_t size = std::filesystem::file_size(file, ec);
    // Checked before the buffer is allocated, so an oversized file never costs its memory.
    if (ec || size > kMaxBytes)
        return engine::Failure("recording \"" + name + "\" is larger than any recording can be");
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // A file that fails to open or yields fewer bytes than its measured size fails here.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return engine::Failure("recording \"" + name + "\" cannot be read");
    return bytes;
}

}  // namespace korvex
