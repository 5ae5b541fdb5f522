#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/Result.h"

namespace VelmorLib::Saving {

class SaveGame;

/// How reading the save file went.
enum class SaveFileState {
    /// save.dat held a record.
    Loaded,
    /// save.dat was missing or unreadable and save.dat.bak held a record.
    RestoredFromBackup,
    /// Neither file exists: a first start.
    Missing,
    /// Files exist but none could be read; they were moved aside.
    Unreadable,
};

struct SaveLoadReport {
    SaveFileState state = SaveFileState::Missing;
    /// Why files could not be read, each named; empty when nothing was wrong.
    std::string reason;
    /// Where unreadable files were moved.
    std::vector<std::filesystem::path> movedAside;
};

/// Reads and writes the save file, DataFolder()/"save.dat". Writes are durable: a temporary
/// file is synced and renamed over the old one, which is kept first as "save.dat.bak". A file
/// that cannot be read is never written over: it is moved aside as "save.dat.corrupt-<UTC time>".
class SaveSystem {
public:
    /// In debug builds each save then logs "Save path: " and the data folder.
    static inline bool logFilePath = false;
    /// Bigger files are refused unread; a real save is tens of kilobytes.
    static constexpr size_t kMaxFileBytes = size_t{16} << 20;

    static std::filesystem::path SavePath();
    static std::filesystem::path BackupPath();

    /// Writes `data` as the whole save file. A failure is logged as an error and returned; the
    /// previous file is then untouched.
    static engine::Result<void> SaveGame(const Saving::SaveGame& data);
    /// Reads the save file, else its backup. `data` holds the record when the state is Loaded or
    /// RestoredFromBackup and is cleared otherwise. Every problem is logged.
    static SaveLoadReport LoadGame(std::unique_ptr<Saving::SaveGame>& data);
    /// Copies the save file to "save.dat.<tag>-<UTC time>", for a record about to be replaced by
    /// one of another class.
    static engine::Result<std::filesystem::path> KeepCopy(std::string_view tag);

    /// Reads one file as a save, without fallback. The error says what was wrong, not which file.
    static engine::Result<std::unique_ptr<Saving::SaveGame>> ReadFile(const std::filesystem::path& path);
    /// Writes one file durably; a non-empty `backup` first receives the file being replaced.
    static engine::Result<void> WriteFile(const std::filesystem::path& path, const Saving::SaveGame& data,
                                          const std::filesystem::path& backup = {});
};

}  // namespace VelmorLib::Saving
