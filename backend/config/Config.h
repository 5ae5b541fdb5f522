#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "backend/core/Clock.h"
#include "backend/core/Error.h"

namespace korvex::backend {

/// How SQLite commits. Full syncs the log at every commit, so an acknowledged write survives
/// a power cut as well as a crash; Normal survives a crash of the service only.
enum class SyncMode { Normal, Full };

/// Sizes a client may send. Values are bytes unless named otherwise.
struct Limits {
    /// Whole request bodies on player endpoints. A challenge write holds two recordings.
    size_t maxBodyBytes = 256 * 1024;
    /// Operator endpoints, which take players in bulk.
    size_t maxAdminBodyBytes = 1024 * 1024;
    /// One player-data value: a recording of the slowest time a statistic can hold (214 s at 20
    /// samples a second, 20 bytes each) is about 115 kB as Base64.
    size_t maxValueBytes = 192 * 1024;
    size_t maxKeysPerWrite = 32;
    size_t maxKeysPerPlayer = 128;
    size_t maxDataBytesPerPlayer = 512 * 1024;
    size_t maxTitleValueBytes = 64 * 1024;
    int maxLeaderboardEntries = 100;
    size_t maxSeedPlayers = 5000;
    size_t maxStatisticsPerUpdate = 8;
    size_t maxFeedbackMessageBytes = 4000;
    int64_t maxCurrencyChange = 1'000'000;
    int64_t maxBalance = 2'000'000'000;
};

/// What one connection may hold and for how long. Slow or idle connections cost the service a
/// socket and a buffer only; no worker waits on them.
struct ConnectionLimits {
    /// Request line and headers together.
    size_t maxHeadBytes = 16 * 1024;
    /// Open connections in all and from one client address. Idle keep-alive connections are
    /// closed to make room before a new one is refused.
    int maxConnections = 10000;
    int maxConnectionsPerAddress = 256;
    /// A request's head must be in within this of its first byte, its body within the second
    /// of the head's end; once a quarter of the connections are left, heads get the third.
    int64_t headTimeoutMs = 10'000;
    int64_t bodyTimeoutMs = 30'000;
    int64_t headTimeoutUnderPressureMs = 1'000;
    /// How long a keep-alive connection may sit idle while there is room.
    int64_t idleTimeoutMs = 5'000;
    /// How long a worker that answered waits for the same client's next request before it
    /// hands the connection back; never while connections run short or requests wait.
    int lingerMs = 2;
};

/// Everything the service is told by its operator rather than by the content.
struct ServiceConfig {
    /// Guards the operator endpoints (X-Admin-Key); empty turns them off. Never logged.
    std::string adminKey;
    /// The feedback service's access token, expected in the X-Feedback-Token header; empty turns
    /// the feedback service off. Never logged.
    std::string feedbackToken;
    int64_t sessionLifetimeMs = 24 * kHourMs;
    int maxSessionsPerPlayer = 8;
    /// How long a request id keeps answering retries with the first answer.
    int64_t requestIdLifetimeMs = 30 * kDayMs;
    SyncMode sync = SyncMode::Full;
    /// Put in front of catalogue image paths; empty leaves them relative to the service.
    std::string imageBaseUrl;
    /// HTTP worker threads, kMinThreads..kMaxThreads; one is busy only while a whole request is
    /// being answered.
    int threads = 128;
    static constexpr int kMinThreads = 2;
    static constexpr int kMaxThreads = 1024;
    /// One line per request (method, path without query, status, time).
    bool accessLog = false;
    /// Today's and yesterday's challenge boards start with the game's bots' shipped runs of their
    /// levels, under the bots' names, so a player alone has rivals to race and a board to climb.
    /// For the service the game runs inside itself; a shared service's boards are its players'.
    bool rivalRuns = false;
    Limits limits;
    ConnectionLimits connections;
};

/// Reads a JSON configuration file: "adminKey", "feedbackToken", "sessionHours", "sync"
/// ("full" or "normal"), "imageBaseUrl", "threads", "accessLog". Keys not given keep their value.
Result<void> ReadConfigFile(const std::filesystem::path& path, ServiceConfig& config);
/// KORVEX_ADMIN_KEY and KORVEX_FEEDBACK_TOKEN, when set, override the file.
void ReadConfigEnvironment(ServiceConfig& config);
/// Refuses an admin key shorter than 16 characters and secrets with control characters.
Result<void> CheckConfig(const ServiceConfig& config);

}  // namespace korvex::backend
