#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace VelmorLib::Playfab {

/// A refusal by the service, or a request that got no answer. Only `message` is shown.
struct RequestError {
    /// HTTP status; 0 when no answer came (no connection, time-out).
    int status = 0;
    /// The service's stable code ("InsufficientFunds"), or "NoAnswer".
    std::string code;
    std::string message;
};

/// One HTTP exchange with the backend service.
struct BackendRequest {
    std::string method = "GET";
    /// Path and query, e.g. "/v1/me/data?keys=a,b"; names already percent-encoded.
    std::string path;
    /// JSON body of POST and PUT.
    nlohmann::json body;
    /// Sends the session ticket (every call but the login).
    bool authorized = true;
    /// More headers (the feedback service's access token, which never goes in an address).
    std::vector<std::pair<std::string, std::string>> headers;
    /// Plain download (catalogue images): the body is kept as bytes, not read as JSON. Downloads
    /// have workers and a bounded queue of their own, so they never hold up a service call.
    bool raw = false;
    /// A service call whose answer is text (the feedback service's): kept in `bytes` like a
    /// download's, but sent with the other calls.
    bool textAnswer = false;
};

struct BackendAnswer {
    /// Set on success (2xx): the parsed body, or null for raw downloads.
    nlohmann::json body;
    /// Raw downloads: the bytes.
    std::string bytes;
    /// Set on failure.
    std::optional<RequestError> error;
};

/// The HTTP client of the facade: requests go out on worker threads and their answers come back
/// on the main thread, delivered by Pump between frames. Sends are held until the next Pump, so
/// everything a routine step asked for leaves together.
/// @warning Send, Pump and SetTicket are for the main thread only.
class BackendClient {
public:
    using Callback = std::function<void(BackendAnswer)>;

    /// `baseUrl` "http://127.0.0.1:8080"; an empty one makes every request fail at once.
    /// `timeoutSeconds` bounds the connection and each read and write of a request.
    BackendClient(std::string baseUrl, float timeoutSeconds, int workers = 4);
    /// Downloads waiting beyond this many are refused at once ("DownloadQueueFull").
    static constexpr size_t kMaxQueuedDownloads = 64;
    static constexpr int kDownloadWorkers = 2;
    /// Cuts off requests still waiting for an answer; their callbacks never run.
    ~BackendClient();
    BackendClient(const BackendClient&) = delete;
    BackendClient& operator=(const BackendClient&) = delete;

    /// The id names the request for Cancel.
    uint64_t Send(BackendRequest request, Callback onAnswer);
    /// Drops a request whose answer is no longer wanted: its callback never runs, a held or queued
    /// one is never sent, and a download in flight is cut off. Unknown or answered ids are ignored.
    void Cancel(uint64_t id);
    /// Hands held sends to the workers and runs the callbacks of the answers that arrived.
    void Pump();
    void SetTicket(std::string ticket) { ticket_ = std::move(ticket); }
    const std::string& ticket() const { return ticket_; }
    const std::string& baseUrl() const { return baseUrl_; }
    /// Requests sent and not yet answered (held, in flight or waiting for Pump).
    int Outstanding() const { return outstanding_; }
    /// A service call is outstanding and every one is out on the network: nothing is held and no
    /// answer waits for Pump. Frame steppers (tests) use it to step only when a frame can deliver
    /// something. Downloads are left out: their host may never answer, and frames go on meanwhile.
    bool AwaitingNetwork();

private:
    struct Job {
        uint64_t id = 0;
        bool cancelled = false;
        BackendRequest request;
        std::string ticket;
        Callback onAnswer;
        BackendAnswer answer;
    };
    struct Worker;
    void Work(Worker& worker);
    BackendAnswer Exchange(Worker& worker, const Job& job);

    std::string baseUrl_;
    float timeoutSeconds_;
    std::string ticket_;
    std::vector<std::unique_ptr<Job>> held_;
    int outstanding_ = 0;
    int outstandingDownloads_ = 0;
    uint64_t lastId_ = 0;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::unique_ptr<Job>> queue_;
    std::deque<std::unique_ptr<Job>> downloads_;
    std::vector<std::unique_ptr<Job>> done_;
    bool stopping_ = false;
    std::vector<std::unique_ptr<Worker>> workers_;
};

/// Percent-encodes a path segment or query value ("Korvex Daily Challenge" → "Korvex%20Daily%20Challenge").
std::string EncodeUrlPart(std::string_view text);

}  // namespace VelmorLib::Playfab
