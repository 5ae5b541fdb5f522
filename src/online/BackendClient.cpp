/*
 * Runs HTTP exchanges on worker threads and hands the answers back on the thread that calls Pump.
 * Send only parks a job in held_; Pump moves it to queue_, a worker carries it out and puts it in
 * done_, and a following Pump runs its callback. The mutex guards queue_, done_ and stopping_,
 * while held_ is also changed outside it, so Send and Pump belong on one thread.
 */
#include "online/BackendClient.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace VelmorLib::Playfab {

namespace {

std::chrono::milliseconds Millis(float seconds) {
    // 2.5 seconds become 2500 ms; anything below a millisecond is cut off.
    return std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
}

void ApplyTimeouts(httplib::Client& client, float seconds) {
    client.set_connection_timeout(Millis(seconds));
    client.set_read_timeout(Millis(seconds));
    client.set_write_timeout(Millis(seconds));
}

RequestError NoAnswer(std::string_view why) {
    // Status 0 tells callers that no HTTP status was received.
    return RequestError{0, "NoAnswer", "Sem resposta do servidor (" + std::string(why) + ")"};
}

/// The service's error record, or a plain description when the body is something else.
RequestError ErrorFromAnswer(const httplib::Response& response) {
    RequestError error{response.status, "", ""};
    // With exceptions off, a body that is not JSON gives a discarded value, which fails is_object
    // and leads to the plain message.
    auto body = nlohmann::json::parse(response.body, nullptr, false);
    if (body.is_object() && body.contains("error") && body["error"].is_object()) {
        const auto& record = body["error"];
        if (record.contains("code") && record["code"].is_string()) error.code = record["code"];
        if (record.contains("message") && record["message"].is_string()) error.message = record["message"];
    }
    if (error.message.empty()) error.message = "Erro " + std::to_string(response.status) + " do servidor";
    return error;
}

/// "http://host:port" and "/path" of an absolute address; nothing for anything else.
std::optional<std::pair<std::string, std::string>> SplitAbsolute(std::string_view url) {
    for (std::string_view scheme : {"http://", "https://"}) {
        if (url.substr(0, scheme.size()) != scheme) continue;
        // The search starts behind the scheme, or it would stop at the slashes of "://".
        size_t slash = url.find('/', scheme.size());
        if (slash == std::string_view::npos) return std::pair{std::string(url), std::string("/")};
        return std::pair{std::string(url.substr(0, slash)), std::string(url.substr(slash))};
    }
    return std::nullopt;
}

}  // namespace

// Each thread has its own client, so a kept-alive connection is never shared between workers.
struct BackendClient::Worker {
    std::unique_ptr<httplib::Client> http;
    std::thread thread;
};

BackendClient::BackendClient(std::string baseUrl, float timeoutSeconds, int workers)
    : baseUrl_(std::move(baseUrl)), timeoutSeconds_(timeoutSeconds) {
    // Without an address there are no workers, and Pump answers each job itself with an error.
    if (baseUrl_.empty()) return;
    for (int i = 0; i < std::max(1, workers); ++i) {
        auto worker = std::make_unique<Worker>();
        worker->http = std::make_unique<httplib::Client>(baseUrl_);
        ApplyTimeouts(*worker->http, timeoutSeconds_);
        worker->http->set_keep_alive(true);
        workers_.push_back(std::move(worker));
    }
    // Threads start only once the list is complete: Work indexes workers_, and a push_back could
    // move its elements meanwhile.
    for (int i = 0; i < static_cast<int>(workers_.size()); ++i)
        workers_[static_cast<size_t>(i)]->thread = std::thread([this, i] { Work(i); });
}

