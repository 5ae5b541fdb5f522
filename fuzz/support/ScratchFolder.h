#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace korvex::fuzz {

/// A folder of the fuzzing process for readers that take files, in memory where the system has
/// a tmpfs so durable writes cost no disk syncs. Removed at exit.
class ScratchFolder {
public:
    ScratchFolder() {
        std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string pattern = (base / "korvex-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

    /// Empties the folder, then writes `bytes` as `name` in it (folders made as needed).
    std::filesystem::path Fresh(const std::filesystem::path& name, std::string_view bytes) const {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(path_, ignored))
            std::filesystem::remove_all(entry.path(), ignored);
        std::filesystem::path file = path_ / name;
        std::filesystem::create_directories(file.parent_path(), ignored);
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

private:
    std::filesystem::path path_;
};

}  // namespace korvex::fuzz
