#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

/// A POSIX file descriptor, closed on every path out.
class UniqueFd {
public:
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd();
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

/// `path` in single quotes, as file messages name it.
std::string QuotedPath(const std::filesystem::path& path);
/// `path` with `suffix` appended to its file name ("save.dat" + ".bak").
std::filesystem::path WithSuffix(std::filesystem::path path, std::string_view suffix);

/// Writes `bytes` as the whole of `path` so that a crash or power cut at any moment leaves the old
/// file or the new one, never half of one: "<path>.tmp" is written and synced, the old file is
/// kept as `backup` when one is named (a failure there is only a warning), the temporary is
/// renamed over `path` and the folder synced. Returns why it failed, empty on success; on failure
/// `path` is untouched.
std::string WriteFileDurably(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                             const std::filesystem::path& backup = {});

/// Removes the temporaries an interrupted WriteFileDurably(path, ..., backup) leaves behind.
void RemoveDurableLeftovers(const std::filesystem::path& path, const std::filesystem::path& backup = {});

}  // namespace engine
