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
    /// Plain download (catalogue images): the body is kept as bytes, not read as JSON.
    bool raw = false;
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
    /// Cuts off requests still waiting for an answer; their callbacks never run.
    ~BackendClient();
    BackendClient(const BackendClient&) = delete;
    BackendClient& operator=(const BackendClient&) = delete;

    void Send(BackendRequest request, Callback onAnswer);
    /// Hands held sends to the workers and runs the callbacks of the answers that arrived.
    void Pump();
    void SetTicket(std::string ticket) { ticket_ = std::move(ticket); }
    const std::string& ticket() const { return ticket_; }
    const std::string& baseUrl() const { return baseUrl_; }
    /// Requests sent and not yet answered (held, in flight or waiting for Pump).
    int Outstanding() const { return outstanding_; }
    /// Every outstanding request is out on the network: nothing is held and no answer waits for
    /// Pump. Frame steppers (tests) use it to step only when a frame can deliver something.
    bool AwaitingNetwork();

private:
    struct Job {
        BackendRequest request;
        std::string ticket;
        Callback onAnswer;
        BackendAnswer answer;
    };
    void Work(int index);
    BackendAnswer Exchange(int index, const Job& job);

    std::string baseUrl_;
    float timeoutSeconds_;
    std::string ticket_;
    std::vector<std::unique_ptr<Job>> held_;
    int outstanding_ = 0;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::unique_ptr<Job>> queue_;
    std::vector<std::unique_ptr<Job>> done_;
    bool stopping_ = false;
    struct Worker;
    std::vector<std::unique_ptr<Worker>> workers_;
};

/// Percent-encodes a path segment or query value ("Korvex Daily Challenge" → "Korvex%20Daily%20Challenge").
std::string EncodeUrlPart(std::string_view text);

}  // namespace VelmorLib::Playfab
