#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace engine {

/// Where the persistent data folder is, and whether it could be made.
struct DataFolderStatus {
    /// The chosen folder; empty only when no candidate was set at all.
    std::filesystem::path path;
    /// Why the folder cannot be used (names the folder and the cause); empty when it is ready.
    std::string error;

    bool ok() const { return error.empty(); }
};

/// Chooses the data folder and creates it when missing. Never throws and never logs, so the log
/// itself can use it to find its file.
/// Order: the override (the game's --data-dir flag), then $KORVEX_DATA_DIR, then
/// $XDG_DATA_HOME/korvex, then $HOME/.local/share/korvex. Empty variables count as unset.
DataFolderStatus ResolveDataFolder();

/// The persistent data folder, created on first use. When it cannot be created the reason is
/// logged as an error and the path is still returned, so later file writes fail (and say so)
/// instead of landing somewhere unexpected.
std::filesystem::path DataFolder();

/// Makes DataFolder() return `path` until cleared; an empty path clears it. Tests always point this at
/// a temp folder.
void SetDataFolderOverride(std::filesystem::path path);
void ClearDataFolderOverride();

/// Changes each time the override is set or cleared, so holders of open files in the data folder
/// (the log) can tell they must reopen.
std::uint64_t DataFolderGeneration();

}  // namespace engine
