/*
 * Stores a game record on disk with a backup beside it and brings it back. Saving encodes the
 * record and hands the bytes, target path and backup path to one durable write. Loading tries the
 * main file, then the backup, and keeps the first that decodes; files that failed are renamed once
 * that search ends, before a later save can rotate them. Apart from a logging flag nothing is
 * remembered between calls, so what lies on disk decides each result.
 */
#include "persistence/save/SaveSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "engine/platform/DataFolder.h"
#include "engine/platform/DurableFile.h"
#include "engine/platform/Log.h"
#include "persistence/save/SaveCodec.h"
#include "persistence/save/SaveGame.h"

namespace VelmorLib::Saving {
namespace {

namespace fs = std::filesystem;

using engine::WithSuffix;

std::string Errno(int error) {
    return std::strerror(error);
}

// The fields have fixed widths, so names built from this stamp sort by time. With a four-digit
// year the text takes 16 characters plus the terminator, well inside the buffer.
std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// `path` + suffix + UTC time, numbered when that name is taken.
fs::path FreeName(const fs::path& path, std::string_view suffix) {
    fs::path base = WithSuffix(path, std::string(suffix) + UtcStamp());
    fs::path name = base;
    std::error_code ec;
    // A second file within the same second gets "-1", the next "-2". If the existence check itself
    // fails, it yields false and the loop ends with the current name.
    for (int n = 1; fs::exists(name, ec); ++n) {
        // Appended rather than "-" + ...: g++ 12 warns falsely (-Wrestrict) on that form.
        std::string number = "-";
        number += std::to_string(n);
        name = WithSuffix(base, number);
    }
    return name;
}

}  // namespace

fs::path SaveSystem::SavePath() {
    return engine::DataFolder() / "save.dat";
}

fs::path SaveSystem::BackupPath() {
    return WithSuffix(SavePath(), ".bak");
}

engine::Result<std::unique_ptr<Saving::SaveGame>> SaveSystem::ReadFile(const fs::path& path) {
    engine::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return engine::Failure("cannot open: " + Errno(errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return engine::Failure("cannot read: " + Errno(errno));
    if (!S_ISREG(info.st_mode)) return engine::Failure("is not a regular file");
    // Checked before the buffer is allocated, so a huge file costs no memory. A file of exactly
    // kMaxFileBytes still passes.
    if (static_cast<uint64_t>(info.st_size) > kMaxFileBytes)
        return engine::Failure("is " + std::to_string(info.st_size) + " bytes, more than a save can be");
    std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
    size_t done = 0;
    // One read may deliver fewer bytes than asked for, so reading resumes at the offset reached so
    // far; an interrupted call is simply repeated.
    while (done < bytes.size()) {
        ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return engine::Failure("cannot read: " + Errno(errno));
        if (n == 0) break;  // shrank while reading: decode what is there
        done += static_cast<size_t>(n);
    }
    // Cuts off the zero-filled tail when the file ended early, so the decoder sees only bytes that
    // were read.
    bytes.resize(done);
    return DecodeSave(bytes);
}

engine::Result<void> SaveSystem::WriteFile(const fs::path& path, const Saving::SaveGame& data,
                                           const fs::path& backup) {
    // The durable write reports failure as text, and an empty string means success.
    std::string failed = engine::WriteFileDurably(path, EncodeSave(data), backup);
    if (!failed.empty()) return engine::Failure(failed);
    return {};
}

engine::Result<void> SaveSystem::SaveGame(const Saving::SaveGame& data) {
#ifndef NDEBUG
    if (logFilePath) engine::Log::Info("Save path: " + engine::DataFolder().string());
#endif
    fs::path path = SavePath();
    engine::Result<void> result = WriteFile(path, data, BackupPath());
    if (!result) {
        std::string why = "cannot save the game: " + result.error();
        engine::Log::Error(why);
        return engine::Failure(why);
    }
    return result;
}

SaveLoadReport SaveSystem::LoadGame(std::unique_ptr<Saving::SaveGame>& data) {
    // Cleared first because the check after the loop takes a non-null pointer as proof that this
    // load found a record.
    data.reset();
    // A write cut short before its rename (the game killed) leaves its temporary behind.
    engine::RemoveDurableLeftovers(SavePath(), BackupPath());
    SaveLoadReport report;
    std::vector<fs::path> unreadable;
    bool anyFile = false;
    // Order matters: the main file comes first and the first success ends the loop, so the backup
    // is not even opened when the main file decodes.
    for (const fs::path& path : {SavePath(), BackupPath()}) {
        std::error_code ec;
        if (!fs::exists(path, ec)) continue;
        anyFile = true;
        engine::Result<std::unique_ptr<Saving::SaveGame>> read = ReadFile(path);
        if (read) {
            data = std::move(read.value());
            report.state = path == SavePath() ? SaveFileState::Loaded : SaveFileState::RestoredFromBackup;
            break;
        }
        // With both files unreadable the reason holds both errors, joined by "; ".
        if (!report.reason.empty()) report.reason += "; ";
        report.reason += engine::QuotedPath(path) + ": " + read.error();
        unreadable.push_back(path);
    }
    if (!data) report.state = anyFile ? SaveFileState::Unreadable : SaveFileState::Missing;
    // An empty reason here means the main file failed no read but was skipped as absent, so the
    // restore would otherwise have no explanation.
    if (report.state == SaveFileState::RestoredFromBackup && report.reason.empty())
        report.reason = engine::QuotedPath(SavePath()) + " is missing";

    // Out of the way, so the next save can neither overwrite one nor keep it as its backup.
    for (const fs::path& path : unreadable) {
        // The suffix goes after the full name, so a bad backup becomes "save.dat.bak.corrupt-"
        // plus the time and can't collide with the main file's name.
        fs::path aside = FreeName(path, ".corrupt-");
        std::error_code ec;
        fs::rename(path, aside, ec);
        // A failed rename does not change the reported state; the file stays in place and is left
        // out of movedAside.
        if (ec) {
            engine::Log::Error("cannot move the unreadable save " + engine::QuotedPath(path) +
                               " aside: " + ec.message());
        } else {
            report.movedAside.push_back(aside);
        }
    }

    switch (report.state) {
        case SaveFileState::Loaded:
            break;
        case SaveFileState::RestoredFromBackup:
            engine::Log::Warning("save restored from its backup: " + report.reason);
            break;
        case SaveFileState::Missing:
            engine::Log::Info("no save file at " + engine::QuotedPath(SavePath()) + "; starting a new game");
            break;
        case SaveFileState::Unreadable:
            engine::Log::Error("the save cannot be read, starting a new game: " + report.reason);
            break;
    }
    return report;
}

engine::Result<fs::path> SaveSystem::KeepCopy(std::string_view tag) {
    fs::path path = SavePath();
    std::string suffix = ".";
    suffix += tag;
    suffix += '-';
    fs::path copy = FreeName(path, suffix);
    std::error_code ec;
    // Without an overwrite option copy_file fails if the target exists, so a copy kept earlier is
    // not replaced even if the name is taken after FreeName checked it.
    fs::copy_file(path, copy, ec);
    if (ec)
        return engine::Failure("cannot copy " + engine::QuotedPath(path) + " to " + engine::QuotedPath(copy) +
                               ": " + ec.message());
    return copy;
}

}  // namespace VelmorLib::Saving
