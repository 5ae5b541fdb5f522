/*
 * Parses content files on worker threads and hands each result over through one process-wide map
 * of futures keyed by path. The constructor claims paths in that map before it starts the workers,
 * which fulfil the matching promises. Take removes an entry and waits for its future, while the
 * destructor withdraws its paths before it joins the workers.
 */
#include "engine/content/JsonPrefetch.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace engine {

namespace {

struct Waiting {
    std::string display;
    std::future<Result<nlohmann::json>> parsed;
};

// Documents not yet taken, by file, across all prefetches of the process.
struct Registry {
    std::mutex mutex;
    std::map<std::filesystem::path, Waiting> waiting;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

JsonPrefetch::JsonPrefetch(const std::vector<std::string>& addresses, int threads) {
    // Resolved before the registry is locked: loads lock the store and then the registry.
    std::vector<Content::File> files;
    for (const std::string& address : addresses)
        if (auto file = Content::Resolve(address)) files.push_back(std::move(file.value()));
    Registry& r = TheRegistry();
    {
        std::lock_guard lock(r.mutex);
        for (Content::File& file : files) {
            auto job = std::make_unique<Job>(Job{std::move(file), {}});
            // A path that is already waiting, from a repeated address or another prefetch, keeps
            // its first entry and the new job is dropped.
            if (r.waiting.try_emplace(job->file.path, Waiting{job->file.display, job->parsed.get_future()})
                    .second)
                jobs_.push_back(std::move(job));
        }
    }
    // Zero or negative `threads` still gives one worker; 8 threads for 3 jobs start 3, and no jobs
    // start none.
    const int count = std::min(std::max(threads, 1), static_cast<int>(jobs_.size()));
    for (int t = 0; t < count; ++t)
        workers_.emplace_back([this] {
            // The atomic counter gives each index to one worker; jobs_ no longer changes here, so
            // it is read without a lock.
            for (size_t i; (i = next_.fetch_add(1)) < jobs_.size();)
                jobs_[i]->parsed.set_value(Content::ReadJsonFile(jobs_[i]->file));
        });
}

JsonPrefetch::~JsonPrefetch() {
    {
        Registry& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        for (const auto& job : jobs_) r.waiting.erase(job->file.path);
    }
    // Workers finish all remaining jobs first, so a Take already waiting on its future still gets
    // a result.
    for (std::thread& worker : workers_) worker.join();
}

std::vector<std::string> JsonPrefetch::AddressesUnder(std::string_view folder) {
    std::vector<std::string> addresses;
    const std::filesystem::path root = Content::Root();
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root / folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
        std::string address = it->path().lexically_relative(root).generic_string();
        // Cuts the five characters of ".json": "settings/a.json" becomes "settings/a".
        address.resize(address.size() - 5);
        addresses.push_back(std::move(address));
    }
    std::sort(addresses.begin(), addresses.end());
    return addresses;
}

std::optional<Result<nlohmann::json>> JsonPrefetch::Take(const Content::File& file) {
    std::future<Result<nlohmann::json>> parsed;
    {
        Registry& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        auto it = r.waiting.find(file.path);
        if (it == r.waiting.end() || it->second.display != file.display) return std::nullopt;
        parsed = std::move(it->second.parsed);
        r.waiting.erase(it);
    }
    // Waits outside the lock, so a slow parse does not block other takes.
    return parsed.get();
}

}  // namespace engine
