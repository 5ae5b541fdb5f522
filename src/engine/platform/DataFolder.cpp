/*
 * Picks the persistent data folder from the override or the environment, creates it, and reports
 * problems as a status instead of throwing. ResolveDataFolder does the work, and DataFolder adds
 * logging on top. The folder is worked out anew on each call, so nothing is cached; a counter
 * tells holders of open files that the override was touched.
 */
#include "engine/platform/DataFolder.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>

#include "engine/platform/Log.h"

namespace engine {
namespace {

// Background loaders resolve the folder too (the log opens its file from whichever thread logs first).
std::mutex gOverrideMutex;
std::optional<std::filesystem::path> gOverride;
// Guarded by gOverrideMutex together with gOverride, so both change as one.
std::uint64_t gGeneration = 0;

const char* NonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

std::filesystem::path ChooseFolder() {
    {
        // The path is copied out under the lock, as another thread may replace it right after.
        std::lock_guard lock(gOverrideMutex);
        if (gOverride) return *gOverride;
    }
    if (const char* dir = NonEmptyEnv("KORVEX_DATA_DIR")) return dir;
    // The XDG base-directory rules say a relative XDG_DATA_HOME is invalid and must be ignored.
    if (const char* xdg = NonEmptyEnv("XDG_DATA_HOME");
        xdg != nullptr && std::filesystem::path(xdg).is_absolute())
        return std::filesystem::path(xdg) / "korvex";
    // HOME "/home/me" gives "/home/me/.local/share/korvex"; a relative XDG_DATA_HOME also ends up
    // here.
    if (const char* home = NonEmptyEnv("HOME"))
        return std::filesystem::path(home) / ".local" / "share" / "korvex";
    return {};
}

}  // namespace

DataFolderStatus ResolveDataFolder() {
    DataFolderStatus status{ChooseFolder(), {}};
    // Checked before creating anything, since an empty path means no candidate was found.
    if (status.path.empty()) {
        status.error = "no data folder: none of --data-dir, KORVEX_DATA_DIR, XDG_DATA_HOME or HOME is set";
        return status;
    }
    std::error_code ec;
    std::filesystem::create_directories(status.path, ec);
    if (ec) {
        status.error = "cannot create data folder '" + status.path.string() + "': " + ec.message();
    } else if (!std::filesystem::is_directory(status.path, ec)) {
        status.error = "data folder '" + status.path.string() + "' exists but is not a folder";
    }
    return status;
}

std::filesystem::path DataFolder() {
    DataFolderStatus status = ResolveDataFolder();
    if (!status.ok()) Log::Error(status.error);
    return status.path;
}

void SetDataFolderOverride(std::filesystem::path path) {
    std::lock_guard lock(gOverrideMutex);
    if (path.empty()) {
        gOverride.reset();
    } else {
        gOverride = std::move(path);
    }
    // Counts calls, not differences: setting the same path again still makes the log reopen its
    // file.
    ++gGeneration;
}

void ClearDataFolderOverride() {
    std::lock_guard lock(gOverrideMutex);
    gOverride.reset();
    ++gGeneration;
}

std::uint64_t DataFolderGeneration() {
    std::lock_guard lock(gOverrideMutex);
    return gGeneration;
}

}  // namespace engine
