#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/Content.h"
#include "engine/content/Result.h"

namespace engine {

/// Parses content files on worker threads while the caller does other start-up work; the
/// content loads that read one of them later take its parsed document instead of reading the
/// file. Parsing is most of what loading a level costs, and the loads themselves run one at a
/// time under the content store's lock.
///
/// A file is read when its worker reaches it: a file changed after that is seen as it was.
/// Each document is handed out once; what no load took is dropped when the prefetch ends.
class JsonPrefetch {
public:
    /// Starts parsing `addresses` (those that do not resolve are left to the loads, which name
    /// the fault) on up to `threads` workers.
    JsonPrefetch(const std::vector<std::string>& addresses, int threads);
    /// Waits for the workers.
    ~JsonPrefetch();
    JsonPrefetch(const JsonPrefetch&) = delete;
    JsonPrefetch& operator=(const JsonPrefetch&) = delete;

    /// The addresses of every content file under `folder` (e.g. "settings/"), sorted.
    static std::vector<std::string> AddressesUnder(std::string_view folder);

    /// The document prefetched for `file`, taken out of the prefetch; nothing when no prefetch
    /// holds it.
    static std::optional<Result<nlohmann::json>> Take(const Content::File& file);

private:
    struct Job {
        Content::File file;
        std::promise<Result<nlohmann::json>> parsed;
    };
    std::vector<std::unique_ptr<Job>> jobs_;
    std::atomic<size_t> next_{0};
    std::vector<std::thread> workers_;
};

}  // namespace engine
