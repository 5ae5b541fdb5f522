#include "engine/platform/DurableFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/platform/Log.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

fs::path Temporary(const fs::path& path) {
    return WithSuffix(path, ".tmp");
}

std::string WriteAll(const fs::path& path, std::span<const uint8_t> bytes) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.get() < 0) return "cannot create " + QuotedPath(path) + ": " + std::strerror(errno);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return "cannot write " + QuotedPath(path) + ": " + std::strerror(n < 0 ? errno : EIO);
        done += static_cast<size_t>(n);
    }
    // Synced before the rename, or a power cut can leave an empty file under the real name.
    if (::fsync(fd.get()) != 0) return "cannot sync " + QuotedPath(path) + ": " + std::strerror(errno);
    if (::close(fd.Release()) != 0) return "cannot close " + QuotedPath(path) + ": " + std::strerror(errno);
    return {};
}

// The rename is only durable once the folder entry is on disk too.
void SyncFolder(const fs::path& folder) {
    UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0 || ::fsync(fd.get()) != 0)
        Log::Warning("cannot sync the folder " + QuotedPath(folder) + ": " + std::strerror(errno));
}

// Makes `backup` a copy of `path`: a hard link where the file system has them, else a copy;
// built under a temporary name so a failure never leaves half a backup.
std::string KeepBackup(const fs::path& path, const fs::path& backup) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return {};
    fs::path temp = Temporary(backup);
    fs::remove(temp, ec);
    fs::create_hard_link(path, temp, ec);
    if (ec) {
        ec.clear();
        fs::copy_file(path, temp, fs::copy_options::overwrite_existing, ec);
    }
    if (!ec) fs::rename(temp, backup, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return "cannot keep " + QuotedPath(path) + " as " + QuotedPath(backup) + ": " + ec.message();
    }
    return {};
}

}  // namespace

// Appended rather than "'" + ...: g++ 12 warns falsely (-Wrestrict) on that form.
std::string QuotedPath(const fs::path& path) {
    std::string text = "'";
    text += path.string();
    text += '\'';
    return text;
}

fs::path WithSuffix(fs::path path, std::string_view suffix) {
    path += std::string(suffix);
    return path;
}

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
}

std::string WriteFileDurably(const fs::path& path, std::span<const uint8_t> bytes, const fs::path& backup) {
    fs::path temp = Temporary(path);
    std::error_code ec;
    if (std::string failed = WriteAll(temp, bytes); !failed.empty()) {
        fs::remove(temp, ec);
        return failed;
    }
    if (!backup.empty())
        // A missing backup is a lesser loss than a missing file: go on without it.
        if (std::string kept = KeepBackup(path, backup); !kept.empty()) Log::Warning(kept);
    fs::rename(temp, path, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return "cannot replace " + QuotedPath(path) + ": " + ec.message();
    }
    SyncFolder(path.parent_path());
    return {};
}

void RemoveDurableLeftovers(const fs::path& path, const fs::path& backup) {
    std::error_code ec;
    fs::remove(Temporary(path), ec);
    if (!backup.empty()) fs::remove(Temporary(backup), ec);
}

}  // namespace engine
