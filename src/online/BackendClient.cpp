/*
 * Runs HTTP requests on background threads and hands the answers back on the thread that calls
 * Pump. A request waits in held_ until Pump moves it to the queue for ordinary requests or the one
 * for downloads; a worker takes it, performs the exchange and puts it in done_, and a later Pump
 * runs its callback. The mutex guards the queues, done_ and what each worker is busy with. held_
 * and the outstanding counts are changed without it, so Send, Cancel and Pump belong on one
 * thread.
 */
#include "online/BackendClient.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace VelmorLib::Playfab {

namespace {

std::chrono::milliseconds Millis(float seconds) {
    return std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
}

void ApplyTimeouts(httplib::Client& client, float seconds) {
    // The three limits apply separately, so a whole exchange can take longer than the given
    // seconds.
    client.set_connection_timeout(Millis(seconds));
    client.set_read_timeout(Millis(seconds));
    client.set_write_timeout(Millis(seconds));
}

RequestError NoAnswer(std::string_view why) {
    // Status 0 stands for a failure without any HTTP status; requests refused locally carry it
    // too.
    return RequestError{0, "NoAnswer", "Sem resposta do servidor (" + std::string(why) + ")"};
}

/// The service's error record, or a plain description when the body is something else.
RequestError ErrorFromAnswer(const httplib::Response& response) {
    RequestError error{response.status, "", ""};
    // Parsing without exceptions gives a discarded value for a body that is not JSON, which fails
    // the object test. A 502 with an HTML page thus keeps an empty code and gets "Erro 502 do
    // servidor".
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
        size_t slash = url.find('/', scheme.size());
        if (slash == std::string_view::npos) return std::pair{std::string(url), std::string("/")};
        return std::pair{std::string(url.substr(0, slash)), std::string(url.substr(slash))};
    }
    return std::nullopt;
}

}  // namespace

struct BackendClient::Worker {
    std::unique_ptr<httplib::Client> http;
    std::thread thread;
    // Decides which of the two queues this worker serves, so slow downloads do not hold up
    // ordinary requests.
    bool downloads = false;
    // Guarded by the client's mutex: what Cancel cuts off.
    Job* current = nullptr;
    // The client of the running exchange, either http or a temporary one for another host; null
    // between exchanges.
    httplib::Client* active = nullptr;
};

BackendClient::BackendClient(std::string baseUrl, float timeoutSeconds, int workers)
    : baseUrl_(std::move(baseUrl)), timeoutSeconds_(timeoutSeconds) {
    // Without a base address there are no threads, and Pump answers each request with an error.
    if (baseUrl_.empty()) return;
    int total = std::max(1, workers) + kDownloadWorkers;
    for (int i = 0; i < total; ++i) {
        auto worker = std::make_unique<Worker>();
        worker->http = std::make_unique<httplib::Client>(baseUrl_);
        ApplyTimeouts(*worker->http, timeoutSeconds_);
        worker->http->set_keep_alive(true);
        // With workers = 2, indices 0 and 1 serve ordinary requests and the rest downloads; 0 or
        // less still gives one ordinary worker.
        worker->downloads = i >= std::max(1, workers);
        workers_.push_back(std::move(worker));
    }
    for (auto& worker : workers_) worker->thread = std::thread([this, w = worker.get()] { Work(*w); });
}

BackendClient::~BackendClient() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so a worker about to wait cannot miss both the flag and the wake-up.
        // Requests still queued are dropped without a callback.
        stopping_ = true;
        // Cuts off the exchanges in flight, so a peer that never answers does not hold up the exit.
        for (auto& worker : workers_)
            if (worker->active) worker->active->stop();
    }
    wake_.notify_all();
    for (auto& worker : workers_)
        if (worker->thread.joinable()) worker->thread.join();
}

uint64_t BackendClient::Send(BackendRequest request, Callback onAnswer) {
    auto job = std::make_unique<Job>();
    job->id = ++lastId_;
    job->request = std::move(request);
    // The ticket is copied now, so a later change affects only requests sent after it.
    job->ticket = ticket_;
    job->onAnswer = std::move(onAnswer);
    if (job->request.raw) ++outstandingDownloads_;
    held_.push_back(std::move(job));
    ++outstanding_;
    return lastId_;
}

void BackendClient::Cancel(uint64_t id) {
    auto matches = [id](const std::unique_ptr<Job>& job) { return job->id == id; };
    auto forget = [this](const Job& job) {
        --outstanding_;
        if (job.request.raw) --outstandingDownloads_;
    };
    // A request no worker has taken is removed at once with its counts, and its callback never
    // runs. One that is running or done is only marked: Pump still lowers the counts for it but
    // skips the callback.
    if (auto it = std::find_if(held_.begin(), held_.end(), matches); it != held_.end()) {
        forget(**it);
        held_.erase(it);
        return;
    }
    std::lock_guard lock(mutex_);
    for (auto* waiting : {&queue_, &downloads_}) {
        if (auto it = std::find_if(waiting->begin(), waiting->end(), matches); it != waiting->end()) {
            forget(**it);
            waiting->erase(it);
            return;
        }
    }
    if (auto it = std::find_if(done_.begin(), done_.end(), matches); it != done_.end()) {
        (*it)->cancelled = true;
        return;
    }
    for (auto& worker : workers_) {
        if (!worker->current || worker->current->id != id) continue;
        worker->current->cancelled = true;
        // A write in flight may have been applied already; only a download is cut off.
        if (worker->downloads && worker->active) worker->active->stop();
    }
}

