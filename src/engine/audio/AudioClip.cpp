/*
 * Turns WAV bytes into a shared, read-only clip. Load checks the size and reads the file, then
 * hands the bytes to FromBytes, which lets ParseWav accept or refuse them before a clip exists.
 */
#include "engine/audio/AudioClip.h"

#include <fstream>
#include <system_error>

namespace engine {

Result<ClipHandle> AudioClip::FromBytes(std::vector<std::uint8_t> bytes, std::string name,
                                        std::string source) {
    auto info = ParseWav(bytes, source);
    if (!info) return Failure(info.error());
    // Parsing comes first because the bytes are moved away here.
    return ClipHandle(new AudioClip(std::move(bytes), info.value(), std::move(name), std::move(source)));
}

Result<ClipHandle> AudioClip::Load(const std::filesystem::path& path) {
    const std::string source = path.string();
    std::error_code error;
    std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return Failure(source + ": cannot read (" + error.message() + ")");
    // Checked before the buffer is allocated; exactly 33554432 bytes still passes.
    if (size > kMaxFileBytes)
        return Failure(source + ": " + std::to_string(size) + " bytes is more than a clip may be (" +
                       std::to_string(kMaxFileBytes) + ")");
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<size_t>(size));
    // A file that shrank since its size was taken gives a short read, which fails here.
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        return Failure(source + ": cannot read");
    return FromBytes(std::move(bytes), path.stem().string(), source);
}

}  // namespace engine
