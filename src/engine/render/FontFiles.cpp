/*
 * Turns a font's file name into a path by probing a list of folders that is rebuilt on each call,
 * so a changed override or environment variable takes effect at the next lookup. The override is
 * shared by the whole process and guarded by a mutex. The first folder that holds a regular file
 * of that name wins.
 */
#include "engine/render/FontFiles.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace engine {
namespace {

std::mutex g_mutex;
std::filesystem::path g_override;

std::vector<std::filesystem::path> Folders() {
    std::vector<std::filesystem::path> folders;
    {
        // Held just for the copy, so no file system access happens under the lock.
        std::lock_guard lock(g_mutex);
        if (!g_override.empty()) folders.push_back(g_override);
    }
    if (const char* env = std::getenv("KORVEX_FONT_DIR"); env && *env) folders.emplace_back(env);
    folders.emplace_back("/usr/share/fonts/truetype/dejavu");
    folders.emplace_back("/usr/share/fonts/TTF");
    folders.emplace_back("/usr/share/fonts/dejavu");
    folders.emplace_back("/usr/local/share/fonts");
    return folders;
}

}  // namespace

void SetFontFolderOverride(std::filesystem::path folder) {
    std::lock_guard lock(g_mutex);
    g_override = std::move(folder);
}

Result<std::filesystem::path> FindFontFile(std::string_view fileName) {
    std::string tried;
    for (const auto& folder : Folders()) {
        std::filesystem::path candidate = folder / std::filesystem::path(fileName);
        // With an error code, a missing or unreadable folder counts as a miss instead of throwing.
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
        if (!tried.empty()) tried += ", ";
        tried += folder.string();
    }
    return Failure("font '" + std::string(fileName) + "' not found in " + tried +
                   " (install fonts-dejavu-core or set KORVEX_FONT_DIR)");
}

}  // namespace engine