void BackendClient::Pump() {
    std::vector<std::unique_ptr<Job>> answered;
    {
        std::lock_guard lock(mutex_);
        for (auto& job : held_) {
            if (workers_.empty()) {
                job->answer.error = NoAnswer("nenhum servidor configurado");
                done_.push_back(std::move(job));
            } else if (!job->request.raw) {
                queue_.push_back(std::move(job));
            } else if (downloads_.size() < kMaxQueuedDownloads) {
                // The limit counts downloads still waiting, not those a worker has already taken.
                downloads_.push_back(std::move(job));
            } else {
                job->answer.error =
                    RequestError{0, "DownloadQueueFull", "Downloads demais na fila; tente mais tarde"};
                done_.push_back(std::move(job));
            }
        }
        // Requests refused just above are already in done_, so they are answered in this same
        // Pump.
        answered.swap(done_);
    }
    // Cleared before the callbacks run, because a callback may call Send and its new request must
    // stay for the next Pump.
    held_.clear();
    wake_.notify_all();
    // Callbacks run without the lock, so they can call back into the client without a deadlock.
    for (auto& job : answered) {
        --outstanding_;
        if (job->request.raw) --outstandingDownloads_;
        if (job->onAnswer && !job->cancelled) job->onAnswer(std::move(job->answer));
    }
}

bool BackendClient::AwaitingNetwork() {
    std::lock_guard lock(mutex_);
    // True when an ordinary request is queued or with a worker and Pump has nothing to move or
    // deliver. With 3 outstanding, 2 of them downloads, one ordinary request is still awaited.
    return outstanding_ > outstandingDownloads_ && held_.empty() && done_.empty();
}

void BackendClient::Work(Worker& worker) {
    std::deque<std::unique_ptr<Job>>& queue = worker.downloads ? downloads_ : queue_;
    for (;;) {
        std::unique_ptr<Job> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this, &queue] { return stopping_ || !queue.empty(); });
            if (stopping_) return;
            job = std::move(queue.front());
            queue.pop_front();
            // Set under the same lock as the removal from the queue, so Cancel finds the request
            // in one place or the other.
            worker.current = job.get();
        }
        // The exchange runs unlocked, so the other workers and the calling thread are not held up
        // by the network.
        job->answer = Exchange(worker, *job);
        std::lock_guard lock(mutex_);
        worker.current = nullptr;
        done_.push_back(std::move(job));
    }
}

BackendAnswer BackendClient::Exchange(Worker& worker, const Job& job) {
    httplib::Headers headers;
    if (job.request.authorized && !job.ticket.empty())
        headers.emplace("Authorization", "Bearer " + job.ticket);
    for (const auto& [name, value] : job.request.headers) headers.emplace(name, value);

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

    {
        std::lock_guard lock(mutex_);
        // Catches a stop or cancel that came after the request was taken but before active was
        // set, when there was no client to cut off.
        if (stopping_ || job.cancelled) return BackendAnswer{};
        worker.active = http;
    }
    // Clears active on every way out. Being declared after elsewhere, it is destroyed first, so
    // nobody can call stop() on a temporary client that is already gone.
    struct Inactive {
        std::mutex& mutex;
        Worker& worker;
        ~Inactive() {
            std::lock_guard lock(mutex);
            worker.active = nullptr;
        }
    } inactive{mutex_, worker};

    httplib::Result result(nullptr, httplib::Error::Unknown);
    const std::string& method = job.request.method;
    // Text that is not UTF-8 is replaced, never thrown: this runs on a worker thread.
    std::string body = method == "GET"
                           ? std::string()
                           : job.request.body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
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
    if (!result) {
        answer.error = NoAnswer(httplib::to_string(result.error()));
        return answer;
    }
    // Anything outside 200 to 299 is an error, including a redirect such as 302 that arrives here.
    if (result->status < 200 || result->status >= 300) {
        answer.error = ErrorFromAnswer(*result);
        return answer;
    }
    if (job.request.raw || job.request.textAnswer) {
        answer.bytes = std::move(result->body);
        return answer;
    }
    answer.body = nlohmann::json::parse(result->body, nullptr, false);
    // An empty body does not parse either. The discarded value is replaced by null, so the
    // callback gets an ordinary JSON value beside the error.
    if (answer.body.is_discarded()) {
        answer.body = nullptr;
        answer.error = RequestError{result->status, "AnswerInvalid", "Resposta do servidor ilegível"};
    }
    return answer;
}

std::string EncodeUrlPart(std::string_view text) {
    std::string out;
    // Bytes are taken as unsigned, so each gives exactly two hex digits: "é" in UTF-8 becomes
    // "%C3%A9". A '/' becomes "%2F", so this is for a single part and not for a whole path.
    for (unsigned char c : text) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.' || c == '~';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        }
    }
    return out;
}

}  // namespace VelmorLib::Playfab