BackendClient::~BackendClient() {
    {
        // Setting the flag under the mutex keeps a worker from missing the wake-up between its
        // check and its wait.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Cuts off the exchanges in flight, so a peer that never answers does not hold up the exit.
    for (auto& worker : workers_) worker->http->stop();
    for (auto& worker : workers_)
        if (worker->thread.joinable()) worker->thread.join();
}

void BackendClient::Send(BackendRequest request, Callback onAnswer) {
    auto job = std::make_unique<Job>();
    job->request = std::move(request);
    // The ticket is taken at this moment, so a later change does not affect requests already sent.
    job->ticket = ticket_;
    job->onAnswer = std::move(onAnswer);
    held_.push_back(std::move(job));
    ++outstanding_;
}

void BackendClient::Pump() {
    std::vector<std::unique_ptr<Job>> answered;
    {
        std::lock_guard lock(mutex_);
        for (auto& job : held_) {
            if (workers_.empty()) {
                job->answer.error = NoAnswer("nenhum servidor configurado");
                done_.push_back(std::move(job));
            } else {
                queue_.push_back(std::move(job));
            }
        }
        // Swapping the answers out lets the callbacks run without the lock.
        answered.swap(done_);
    }
    // Must come before the callbacks: one of them may call Send, and clearing afterwards would
    // drop its new job. What is cleared here are the emptied pointers of moved jobs.
    held_.clear();
    wake_.notify_all();
    for (auto& job : answered) {
        // Lowered first, so a callback that asks AwaitingNetwork no longer counts its own request.
        --outstanding_;
        if (job->onAnswer) job->onAnswer(std::move(job->answer));
    }
}

bool BackendClient::AwaitingNetwork() {
    std::lock_guard lock(mutex_);
    // True only when the remaining requests are all with the workers, so that another Pump would
    // have nothing to move or deliver.
    return outstanding_ > 0 && held_.empty() && done_.empty();
}

void BackendClient::Work(int index) {
    for (;;) {
        std::unique_ptr<Job> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Stopping wins over queued work: jobs still waiting are dropped and their callbacks
            // do not run.
            if (stopping_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        // Runs without the lock, so the other workers and Pump are not held up by a slow server.
        job->answer = Exchange(index, *job);
        std::lock_guard lock(mutex_);
        done_.push_back(std::move(job));
    }
}

BackendAnswer BackendClient::Exchange(int index, const Job& job) {
    Worker& worker = *workers_[static_cast<size_t>(index)];
    httplib::Headers headers;
    if (job.request.authorized && !job.ticket.empty())
        headers.emplace("Authorization", "Bearer " + job.ticket);

    // Catalogue images may live on another host; those get a client of their own.
    std::unique_ptr<httplib::Client> elsewhere;
    httplib::Client* http = worker.http.get();
    std::string path = job.request.path;
    if (auto absolute = SplitAbsolute(path)) {
        if (absolute->first != baseUrl_) {
            elsewhere = std::make_unique<httplib::Client>(absolute->first);
            ApplyTimeouts(*elsewhere, timeoutSeconds_);
            http = elsewhere.get();
        }
        path = absolute->second;
    } else if (path.empty() || path.front() != '/') {
        path.insert(path.begin(), '/');
    }

    httplib::Result result(nullptr, httplib::Error::Unknown);
    const std::string& method = job.request.method;
    std::string body = method == "GET" ? std::string() : job.request.body.dump();
    if (method == "GET") {
        result = http->Get(path.c_str(), headers);
    } else if (method == "POST") {
        result = http->Post(path.c_str(), headers, body, "application/json");
    } else if (method == "PUT") {
        result = http->Put(path.c_str(), headers, body, "application/json");
    } else {
        BackendAnswer answer;
        answer.error = RequestError{0, "RequestInvalid", "Método desconhecido: " + method};
        return answer;
    }

    BackendAnswer answer;
    // An empty result means the exchange itself failed, so there is no status to read.
    if (!result) {
        answer.error = NoAnswer(httplib::to_string(result.error()));
        return answer;
    }
    // Everything outside 200 to 299 is an error, a redirect that arrives here included.
    if (result->status < 200 || result->status >= 300) {
        answer.error = ErrorFromAnswer(*result);
        return answer;
    }
    if (job.request.raw) {
        answer.bytes = std::move(result->body);
        return answer;
    }
    answer.body = nlohmann::json::parse(result->body, nullptr, false);
    if (answer.body.is_discarded()) {
        // Callers get null instead of a discarded value, and the error keeps the HTTP status that
        // came with the unreadable body.
        answer.body = nullptr;
        answer.error = RequestError{result->status, "AnswerInvalid", "Resposta do servidor ilegível"};
    }
    return answer;
}

std::string EncodeUrlPart(std::string_view text) {
    std::string out;
    // The bytes are read as unsigned, since a negative char would print as more than two hex
    // digits. A space becomes "%20", and "ã" in UTF-8 becomes "%C3%A3".
    for (unsigned char c : text) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.' || c == '~';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            // Room for '%', two digits and the terminator.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        }
    }
    return out;
}

}  // namespace VelmorLib::Playfab
