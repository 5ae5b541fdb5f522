// korvex-backend-load: drives a backend service with many players over loopback and reports
// requests per second and latency percentiles; `durability` kills the service with SIGKILL in the
// middle of a stream of writes and checks after a restart that every acknowledged write is there;
// `soak` keeps the whole mix of calls going for minutes and watches errors, p99 and memory.
//   korvex-backend-load load [--players N] [--clients C] [--requests R] [--seconds S] [--sync full|normal]
//       [--phases around,top,challenge,currency,statistic,slow] [--redis-port P] [--slow-connections N]
//   korvex-backend-load durability [--clients C] [--seconds S] [--sync full|normal]
//   korvex-backend-load soak [--minutes M] [--period S] [--clients C] [--allowed-growth MIB]
// It starts its own service (korvex-backend next to this program) on a fresh database in a
// temporary folder, seeds the players through the operator endpoint, and removes the folder.
#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "backend/core/Secrets.h"
#include "backend/core/Text.h"
#include "backend/rules/ChallengeRun.h"
#include "backend/rules/Recording.h"
#include "tools/CommandLine.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;
using korvex::backend::RecordingSample;

// The plain name goes into JSON bodies, while the path below holds the same name with its spaces
// escaped as %20 for URLs. The two have to change together, or statistics would be sent to one
// board and read back from another.
constexpr char kChallenge[] = "Korvex Daily Challenge";
constexpr char kChallengePath[] = "/v1/leaderboards/Korvex%20Daily%20Challenge";
// A statistic without checks; the content given with --content must have it.
constexpr char kPlainStatistic[] = "Races Won";
// Seed cuts the player range into requests of this size: 1,000,000 players make 200 requests, and
// 12,000 make two full ones and a last one of 2,000.
constexpr size_t kSeedBatch = 5000;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// A korvex-backend process of our own on a fresh port.
class Service {
public:
    // Starts the process and returns once it has printed its address, or gives up. Nothing is
    // thrown when the start fails: port() then stays 0, and callers have to test that before they
    // use the service.
    Service(const fs::path& exe, const fs::path& db, const std::string& adminKey, const std::string& sync,
            int threads, const std::string& content, const std::string& feedbackToken = "") {
        // Port 0 lets the system choose a free port, which is why the real one has to be read back
        // from the process's output further down.
        std::vector<std::string> args = {
            exe.string(), "--db", db.string(),   "--port", "0", "--threads", std::to_string(threads),
            "--sync",     sync,   "--log-level", "warning"};
        if (!content.empty()) args.insert(args.end(), {"--content", content});
        // argv holds bare pointers into the strings of args, so it is filled after the last
        // insertion into args; growing args later could move the strings and leave the pointers
        // dangling. The array must end in a null pointer for execve.
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        // Both values travel in the environment. These two strings have to stay alive until the
        // fork, because envp keeps pointers into them and not copies.
        std::string key = "KORVEX_ADMIN_KEY=" + adminKey;
        std::string feedback = "KORVEX_FEEDBACK_TOKEN=" + feedbackToken;
        std::vector<char*> envp;
        for (char** variable = environ; *variable; ++variable) {
            std::string_view text(*variable);
            // Inherited settings of the same names are dropped, so the child sees one entry for
            // each name: the value of this run, not one left in the shell.
            if (!text.starts_with("KORVEX_ADMIN_KEY=") && !text.starts_with("KORVEX_FEEDBACK_TOKEN="))
                envp.push_back(*variable);
        }
        envp.push_back(key.data());
        envp.push_back(feedback.data());
        envp.push_back(nullptr);
        int out[2];
        // Close-on-exec keeps both pipe ends out of the new program. The copy that dup2 makes on
        // standard output does not carry that flag, so it is the one end that survives execve.
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        // Between fork and exec the child makes plain system calls and nothing that allocates,
        // which is why argv and envp were built beforehand. If execve returns at all it has
        // failed, and _exit leaves without running the parent's exit handlers or flushing its
        // buffers a second time.
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // A pidfd becomes readable when the process ends, so one poll can wait for output and for
        // an early death together. Stop uses it again to wait for the end with a time limit, which
        // waitpid alone does not offer.
        pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
        std::string text;
        const std::string marker = "listening on http://";
        // Opening a million-player database takes a few seconds: allow a minute.
        while (port_ == 0) {
            // poll skips negative descriptors, so if pidfd_open failed the loop still works on the
            // pipe alone. A child that dies also closes the last write end of the pipe, since the
            // parent closed its own copy above, and read then returns 0.
            pollfd fds[2] = {{out[0], POLLIN, 0}, {pidfd_, POLLIN, 0}};
            // A timeout, a poll error or the end of the process all leave the loop with port_
            // still 0.
            if (::poll(fds, 2, 60000) <= 0 || (fds[1].revents & POLLIN)) break;
            char buffer[256];
            ssize_t got = ::read(out[0], buffer, sizeof buffer);
            if (got <= 0) break;
            text.append(buffer, static_cast<size_t>(got));
            size_t at = text.find(marker);
            // The search starts behind the marker because the marker has a colon of its own in
            // "http:"; the next one separates host and port.
            size_t colon = at == std::string::npos ? at : text.find(':', at + marker.size());
            if (colon != std::string::npos && text.find('\n', colon) != std::string::npos)
                port_ = std::stoi(text.substr(colon + 1));
        }
        ::close(out[0]);
    }
    ~Service() {
        // A service that was stopped explicitly has ended_ set and is not signalled again, which
        // matters because its process id may belong to another process once it has been reaped.
        if (running()) Stop(SIGTERM);
        if (pidfd_ >= 0) ::close(pidfd_);
    }
    int port() const { return port_; }
    // This tells whether Stop has yet to be called, not whether the process is alive: one that
    // died by itself still counts as running until Stop reaps it. The test for a positive id keeps
    // a failed fork, with id -1, away from kill, where -1 addresses every process the user may
    // signal.
    bool running() const { return pid_ > 0 && !ended_; }
    /// The process's resident memory in KiB, 0 when it cannot be read.
    int64_t ResidentKiB() const {
        // Linux reports the figure in /proc/<pid>/status on a line such as "VmRSS:    20480 kB".
        // The lines are scanned until that one matches; if none does, the result stays 0 and
        // callers have to read 0 as unknown.
        std::FILE* status = std::fopen(("/proc/" + std::to_string(pid_) + "/status").c_str(), "r");
        if (!status) return 0;
        char line[256];
        long long kib = 0;
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmRSS: %lld kB", &kib) == 1) break;
        std::fclose(status);
        return kib;
    }
    // Sends the signal and returns after the process has been reaped, so on return its database
    // files are no longer in use and the same path can be given to another Service. It needs a
    // started process; callers check port() or running() first.
    void Stop(int signal) {
        ::kill(pid_, signal);
        pollfd ready{pidfd_, POLLIN, 0};
        ::poll(&ready, 1, 60000);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ended_ = true;
    }

private:
    pid_t pid_ = -1;
    int pidfd_ = -1;
    int port_ = 0;
    bool ended_ = false;
};

// One keep-alive HTTP connection with the login state of one player. Nothing in it is locked, so
// each thread of the tool makes its own.
struct Client {
    explicit Client(int port) : http("127.0.0.1", port) {
        http.set_keep_alive(true);
        // Requests here are small and each waits for its answer. Without this option the kernel
        // may hold back a small segment to join it with more data, and that delay would show up in
        // the latencies.
        http.set_tcp_nodelay(true);
        http.set_connection_timeout(5);
        // A service that stops answering costs a client thirty seconds at most per read, after
        // which the request counts as failed with status 0 and the thread can go on or end.
        http.set_read_timeout(30);
        http.set_write_timeout(30);
    }
    // Status 0 when nothing came back.
    int Get(const std::string& path, json* body = nullptr) {
        auto result = http.Get(path.c_str(), headers);
        if (!result) return 0;
        // Parsing runs without exceptions: a body that is not JSON becomes a discarded value. When
        // nothing came back, the caller's object is left as it was.
        if (body) *body = json::parse(result->body, nullptr, false);
        return result->status;
    }
    // "PUT" is sent as PUT and whatever else is given goes out as POST. The extra headers belong
    // to this one request, such as the operator key, and are joined to the ticket header in a copy
    // so that later requests do not carry them.
    int Send(const char* method, const std::string& path, const std::string& payload, json* body = nullptr,
             const httplib::Headers& extra = {}) {
        httplib::Headers all = headers;
        all.insert(extra.begin(), extra.end());
        auto result = std::string(method) == "PUT"
                          ? http.Put(path.c_str(), all, payload, "application/json")
                          : http.Post(path.c_str(), all, payload, "application/json");
        if (!result) return 0;
        if (body) *body = json::parse(result->body, nullptr, false);
        return result->status;
    }
    // On success the new ticket replaces the stored headers, so later Get and Send calls act as
    // this player. On failure the previous identity stays in place. The ids and the ticket are
    // kept because Durability needs them again after the restart.
    bool Login(const std::string& customId) {
        json answer;
        if (Send("POST", "/v1/login", json{{"customId", customId}}.dump(), &answer) != 200) return false;
        playerId = answer["playerId"];
        ticket = answer["ticket"];
        headers = {{"Authorization", "Bearer " + ticket}};
        return true;
    }
    httplib::Client http;
    httplib::Headers headers;
    std::string playerId;
    std::string ticket;
};

// One kind of request of a phase.
struct Series {
    std::string name;
    // Seconds of the requests that succeeded; a failed one adds to errors instead and has no
    // latency here.
    std::vector<double> latencies;
    size_t errors = 0;
};

struct PhaseReport {
    int clients = 0;
    // Wall time of the phase from the common start until the last thread has ended, which can be a
    // little longer than the limit asked for.
    double seconds = 0;
    std::vector<Series> series;
};

// Nearest-rank lookup in a list that must be sorted in ascending order, with p from 0 to 1. For
// 100 values and p = 0.99 the position is 0.99 * 99 + 0.5 = 98.51, cut to index 98, the second
// largest. An empty list gives 0.
double Percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    size_t index = static_cast<size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(index, sorted.size() - 1)];
}

void Print(const PhaseReport& report) {
    for (const Series& series : report.series) {
        // The latencies are sorted in a copy, so the report stays as it was and can be used again,
        // as the slow phase does for its p99 comparison.
        std::vector<double> sorted = series.latencies;
        std::sort(sorted.begin(), sorted.end());
        // Requests and the rate count successes alone, as failures leave no latency; they stand in
        // the last column. Times are stored in seconds and shown in milliseconds.
        std::printf("%-34s %7d %9zu %10.0f %8.2f %8.2f %8.2f %8.2f %7zu\n", series.name.c_str(),
                    report.clients, sorted.size(), static_cast<double>(sorted.size()) / report.seconds,
                    Percentile(sorted, 0.50) * 1e3, Percentile(sorted, 0.99) * 1e3,
                    Percentile(sorted, 0.999) * 1e3, sorted.empty() ? 0.0 : sorted.back() * 1e3,
                    series.errors);
    }
    std::fflush(stdout);
}

// One connection to a Redis server speaking its protocol, one command at a time as the HTTP
// clients send theirs: the anchor the durable writes are measured against.
class RedisClient {
public:
    // Connects at once. A failed socket or connect leaves fd_ at -1, and Command then answers with
    // an empty string, so a failed connection is noticed at the first command.
    explicit RedisClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(static_cast<uint16_t>(port));
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The HTTP clients set the same option, so neither side of the comparison waits for small
        // segments to be joined.
        int yes = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RedisClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    // The object owns its descriptor; a copy would close it a second time.
    RedisClient(const RedisClient&) = delete;
    RedisClient& operator=(const RedisClient&) = delete;

    /// The reply's first line, "-..." for an error, empty when the connection failed.
    std::string Command(const std::vector<std::string>& words) {
        // A command is an array of length-prefixed strings: PING becomes "*1\r\n$4\r\nPING\r\n".
        // The lengths are in bytes, so words may contain spaces, as the name of the sorted set
        // does.
        std::string out = "*" + std::to_string(words.size()) + "\r\n";
        for (const std::string& word : words)
            out += "$" + std::to_string(word.size()) + "\r\n" + word + "\r\n";
        for (size_t at = 0; at < out.size();) {
            // send may take part of the buffer, hence the loop. MSG_NOSIGNAL turns a closed
            // connection into an error return instead of SIGPIPE.
            ssize_t sent = fd_ < 0 ? -1 : ::send(fd_, out.data() + at, out.size() - at, MSG_NOSIGNAL);
            if (sent <= 0) return {};
            at += static_cast<size_t>(sent);
        }
        // Integer, status and error replies are one line; a bulk string has its bytes after it.
        for (;;) {
            size_t end = in_.find("\r\n");
            if (end != std::string::npos) {
                std::string line = in_.substr(0, end);
                // Length of the whole reply. For "$5\r\nhello\r\n" the first line ends at 2,
                // giving 4, and the five bytes with their own line end add 7, which makes 11.
                // "$-1" stands for a missing value and has no bytes after it.
                size_t length = end + 2;
                if (line[0] == '$' && line != "$-1") length += std::stoul(line.substr(1)) + 2;
                if (in_.size() >= length) {
                    // The whole reply is removed though just its first line is returned. Leftover
                    // bytes of a bulk string would otherwise be taken for the answer to the next
                    // command.
                    in_.erase(0, length);
                    return line;
                }
            }
            char buffer[4096];
            ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got <= 0) return {};
            in_.append(buffer, static_cast<size_t>(got));
        }
    }

private:
    int fd_;
    // Bytes received but not yet used; a reply that arrives in pieces is collected here across
    // several recv calls.
    std::string in_;
};

// Connections that trickle a header byte now and then and never finish their request, from
// loopback addresses other than the clients' own, reopened as the service cuts them off.
class SlowSenders {
public:
    SlowSenders(int port, int count) : port_(port), fds_(static_cast<size_t>(count), -1) {
        // The connections are opened here, before the thread starts, so they are in place by the
        // time the constructor returns and a phase run afterwards meets them from its first
        // request.
        for (size_t i = 0; i < fds_.size(); ++i) fds_[i] = Open(i);
        thread_ = std::thread([this] {
            while (!stop_) {
                for (size_t i = 0; i < fds_.size() && !stop_; ++i) {
                    char byte;
                    // The peek does not block and takes nothing out of the stream. A result of 0
                    // means the service closed the connection, a positive one that it has already
                    // answered; both count as cut off. Nothing to read gives -1, and then one more
                    // header byte is tried, whose failure also marks the connection as gone.
                    bool gone = fds_[i] < 0 || ::recv(fds_[i], &byte, 1, MSG_PEEK | MSG_DONTWAIT) >= 0 ||
                                ::send(fds_[i], "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1;
                    if (!gone) continue;
                    if (fds_[i] >= 0) ::close(fds_[i]);
                    // Open may fail and store -1. Such a slot counts as gone in the next pass and
                    // is tried again, half a second or so later.
                    fds_[i] = Open(i);
                    ++reopened_;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
        });
    }
    ~SlowSenders() {
        // The thread has to be joined before the descriptors are closed, as it reads and replaces
        // them. It may be in its pause, so this can take up to half a second.
        stop_ = true;
        thread_.join();
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }
    size_t open() const {
        return static_cast<size_t>(std::count_if(fds_.begin(), fds_.end(), [](int fd) { return fd >= 0; }));
    }
    size_t reopened() const { return reopened_; }

private:
    // 200 from each address, within the service's cap per address.
    int Open(size_t index) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        source.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1 + static_cast<uint32_t>(index / 200));
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(static_cast<uint16_t>(port_));
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The text stops inside a header value, without the blank line that ends a request. Each
        // later "a" lengthens that value, so the request stays valid so far but incomplete.
        static constexpr char kStart[] = "GET /v1/health HTTP/1.1\r\nHost: slow\r\nX-Slow: ";
        // The source port is left at 0 for the system to choose. The last byte of the array is its
        // terminating zero, which is not sent.
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
            ::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0 ||
            ::send(fd, kStart, sizeof kStart - 1, MSG_NOSIGNAL) <= 0) {
            if (fd >= 0) ::close(fd);
            return -1;
        }
        return fd;
    }

    int port_;
    std::vector<int> fds_;
    std::atomic<bool> stop_{false};
    std::atomic<size_t> reopened_{0};
    std::thread thread_;
};

// Runs `clients` threads until `maxRequests` rounds or `maxSeconds` passed; a round is one call
// of `round`, which times its requests into the series by index.
template <typename Connection>
using Round = std::function<void(Connection& client, int index, std::mt19937_64& random,
                                 const std::function<void(size_t series, bool ok, double seconds)>& record)>;
// The connection type is taken from the default or from an explicit argument, not from the
// callbacks: type_identity_t keeps those out of deduction, so plain lambdas can be passed. Each
// thread makes its own connection from the port, runs setup once, waits for the common start and
// then repeats the round.
template <typename Connection = Client>
PhaseReport RunPhase(int port, int clients, size_t maxRequests, double maxSeconds,
                     std::vector<std::string> names,
                     const std::type_identity_t<std::function<bool(Connection&, int)>>& setup,
                     const std::type_identity_t<Round<Connection>>& round) {
    PhaseReport report;
    report.clients = clients;
    // One list of series per thread, sized before the threads start. A thread touches its own
    // element alone, so recording a latency needs no lock; the lists are joined after the threads
    // have ended.
    std::vector<std::vector<Series>> perThread(static_cast<size_t>(clients));
    std::atomic<size_t> issued{0};
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    Clock::time_point start, deadline;
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            Connection client(port);
            std::vector<Series>& mine = perThread[static_cast<size_t>(c)];
            // The series are created before setup is judged, so a client that cannot take part
            // still has an entry for each name and the merge below can index it.
            for (const std::string& name : names) mine.push_back(Series{name, {}, 0});
            bool usable = setup(client, c);
            // Fixed seeds make the choices of a client repeatable from run to run: client 0 starts
            // from 17, client 1 from 7936.
            std::mt19937_64 random(static_cast<uint64_t>(c) * 7919 + 17);
            // A client whose setup failed reports ready as well; otherwise the main thread would
            // wait for it without end. It leaves after the start signal and makes no requests.
            ready.fetch_add(1);
            while (!go.load()) std::this_thread::yield();
            if (!usable) return;
            auto record = [&](size_t series, bool ok, double seconds) {
                if (ok)
                    mine[series].latencies.push_back(seconds);
                else
                    ++mine[series].errors;
            };
            // The counter is shared by the clients and counts rounds, not requests: a challenge
            // round makes two requests and still takes one number. The deadline is looked at
            // between rounds, so a round already begun is finished and counted.
            while (issued.fetch_add(1) < maxRequests && Clock::now() < deadline)
                round(client, c, random, record);
        });
    }
    while (ready.load() < clients) std::this_thread::yield();
    // Start and deadline are plain variables. They are written before go is stored and read by the
    // threads after they have seen it, and that order makes the unlocked access correct.
    // Connecting and logging in lie before the start and do not count.
    start = Clock::now();
    deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(maxSeconds));
    go.store(true);
    for (std::thread& thread : threads) thread.join();
    report.seconds = Seconds(Clock::now() - start);
    for (size_t s = 0; s < names.size(); ++s) {
        Series merged{names[s], {}, 0};
        for (auto& series : perThread) {
            // Joining the threads first is what lets these lists be read without a lock.
            merged.latencies.insert(merged.latencies.end(), series[s].latencies.begin(),
                                    series[s].latencies.end());
            merged.errors += series[s].errors;
        }
        report.series.push_back(std::move(merged));
    }
    return report;
}

// Challenge recordings for a run of claimed times on one level: one recording serves every
// claim within a few hundredths of its finish, so a new one is made every 50 ms of claims.
class ChallengeRuns {
public:
    // The level is borrowed and has to outlive this object; the callers keep the content that owns
    // it. A null level is allowed and makes For return an empty recording.
    ChallengeRuns(const korvex::backend::LevelOutline* level, double interval)
        : level_(level), interval_(interval) {}

    // Returns a reference to the cached text, valid until a call that moves to another step. The
    // cache has no lock, so each client uses an object of its own.
    const std::string& For(double seconds) {
        // Rounding up picks a finish at or just above the claim: 119.999 / 0.05 is 2399.98, which
        // becomes step 2400, a run of 120.0 s. With claims falling by 0.001 s a round, about fifty
        // rounds share one recording.
        int64_t step = std::llround(std::ceil(seconds / 0.05));
        if (step != step_ && level_)
            recording_ = korvex::backend::EncodeRecording(
                korvex::backend::CourseRun(*level_, step * 0.05, korvex::backend::ChallengeRules{interval_}));
        step_ = step;
        return recording_;
    }

private:
    const korvex::backend::LevelOutline* level_;
    double interval_;
    // No claim of zero seconds or more gives step -1, so the first call makes a recording.
    int64_t step_ = -1;
    std::string recording_;
};

// Today's challenge level, made one that ships with a course when the rotation has put one
// without a scene on today (its runs would all be refused).
const korvex::backend::LevelOutline* ShippedChallenge(int port, const std::string& adminKey,
                                                      const korvex::backend::Content& content) {
    Client client(port);
    json title;
    if (!client.Login("challenge-level") || client.Get("/v1/title-data?keys=minigame", &title) != 200)
        return nullptr;
    // The title data holds the level as JSON text inside a JSON string, so it is parsed a second
    // time. A missing key is read as "{}" and a text that is no object gives an empty name, for
    // which FindLevel decides.
    json minigame = json::parse(title["data"].value("minigame", "{}"), nullptr, false);
    std::string today = minigame.is_object() ? minigame.value("name", "") : "";
    if (const auto* level = content.FindLevel(today)) return level;
    if (content.levels.empty()) return nullptr;
    // The binding is a reference into the content's own map, so the address returned below stays
    // good after this function ends.
    const auto& [id, level] = *content.levels.begin();
    // The inner dump builds the same text-inside-JSON form that was parsed above. Writing title
    // data takes the operator key, which goes along in this one request.
    client.Send("PUT", "/v1/admin/title-data",
                json{{"data", {{"minigame", json{{"name", id}}.dump()}}}}.dump(), nullptr,
                {{"X-Admin-Key", adminKey}});
    return &level;
}

// One request, timed; the status is 0 when nothing came back.
int Timed(Client& client, const char* method, const std::string& path, const std::string& payload,
          double& seconds) {
    // The payload was turned into text by the caller before this point, and the answer is not
    // parsed, so the measured time is the exchange itself. A failed request gets a time too, but
    // RunPhase's record drops it.
    auto t0 = Clock::now();
    int status = std::string(method) == "GET" ? client.Get(path) : client.Send(method, path, payload);
    seconds = Seconds(Clock::now() - t0);
    return status;
}

// Four threads share the work by taking batch numbers from one counter. Returns false as soon as
// one request was refused; players already added by other requests stay in the database.
bool Seed(int port, const std::string& adminKey, size_t players) {
    auto t0 = Clock::now();
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            Client client(port);
            std::mt19937_64 random(static_cast<uint64_t>(t) + 1);
            std::uniform_real_distribution<double> time(20.0, 120.0);
            // Batch b covers the players from b * 5000 up to but not including (b + 1) * 5000, cut
            // off at the total. With 12,000 players, batch 2 holds 10,000 to 11,999 and batch 3
            // begins at 15,000, which ends the loop. Zero players make no request at all.
            for (size_t batch = next.fetch_add(1); batch * kSeedBatch < players && !failed;
                 batch = next.fetch_add(1)) {
                // The statistics form an object keyed by the statistic's name here, unlike the
                // player calls in the phases, which send a list of name and value pairs.
                json list = json::array();
                for (size_t i = batch * kSeedBatch; i < std::min(players, (batch + 1) * kSeedBatch); ++i)
                    list.push_back(
                        {{"customId", "load-" + std::to_string(i)},
                         {"displayName", "Runner " + std::to_string(i)},
                         {"statistics", {{kChallenge, korvex::backend::SecondsToStat(time(random))}}}});
                json answer;
                if (client.Send("POST", "/v1/admin/players", json{{"players", list}}.dump(), &answer,
                                {{"X-Admin-Key", adminKey}}) != 200) {
                    std::fprintf(stderr, "seeding failed: %s\n", answer.dump().c_str());
                    // The other threads see the flag before they take up their next batch; a
                    // request already under way is finished.
                    failed = true;
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    double seconds = Seconds(Clock::now() - t0);
    std::printf(
        "seeded %zu players on one daily board through POST /v1/admin/players (%zu per request) in %.1f s "
        "(%.0f players/s)\n",
        players, kSeedBatch, seconds, static_cast<double>(players) / seconds);
    return !failed;
}

fs::path ServiceExe() {
    // The link /proc/self/exe gives the real path of this program whatever the working directory
    // is, so the service is found beside it without a search path.
    return fs::read_symlink("/proc/self/exe").parent_path() / "korvex-backend";
}

fs::path TempFolder() {
    // mkdtemp overwrites the six X in this string with the name it chose and creates the folder,
    // so the string is the result afterwards. An empty path reports failure.
    std::string pattern = (fs::temp_directory_path() / "korvex-load-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

// Shared by the subcommands, which read the parts they need; the values here are also the defaults
// shown in the help.
struct Options {
    size_t players = 1'000'000;
    int clients = 64;
    size_t requests = 200'000;
    // Length of a phase in load, and the time from the start of the writers to the kill in
    // durability. Soak has its own minutes and period instead.
    double seconds = 20;
    std::string sync = "full";
    double sampleInterval = 0.05;
    std::string content;
    bool keep = false;
    // The statistic and slow phases are left out unless asked for by name.
    std::vector<std::string> phases = {"around", "top", "challenge", "currency"};
    /// A Redis server to run the statistic phase against as well, with the same clients.
    int redisPort = 0;
    int slowConnections = 1000;
};

bool Wanted(const Options& options, const std::string& phase) {
    return std::find(options.phases.begin(), options.phases.end(), phase) != options.phases.end();
}

// The content the service reads, for the outlines of its challenge levels.
std::optional<korvex::backend::Content> ServiceContent(const Options& options) {
    auto content = korvex::backend::LoadContent(options.content.empty() ? fs::path(KORVEX_BACKEND_CONTENT_DIR)
                                                                        : fs::path(options.content));
    if (!content) {
        std::fprintf(stderr, "%s\n", content.error().message.c_str());
        return std::nullopt;
    }
    // The result is moved out, as the levels can be large. Callers hold on to it for the whole
    // run, because the level pointers handed around point into it.
    return std::move(content.value());
}

// Returns 0 when the run went through and the restarted service came up, 2 when the content, a
// service or the seeding failed. Failed requests show in the printed tables and do not change the
// result.
int Load(const Options& options) {
    auto loaded = ServiceContent(options);
    if (!loaded) return 2;
    const korvex::backend::Content& content = *loaded;
    fs::path folder = TempFolder();
    std::string adminKey = korvex::backend::FormatHex64(korvex::backend::RandomU64()) + "-load";
    // The services live in the block that follows, so their processes have ended by the time the
    // folder under their database is removed.
    int result = 0;
    {
        Service service(ServiceExe(), folder / "load.db", adminKey, options.sync, options.clients + 32,
                        options.content);
        if (service.port() == 0) {
            std::fprintf(stderr, "the service did not start\n");
            return 2;
        }
        std::printf(
            "korvex-backend-load: service on 127.0.0.1:%d, sync=%s, %d clients, up to %zu requests or "
            "%.0f s per phase\n",
            service.port(), options.sync.c_str(), options.clients, options.requests, options.seconds);
        if (!Seed(service.port(), adminKey, options.players)) return 2;

        // Player ids to ask around, from random places on the board.
        std::vector<std::string> ids;
        {
            // Forty slices of up to 100 entries give at most 4,000 ids, so the around phase asks
            // about many parts of the board instead of one cached spot. Slices that begin near the
            // end of the board are shorter.
            Client client(service.port());
            client.Login("load-collector");
            std::mt19937_64 random(5);
            for (int i = 0; i < 40; ++i) {
                json slice;
                // The lower bound of 1 avoids a remainder by zero when no players were seeded.
                size_t start = random() % std::max<size_t>(1, options.players);
                client.Get(std::string(kChallengePath) + "?count=100&start=" + std::to_string(start), &slice);
                for (const json& entry : slice["entries"]) ids.push_back(entry["playerId"]);
            }
        }
        // With no id collected, the phase asks around "me", so the random pick below still has an
        // element to choose from.
        if (ids.empty()) ids.push_back("me");

        std::printf("%-34s %7s %9s %10s %8s %8s %8s %8s %7s\n", "request", "clients", "requests", "req/s",
                    "p50 ms", "p99 ms", "p99.9 ms", "max ms", "errors");
        // The phases log in with the same custom ids, so client 3 is the same player in each of
        // them. The prefix keeps these players apart from the seeded "load-<number>" ones.
        auto login = [](Client& client, int c) { return client.Login("load-client-" + std::to_string(c)); };
        if (Wanted(options, "around"))
            Print(RunPhase(service.port(), options.clients, options.requests, options.seconds,
                           {"around a player, 100 entries"}, login,
                           [&](Client& client, int, std::mt19937_64& random, const auto& record) {
                               double seconds;
                               int status = Timed(client, "GET",
                                                  std::string(kChallengePath) + "/around/" +
                                                      ids[random() % ids.size()] + "?count=100",
                                                  "", seconds);
                               record(0, status == 200, seconds);
                           }));
        // The slow phase runs this very measurement twice under different names, so its two p99
        // values differ by the slow connections and not by the kind of request.
        auto top = [&](const char* name) {
            return RunPhase(service.port(), options.clients, options.requests, options.seconds, {name}, login,
                            [&](Client& client, int, std::mt19937_64&, const auto& record) {
                                double seconds;
                                int status = Timed(client, "GET", std::string(kChallengePath) + "?count=100",
                                                   "", seconds);
                                record(0, status == 200, seconds);
                            });
        };
        if (Wanted(options, "top")) Print(top("top 100"));
        // The same reads alone, then with slow senders holding connections open throughout.
        if (Wanted(options, "slow")) {
            PhaseReport alone = top("top 100, alone");
            Print(alone);
            // Declared inside this block so that its destructor closes the connections before the
            // write phases begin.
            SlowSenders slow(service.port(), options.slowConnections);
            size_t openAtStart = slow.open();
            PhaseReport beside = top("top 100, beside slow senders");
            Print(beside);
            auto p99 = [](const PhaseReport& report) {
                std::vector<double> sorted = report.series[0].latencies;
                std::sort(sorted.begin(), sorted.end());
                return Percentile(sorted, 0.99);
            };
            std::printf(
                "%zu slow connections open at the start, %zu at the end, %zu reopened after the service cut "
                "them off; p99 %.2f ms beside them, %.2f ms alone (ratio %.2f)\n",
                openAtStart, slow.open(), slow.reopened(), p99(beside) * 1e3, p99(alone) * 1e3,
                p99(beside) / p99(alone));
        }

        // Each round is what the game does after an improved challenge run: the run's public data,
        // then the checked statistic update. Every round's time is a little faster.
        struct Runner {
            int32_t version = 0;
            std::string level;
            int round = 0;
        };
        std::vector<Runner> runners(static_cast<size_t>(options.clients));
        // This comes before the phase's setup, which reads the level id from the title data; both
        // then refer to the same level, and the recordings fit the id that is sent with them.
        const korvex::backend::LevelOutline* level = ShippedChallenge(service.port(), adminKey, content);
        // One cache per client, since For changes its object and returns a reference into it.
        std::vector<ChallengeRuns> recordings(runners.size(), ChallengeRuns(level, options.sampleInterval));
        std::printf("(challenge recordings: %zu bytes of Base64, a sample every %.2f s)\n",
                    recordings[0].For(120).size(), options.sampleInterval);
        // Runs on the client's own thread before the common start. The board version and level id
        // fetched here are sent back with each run, so that the run names the board and level it
        // belongs to.
        auto setup = [&](Client& client, int c) {
            if (!login(client, c)) return false;
            json board, title;
            client.Get(std::string(kChallengePath) + "?count=1", &board);
            client.Get("/v1/title-data?keys=minigame", &title);
            runners[static_cast<size_t>(c)].version = board.value("version", 0);
            runners[static_cast<size_t>(c)].level =
                json::parse(title["data"].value("minigame", "{}"), nullptr, false).value("name", "");
            return true;
        };
        if (Wanted(options, "challenge"))
            Print(RunPhase(
                service.port(), options.clients, options.requests, options.seconds,
                {"challenge data write (durable)", "statistic update (checked, durable)"}, setup,
                [&](Client& client, int c, std::mt19937_64&, const auto& record) {
                    Runner& runner = runners[static_cast<size_t>(c)];
                    // The first claim is 120.000 s, the second 119.999 s. The counter stays with
                    // the runner and rises even when a request fails, so a time is not claimed
                    // twice.
                    double claimed = 120.0 - runner.round++ * 0.001;
                    int32_t value = korvex::backend::SecondsToStat(claimed);
                    // Building the data, with a new recording now and then, takes part of the
                    // phase's time and so lowers the request rate a little, but it lies outside
                    // both latencies.
                    json data = {{"challenge_time", std::to_string(value)},
                                 {"challenge_version", std::to_string(runner.version)},
                                 {"challenge_level_id", runner.level},
                                 {"challenge_recording", recordings[static_cast<size_t>(c)].For(claimed)}};
                    double seconds;
                    int status = Timed(client, "POST", "/v1/me/data",
                                       json{{"data", data}, {"permission", "public"}}.dump(), seconds);
                    record(0, status == 200, seconds);
                    status = Timed(client, "POST", "/v1/me/statistics",
                                   json{{"statistics", {{{"name", kChallenge}, {"value", value}}}}}.dump(),
                                   seconds);
                    record(1, status == 200, seconds);
                }));
        if (Wanted(options, "currency"))
            Print(RunPhase(service.port(), options.clients, options.requests, options.seconds,
                           {"currency add (de-duplicated, durable)"}, login,
                           [&](Client& client, int c, std::mt19937_64&, const auto& record) {
                               // Static, so the clients share one counter and a request id such as
                               // "load-3-17" comes up once in the process. A repeated id would be
                               // taken for a retry of an earlier addition and would not measure a
                               // new write.
                               static std::atomic<uint64_t> serial{0};
                               double seconds;
                               int status = Timed(client, "POST", "/v1/me/currency/add",
                                                  json{{"currency", "CT"},
                                                       {"amount", 1},
                                                       {"requestId", "load-" + std::to_string(c) + "-" +
                                                                         std::to_string(serial++)}}
                                                      .dump(),
                                                  seconds);
                               record(0, status == 200, seconds);
                           }));
        // Plain durable statistic updates: no recording to check, a better value every time so
        // that every update is a write. Redis gets the same updates as ZADD GT on one sorted set.
        if (Wanted(options, "statistic")) {
            // With Redis to compare, the two take turns in short rounds, so that both meet the
            // same moods of a disk other programs share.
            int rounds = options.redisPort != 0 ? 4 : 1;
            // The time is divided, the request cap is not: 20 s with Redis become four rounds of 5
            // s, each with the full number of requests allowed.
            double roundSeconds = options.seconds / rounds;
            // These live outside the rounds because the players and the sorted set keep their
            // values between them. Starting from 1 again in the second round would send values
            // already beaten, and those would not be writes.
            std::vector<int32_t> best(static_cast<size_t>(options.clients), 0);
            std::vector<int32_t> redisBest(static_cast<size_t>(options.clients), 0);
            size_t ourCount = 0, theirCount = 0;
            // Counts and times are summed and divided at the end, so a slow round weighs by its
            // length.
            double ourSeconds = 0, theirSeconds = 0;
            for (int r = 0; r < rounds; ++r) {
                PhaseReport ours = RunPhase(
                    service.port(), options.clients, options.requests, roundSeconds,
                    {"statistic update (plain, durable)"}, login,
                    [&](Client& client, int c, std::mt19937_64&, const auto& record) {
                        int32_t value = ++best[static_cast<size_t>(c)];
                        double seconds;
                        int status = Timed(
                            client, "POST", "/v1/me/statistics",
                            json{{"statistics", {{{"name", kPlainStatistic}, {"value", value}}}}}.dump(),
                            seconds);
                        record(0, status == 200, seconds);
                    });
                Print(ours);
                ourCount += ours.series[0].latencies.size();
                ourSeconds += ours.seconds;
                if (options.redisPort == 0) break;
                PhaseReport theirs = RunPhase<RedisClient>(
                    options.redisPort, options.clients, options.requests, roundSeconds,
                    {"redis ZADD GT (appendfsync always)"},
                    [](RedisClient& client, int) { return client.Command({"PING"}) == "+PONG"; },
                    [&](RedisClient& client, int c, std::mt19937_64&, const auto& record) {
                        int32_t value = ++redisBest[static_cast<size_t>(c)];
                        auto start = Clock::now();
                        std::string reply =
                            client.Command({"ZADD", kPlainStatistic, "GT", std::to_string(value),
                                            "load-client-" + std::to_string(c)});
                        // ZADD answers with an integer, ":1" for a new member and ":0" for a
                        // changed one; both are successes. An error begins with "-" and a lost
                        // connection gives an empty text.
                        record(0, !reply.empty() && reply[0] == ':', Seconds(Clock::now() - start));
                    });
                Print(theirs);
                theirCount += theirs.series[0].latencies.size();
                theirSeconds += theirs.seconds;
            }
            if (options.redisPort != 0) {
                double ourRate = static_cast<double>(ourCount) / ourSeconds;
                double theirRate = static_cast<double>(theirCount) / theirSeconds;
                std::printf(
                    "durable statistic updates, %d clients, %d rounds each: service %.0f/s, redis %.0f/s, "
                    "ratio %.2f\n",
                    options.clients, rounds, ourRate, theirRate, ourRate / theirRate);
            }
        }
        // Stop returns after the process is gone, so this time includes whatever the service does
        // to shut down. The constructor below returns when the listening line appears, so the
        // second time is how long clients would have to wait.
        auto t0 = Clock::now();
        service.Stop(SIGTERM);
        double stop = Seconds(Clock::now() - t0);
        auto t1 = Clock::now();
        Service restarted(ServiceExe(), folder / "load.db", adminKey, options.sync, 8, options.content);
        std::printf("clean stop %.1f s; restart with %zu players (boards rebuilt from SQLite) %.1f s\n", stop,
                    options.players, Seconds(Clock::now() - t1));
        result = restarted.port() != 0 ? 0 : 2;
    }
    std::error_code ignored;
    if (!options.keep) fs::remove_all(folder, ignored);
    return result;
}

// Writers stream de-duplicated currency additions, data writes and checked statistic updates;
// the service is killed with SIGKILL while they run and every acknowledged write is looked for
// after a restart.
int Durability(const Options& options) {
    auto loaded = ServiceContent(options);
    if (!loaded) return 2;
    const korvex::backend::Content& content = *loaded;
    fs::path folder = TempFolder();
    std::string adminKey = korvex::backend::FormatHex64(korvex::backend::RandomU64()) + "-load";
    // What one writer was told had been stored. A field moves forward after a 200 answer and not
    // before, so each is a lower bound for what the restarted service has to show.
    struct Acknowledged {
        std::string ticket, playerId;
        int64_t adds = 0;
        // Number of the last acknowledged data write; -1 means none, as round 0 is a real value.
        // The check after the restart also reads a missing key as -1.
        int64_t counter = -1;
        int32_t best = 0;
    };
    std::vector<Acknowledged> acked(static_cast<size_t>(options.clients));
    std::atomic<int64_t> writes{0};
    int lost = 0;
    {
        // Held by pointer so that the first service can be destroyed before the second opens the
        // same database.
        auto service = std::make_unique<Service>(ServiceExe(), folder / "durable.db", adminKey, options.sync,
                                                 options.clients + 16, options.content);
        if (service->port() == 0) return 2;
        const korvex::backend::LevelOutline* challenge = ShippedChallenge(service->port(), adminKey, content);
        std::vector<std::thread> writers;
        std::atomic<bool> stop{false};
        for (int c = 0; c < options.clients; ++c) {
            writers.emplace_back([&, c] {
                Client client(service->port());
                // Each writer has its own element, and the main thread reads the list after
                // joining the writers, so it needs no lock.
                Acknowledged& mine = acked[static_cast<size_t>(c)];
                if (!client.Login("durable-" + std::to_string(c))) return;
                mine.ticket = client.ticket;
                mine.playerId = client.playerId;
                json board, title;
                client.Get(std::string(kChallengePath) + "?count=1", &board);
                client.Get("/v1/title-data?keys=minigame", &title);
                int32_t version = board.value("version", 0);
                std::string level =
                    json::parse(title["data"].value("minigame", "{}"), nullptr, false).value("name", "");
                ChallengeRuns recordings(challenge, options.sampleInterval);
                for (int64_t round = 0; round < 1'000'000 && !stop; ++round) {
                    json added;
                    // The writes of a round follow one another, and the first one without a 200
                    // ends the writer. At the kill a client therefore has at most one request
                    // whose outcome it does not know.
                    if (client.Send(
                            "POST", "/v1/me/currency/add",
                            json{{"currency", "CT"},
                                 {"amount", 1},
                                 {"requestId", "durable-" + std::to_string(c) + "-" + std::to_string(round)}}
                                .dump()) != 200)
                        break;
                    // The rounds start at 0 and none is skipped, so after round 41 is acknowledged
                    // the balance must be at least 42.
                    mine.adds = round + 1;
                    ++writes;
                    double claimed = 120.0 - static_cast<double>(round) * 0.001;
                    int32_t value = korvex::backend::SecondsToStat(claimed);
                    json data = {{"challenge_time", std::to_string(value)},
                                 {"challenge_version", std::to_string(version)},
                                 {"challenge_level_id", level},
                                 {"challenge_recording", recordings.For(claimed)},
                                 {"counter", std::to_string(round)}};
                    if (client.Send("POST", "/v1/me/data",
                                    json{{"data", data}, {"permission", "public"}}.dump()) != 200)
                        break;
                    // The counter travels in the same request as the run's data, so finding it
                    // again shows that this write, and not an older one, has survived.
                    mine.counter = round;
                    ++writes;
                    if (client.Send(
                            "POST", "/v1/me/statistics",
                            json{{"statistics", {{{"name", kChallenge}, {"value", value}}}}}.dump()) != 200)
                        break;
                    // The claims get faster with each round, so the latest acknowledged value is
                    // also the best one so far. The comparison after the restart relies on faster
                    // times giving larger values.
                    mine.best = value;
                    ++writes;
                }
            });
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(options.seconds));
        // Read just before the kill for the printed rate. The checks below do not use it; they go
        // by the per-client records, which may contain a few later acknowledgements.
        int64_t before = writes.load();
        // The signal comes before the stop flag on purpose: with the flag first, the writers would
        // finish their rounds and the kill would hit an idle service. Writers then end through a
        // failed request or the flag.
        service->Stop(SIGKILL);
        stop = true;
        for (std::thread& writer : writers) writer.join();
        std::printf(
            "killed the service with SIGKILL after %.0f s of writes from %d clients: %lld acknowledged "
            "writes "
            "(%.0f per second)\n",
            options.seconds, options.clients, static_cast<long long>(before), before / options.seconds);
        service.reset();

        Service restarted(ServiceExe(), folder / "durable.db", adminKey, options.sync, 16, options.content);
        if (restarted.port() == 0) return 2;
        Client client(restarted.port());
        int64_t checked = 0, landedInFlight = 0;
        for (const Acknowledged& mine : acked) {
            // No ticket means that the login failed, so this client wrote nothing that could be
            // looked for.
            if (mine.ticket.empty()) continue;
            // The old ticket is used without a new login, so the checks depend on tickets staying
            // valid over the restart.
            client.headers = {{"Authorization", "Bearer " + mine.ticket}};
            json inventory, data, around;
            client.Get("/v1/me/inventory", &inventory);
            client.Get("/v1/me/data?keys=counter", &data);
            // Asking around the player with a count of 1 gives the player's own entry, whose value
            // is compared below.
            client.Get(std::string(kChallengePath) + "/around/" + mine.playerId + "?count=1", &around);
            int64_t balance = inventory["currencies"].value("CT", int64_t{0});
            int64_t counter = -1;
            if (data["data"].contains("counter"))
                counter = korvex::backend::ParseInteger(data["data"]["counter"]["value"].get<std::string>())
                              .value_or(-1);
            int64_t best = around["entries"].empty() ? 0 : around["entries"][0]["value"].get<int64_t>();
            // Less than was acknowledged is a loss; more is not. With 42 acknowledged additions a
            // balance of 42 is expected, and 43 means that the request under way at the kill was
            // stored but its answer did not get out.
            if (balance < mine.adds) ++lost;
            if (counter < mine.counter) ++lost;
            if (best < mine.best) ++lost;
            landedInFlight += (balance > mine.adds) + (counter > mine.counter) + (best > mine.best);
            checked += 3;
        }
        std::printf(
            "after the restart, for each client: the balance counts every acknowledged addition, the data "
            "holds "
            "the last acknowledged write, the board the best acknowledged value; %lld checks, %d failed; "
            "%lld "
            "writes in flight at the kill had landed as well\n",
            static_cast<long long>(checked), lost, static_cast<long long>(landedInFlight));
    }
    std::error_code ignored;
    if (!options.keep) fs::remove_all(folder, ignored);
    return lost == 0 ? 0 : 1;
}

// The calls of the soak, each a kind of request the game makes; `weight` is how often a
// client picks it among the others. A plain read names its path; the others are made in Soak.
enum SoakCallId {
    // The values are indexes into kSoakCalls, so the first entries of that table must keep this
    // order. Entries with a path to read come after them and need no name here.
    kSoakLogin,
    kSoakDisplayName,
    kSoakStore,
    kSoakWriteRun,
    kSoakSubmitTime,
    kSoakAdd,
    kSoakSubtract,
    kSoakPurchase,
    kSoakConsume,
    kSoakPlayer,
    kSoakPlayerData,
    kSoakAround,
    kSoakTop,
    kSoakFeedback,
};
struct SoakCall {
    const char* name;
    // A share of the sum of the weights, which is 46 for this table: a weight of 3 is picked in
    // about 6.5 % of the calls, a weight of 1 in about 2.2 %.
    int weight;
    // When set, the call is a plain GET of this path and the switch in Soak is not reached. A new
    // entry of this kind can be added at the end of the table without further code.
    const char* read = nullptr;
};
const SoakCall kSoakCalls[] = {
    // In the order of SoakCallId.
    {"POST /v1/login", 1},
    {"PUT /v1/me/display-name", 1},
    {"GET /v1/stores/{id}", 2},
    {"POST /v1/me/data (challenge run)", 3},
    {"POST /v1/me/statistics (checked)", 3},
    {"POST /v1/me/currency/add", 3},
    {"POST /v1/me/currency/subtract", 1},
    {"POST /v1/me/purchases", 2},
    {"POST /v1/me/consume", 2},
    {"GET /v1/players/{id}", 2},
    {"GET /v1/players/{id}/data", 2},
    {"GET /v1/leaderboards/{name}/around/{id}", 3},
    {"GET /v1/leaderboards/{name}", 3},
    {"GET /feedback/send_feedback", 1},
    {"GET /v1/health", 1, "/v1/health"},
    {"GET /v1/me", 3, "/v1/me"},
    {"GET /v1/time", 2, "/v1/time"},
    {"GET /v1/title-data", 3, "/v1/title-data?keys=minigame"},
    {"GET /v1/catalog", 1, "/v1/catalog"},
    {"GET /v1/me/inventory", 3, "/v1/me/inventory"},
    {"GET /v1/me/data", 3, "/v1/me/data?keys=challenge_time,challenge_level_id"},
    {"GET /names/", 1, "/names/?count=5"},
};
constexpr size_t kSoakCallCount = std::size(kSoakCalls);

// What one soak client has seen of its player: the balance its calls leave, its consumable.
struct SoakPlayer {
    // Board version and level id are read once after the login and sent with each run.
    int32_t version = 0;
    std::string level;
    // Taken from the service's answers and not counted here, so it follows what the service has
    // stored.
    int64_t balance = 0;
    // The consumable last seen in a purchase's answer, with its remaining uses below; empty and 0
    // until a purchase has been made.
    std::string instanceId;
    int64_t uses = 0;
    // Numbers this player's request ids. It is used by purchases, consumption and both currency
    // calls, so an id is not repeated between them.
    int64_t serial = 0;
    // Number of the current challenge run; 0 means that none has been written yet.
    int32_t round = 0;
};

// What a store sells that grants a consumable (itself, or a bundle holding one): purchases of it
// can go on for ever, and consumption takes the uses back down.
struct SoakItem {
    std::string itemId;
    std::string storeId;
    int64_t price = 0;
    std::string consumableId;
};

// Takes the first match in the order of the content. Offers whose item is unknown are passed over,
// and bundles are searched one level deep, not bundles inside bundles. The price is the one of the
// offer, which is what the purchase call has to name.
std::optional<SoakItem> ConsumableOnSale(const korvex::backend::Content& content) {
    for (const auto& store : content.stores)
        for (const auto& offer : store.items) {
            const auto* item = content.FindItem(offer.itemId);
            if (!item) continue;
            if (item->consumable) return SoakItem{offer.itemId, store.storeId, offer.price, offer.itemId};
            for (const auto& granted : item->bundle)
                if (const auto* inner = content.FindItem(granted.itemId); inner && inner->consumable)
                    return SoakItem{offer.itemId, store.storeId, offer.price, granted.itemId};
        }
    return std::nullopt;
}

// Per client and report period: the latencies of answered calls and the errors, by call.
struct SoakBucket {
    std::vector<double> latencies;
    // Counts answered and failed calls alike, so the calls of a period are its latencies plus its
    // errors.
    std::array<size_t, kSoakCallCount> calls{};
    std::array<size_t, kSoakCallCount> errors{};
};

// 64 clients make the whole mix of calls for the given time; every period the requests, errors
// and p99 of that period and the service's resident memory are printed. Fails on any error, and
// on resident memory that grows beyond the allowance in the second half of the run.
int Soak(const Options& options, double minutes, double period, double allowedGrowthMiB) {
    auto loaded = ServiceContent(options);
    if (!loaded) return 2;
    const korvex::backend::Content& content = *loaded;
    std::optional<SoakItem> consumable = ConsumableOnSale(content);
    // Without such an item the purchase and consume calls would have nothing to work on, so the
    // run ends before a folder or a process exists.
    if (!consumable) {
        std::fprintf(stderr, "the content has no consumable on sale to buy and use\n");
        return 2;
    }
    fs::path folder = TempFolder();
    std::string adminKey = korvex::backend::FormatHex64(korvex::backend::RandomU64()) + "-load";
    // Given to the service at its start and sent by the feedback call, which identifies itself
    // with this token.
    std::string feedbackToken = korvex::backend::FormatHex64(korvex::backend::RandomU64()) + "-soak";
    int result = 0;
    {
        Service service(ServiceExe(), folder / "soak.db", adminKey, options.sync, options.clients + 16,
                        options.content, feedbackToken);
        if (service.port() == 0) {
            std::fprintf(stderr, "the service did not start\n");
            return 2;
        }
        const korvex::backend::LevelOutline* level = ShippedChallenge(service.port(), adminKey, content);
        const std::string storeId =
            content.stores.empty() ? std::string("none") : content.stores.front().storeId;
        const int clients = options.clients;
        std::vector<SoakPlayer> players(static_cast<size_t>(clients));
        // Each thread writes its own id before it reports ready, and the ids are read after the
        // start signal, so they need no lock although clients read those of others.
        std::vector<std::string> playerIds(static_cast<size_t>(clients));
        // One mutex per client, shared by that client and the reporter. Clients do not wait for
        // one another when they record a call.
        std::vector<std::mutex> bucketMutexes(static_cast<size_t>(clients));
        std::vector<std::vector<SoakBucket>> buckets(static_cast<size_t>(clients));
        const auto periodLength =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period));
        // Partial periods are rounded up, with at least one: 1 minute in periods of 25 s is 2.4
        // and becomes 3, so the run lasts 75 s. The tiny subtraction keeps a quotient that should
        // be whole from being pushed up by floating-point error.
        const int periods = std::max(1, static_cast<int>(std::ceil(minutes * 60 / period - 1e-9)));
        std::atomic<int> ready{0};
        std::atomic<bool> go{false}, stop{false};
        Clock::time_point start;
        std::mutex firstErrorsMutex;
        int firstErrorsShown = 0;

        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                const size_t me = static_cast<size_t>(c);
                Client client(service.port());
                SoakPlayer& mine = players[me];
                const std::string customId = "soak-" + std::to_string(c);
                bool usable = client.Login(customId);
                if (usable) {
                    json board, title;
                    client.Get(std::string(kChallengePath) + "?count=1", &board);
                    client.Get("/v1/title-data?keys=minigame", &title);
                    mine.version = board.value("version", 0);
                    mine.level =
                        json::parse(title["data"].value("minigame", "{}"), nullptr, false).value("name", "");
                    playerIds[me] = client.playerId;
                }
                ChallengeRuns recordings(level, options.sampleInterval);
                std::mt19937_64 random(static_cast<uint64_t>(c) * 7919 + 17);
                int totalWeight = 0;
                for (const SoakCall& call : kSoakCalls) totalWeight += call.weight;
                // Reported even after a failed login, since the main thread waits until the whole
                // number of clients is reached.
                ready.fetch_add(1);
                while (!go.load()) std::this_thread::yield();
                if (!usable) return;

                auto requestId = [&] { return customId + "-" + std::to_string(mine.serial++); };
                auto send = [&](const char* method, const std::string& path, const json& body, json* answer) {
                    return client.Send(method, path, body.dump(), answer);
                };
                auto otherPlayer = [&] {
                    const std::string& id = playerIds[random() % playerIds.size()];
                    // A client that could not log in left its id empty; the caller's own id takes
                    // its place, so the path stays valid.
                    return id.empty() ? client.playerId : id;
                };
                // One call of the mix; its status, 200 for every one answered as it should be.
                auto make = [&](size_t call) {
                    // Entries with a path end here, and the ones that follow are exactly those
                    // with a SoakCallId, so the cast in the switch is valid.
                    if (const char* read = kSoakCalls[call].read) return client.Get(read);
                    json answer;
                    int status = 0;
                    switch (static_cast<SoakCallId>(call)) {
                        case kSoakLogin:
                            // Logging in again replaces this client's ticket, and later calls use
                            // the new one. Login reports success or failure alone, so it is turned
                            // into the two statuses the loop distinguishes.
                            status = client.Login(customId) ? 200 : 0;
                            break;
                        case kSoakDisplayName:
                            status = send("PUT", "/v1/me/display-name",
                                          {{"displayName", "Soak " + std::to_string(c) + " " +
                                                               std::to_string(random() % 100)}},
                                          nullptr);
                            break;
                        case kSoakStore:
                            status = client.Get("/v1/stores/" + storeId);
                            break;
                        case kSoakWriteRun:
                        case kSoakSubmitTime: {
                            // Each run a little faster, so that every checked update improves; a
                            // time is only sent once its run is in the player's data.
                            bool write = call == kSoakWriteRun || mine.round == 0;
                            double claimed = 120.0 - (write ? ++mine.round : mine.round) * 0.001;
                            int32_t value = korvex::backend::SecondsToStat(claimed);
                            if (write) {
                                json data = {{"challenge_time", std::to_string(value)},
                                             {"challenge_version", std::to_string(mine.version)},
                                             {"challenge_level_id", mine.level},
                                             {"challenge_recording", recordings.For(claimed)}};
                                status = send("POST", "/v1/me/data",
                                              {{"data", data}, {"permission", "public"}}, nullptr);
                            }
                            // If the run written just above was refused, the time is not sent and
                            // the status of the refused write stands for the call.
                            if (call == kSoakSubmitTime && (!write || status == 200))
                                status = send("POST", "/v1/me/statistics",
                                              {{"statistics", {{{"name", kChallenge}, {"value", value}}}}},
                                              nullptr);
                            break;
                        }
                        case kSoakAdd:
                        case kSoakSubtract: {
                            // A subtraction only takes what the client's own additions left.
                            bool add = call == kSoakAdd || mine.balance < 1;
                            status = send("POST", add ? "/v1/me/currency/add" : "/v1/me/currency/subtract",
                                          {{"currency", content.economy.currency},
                                           {"amount", add ? std::max<int64_t>(1, consumable->price) : 1},
                                           {"requestId", requestId()}},
                                          &answer);
                            if (status == 200) mine.balance = answer.value("balance", mine.balance);
                            break;
                        }
                        case kSoakPurchase:
                            // Tops up first when the money is short. The addition is part of the
                            // purchase call: its failure becomes the call's status, and its time
                            // is in the call's latency.
                            if (mine.balance < consumable->price) {
                                status = send("POST", "/v1/me/currency/add",
                                              {{"currency", content.economy.currency},
                                               {"amount", consumable->price},
                                               {"requestId", requestId()}},
                                              &answer);
                                if (status != 200) break;
                                mine.balance = answer.value("balance", mine.balance);
                            }
                            status = send("POST", "/v1/me/purchases",
                                          {{"itemId", consumable->itemId},
                                           {"currency", content.economy.currency},
                                           {"price", consumable->price},
                                           {"storeId", consumable->storeId},
                                           {"requestId", requestId()}},
                                          &answer);
                            if (status == 200) {
                                mine.balance = answer.value("balance", mine.balance);
                                // The answer lists the items granted. The entry of the consumable
                                // names the instance to consume from and how many uses it now has;
                                // for a bundle this entry is not the item that was bought.
                                for (const json& item : answer["items"])
                                    if (item.value("itemId", "") == consumable->consumableId) {
                                        mine.instanceId = item.value("instanceId", "");
                                        mine.uses = item.value("remainingUses", int64_t{0});
                                    }
                            }
                            break;
                        case kSoakConsume:
                            // With no use left there is nothing to consume, so the inventory is
                            // read instead and the call still counts as a consume.
                            if (mine.uses < 1) {
                                status = client.Get("/v1/me/inventory");
                                break;
                            }
                            status = send(
                                "POST", "/v1/me/consume",
                                {{"instanceId", mine.instanceId}, {"count", 1}, {"requestId", requestId()}},
                                &answer);
                            // The service's own count is taken over. An answer without the field
                            // is read as 0, which leads the next consume back to reading the
                            // inventory until a purchase brings new uses.
                            if (status == 200) mine.uses = answer.value("remainingUses", int64_t{0});
                            break;
                        case kSoakPlayer:
                            status = client.Get("/v1/players/" + otherPlayer());
                            break;
                        case kSoakPlayerData:
                            status = client.Get("/v1/players/" + otherPlayer() + "/data?keys=challenge_time");
                            break;
                        case kSoakAround:
                            status = client.Get(std::string(kChallengePath) + "/around/" + otherPlayer() +
                                                "?count=20");
                            break;
                        case kSoakTop:
                            status = client.Get(std::string(kChallengePath) + "?count=100");
                            break;
                        case kSoakFeedback: {
                            // Goes past Client::Get because it carries the feedback token in place
                            // of the player's ticket.
                            auto sent = client.http.Get(
                                "/feedback/"
                                "send_feedback?rate_type=0&game_id=soak&game_version=1&message=soak%20" +
                                    std::to_string(c),
                                {{"X-Feedback-Token", feedbackToken}});
                            status = sent ? sent->status : 0;
                            break;
                        }
                    }
                    return status;
                };

                while (!stop.load()) {
                    // Walks the table and subtracts weights until the number falls inside one. A
                    // pick of 5 passes the weights 1, 1 and 2, which leaves 1; that is below the 3
                    // of the fourth entry, so the call is the challenge run.
                    int pick = static_cast<int>(random() % static_cast<uint64_t>(totalWeight));
                    size_t call = 0;
                    while (pick >= kSoakCalls[call].weight) pick -= kSoakCalls[call++].weight;
                    // The time spans the whole of make, with building the body, encoding a
                    // recording and a purchase's top-up, so these latencies are not directly
                    // comparable with those of load.
                    auto t0 = Clock::now();
                    int status = make(call);
                    bool ok = status == 200;
                    double seconds = Seconds(Clock::now() - t0);
                    if (!ok) {
                        // The clients share this counter; after twenty lines further errors are
                        // counted but not printed, so a broken service does not flood the
                        // terminal.
                        std::lock_guard lock(firstErrorsMutex);
                        if (firstErrorsShown++ < 20)
                            std::fprintf(stderr, "error: %s answered %d\n", kSoakCalls[call].name, status);
                    }
                    // The period is read under the lock the reporter takes, so that a period it
                    // has printed gets nothing more.
                    std::lock_guard lock(bucketMutexes[me]);
                    // A call belongs to the period in which it ended. With periods of 60 s, one
                    // that ends after 61 s goes to index 1 even if it began in period 0. A call
                    // still under way when the last period closes lands behind the indexes the
                    // reporter reads.
                    size_t at = static_cast<size_t>((Clock::now() - start) / periodLength);
                    // A client held up for longer than a period leaves empty buckets in between,
                    // which the reporter merges as nothing.
                    if (buckets[me].size() <= at) buckets[me].resize(at + 1);
                    SoakBucket& bucket = buckets[me][at];
                    ++bucket.calls[call];
                    if (ok)
                        bucket.latencies.push_back(seconds);
                    else
                        ++bucket.errors[call];
                }
            });
        }
        while (ready.load() < clients) std::this_thread::yield();
        // Written before go is stored, as the clients compute their period from it without a lock.
        start = Clock::now();
        go.store(true);

        std::printf(
            "korvex-backend-load soak: service on 127.0.0.1:%d, sync=%s, %d clients, %zu kinds of call, "
            "%.1f min in periods of %.0f s\n",
            service.port(), options.sync.c_str(), clients, kSoakCallCount, minutes, period);
        std::printf("%7s %9s %9s %7s %8s %8s %8s %12s\n", "period", "end s", "requests", "errors", "p50 ms",
                    "p99 ms", "max ms", "resident MiB");
        std::array<size_t, kSoakCallCount> calls{}, errors{};
        std::vector<double> residentMiB;
        size_t totalErrors = 0;
        for (int p = 0; p < periods; ++p) {
            // Waiting for a point counted from the start, and not for a length, keeps the time
            // spent on reports from adding up and shifting later periods.
            std::this_thread::sleep_until(start + periodLength * (p + 1));
            if (p + 1 == periods) stop.store(true);
            SoakBucket merged;
            for (size_t c = 0; c < static_cast<size_t>(clients); ++c) {
                std::lock_guard lock(bucketMutexes[c]);
                // A client may have no bucket for this period yet, because it is still waiting for
                // an answer or left after a failed login.
                if (buckets[c].size() <= static_cast<size_t>(p)) continue;
                SoakBucket& bucket = buckets[c][static_cast<size_t>(p)];
                merged.latencies.insert(merged.latencies.end(), bucket.latencies.begin(),
                                        bucket.latencies.end());
                for (size_t k = 0; k < kSoakCallCount; ++k) {
                    merged.calls[k] += bucket.calls[k];
                    merged.errors[k] += bucket.errors[k];
                }
                // Frees the latencies once they are merged, so the tool holds about one period of
                // them however long the run is.
                bucket = SoakBucket{};
            }
            std::sort(merged.latencies.begin(), merged.latencies.end());
            size_t periodErrors = 0, periodCalls = 0;
            for (size_t k = 0; k < kSoakCallCount; ++k) {
                // Calls are summed by kind over the run for the table at the end; the latencies
                // are not kept beyond their period.
                calls[k] += merged.calls[k];
                errors[k] += merged.errors[k];
                periodErrors += merged.errors[k];
                periodCalls += merged.calls[k];
            }
            totalErrors += periodErrors;
            // One reading at the end of each period. Its place in this list is what the half-way
            // comparison below goes by.
            residentMiB.push_back(static_cast<double>(service.ResidentKiB()) / 1024.0);
            std::printf("%7d %9.0f %9zu %7zu %8.2f %8.2f %8.2f %12.1f\n", p + 1, period * (p + 1),
                        periodCalls, periodErrors, Percentile(merged.latencies, 0.50) * 1e3,
                        Percentile(merged.latencies, 0.99) * 1e3,
                        merged.latencies.empty() ? 0.0 : merged.latencies.back() * 1e3, residentMiB.back());
            std::fflush(stdout);
        }
        for (std::thread& thread : threads) thread.join();

        std::printf("%-44s %9s %7s\n", "call", "requests", "errors");
        size_t unmade = 0;
        for (size_t k = 0; k < kSoakCallCount; ++k) {
            std::printf("%-44s %9zu %7zu\n", kSoakCalls[k].name, calls[k], errors[k]);
            // Adds 1 for a kind that was not called once.
            unmade += calls[k] == 0;
        }
        // The first half is the service's warming up: SQLite's page caches fill to their caps as
        // the database grows, its threads' stacks and the allocator's arenas settle. A leak goes on
        // growing in the second half.
        double half = residentMiB[residentMiB.size() / 2 - (residentMiB.size() > 1 ? 1 : 0)];
        // The base is the reading that ends the first half: with ten periods it is index 4, the
        // end of the fifth. With a single period both readings are the same and the growth is 0.
        // Shrinking gives a negative growth, which passes.
        double growth = residentMiB.back() - half;
        // A base of 0 means that the memory could not be read, and that must not pass as flat.
        bool flat = half > 0 && growth <= allowedGrowthMiB;
        std::printf(
            "soak: %zu errors; resident memory %.1f MiB half-way, %.1f MiB at the end (%+.1f MiB, allowed "
            "%.1f): %s\n",
            totalErrors, half, residentMiB.back(), growth, allowedGrowthMiB, flat ? "flat" : "GROWING");
        if (unmade > 0) std::printf("soak: %zu kinds of call were never made\n", unmade);
        // A kind that was not made counts against the run, as the mix was then not covered. Very
        // short runs or few clients can end this way by chance, since the rarest kinds have a
        // weight of 1 in 46.
        result = totalErrors == 0 && flat && unmade == 0 ? 0 : 1;
    }
    std::error_code ignored;
    if (!options.keep) fs::remove_all(folder, ignored);
    return result;
}

}  // namespace

// Parses the command line into one Options object and hands it to the chosen run, whose return
// value becomes the exit code.
int main(int argc, char** argv) {
    CLI::App app{"Load and durability runs against a backend service of its own"};
    app.require_subcommand(1);
    Options options;
    CLI::App* load = app.add_subcommand("load", "seed players, then measure slices, top 100 and writes");
    CLI::App* durability =
        app.add_subcommand("durability", "SIGKILL during writes, then look for every write");
    // Load and durability take the same settings for their service and clients; soak repeats the
    // ones it shares further down and leaves out the sample interval, which stays at its default
    // there.
    for (CLI::App* command : {load, durability}) {
        command->add_option("--clients", options.clients, "concurrent clients")
            ->check(korvex::tools::Within(1, 4096))
            ->capture_default_str();
        command->add_option("--seconds", options.seconds, "longest phase (load) or time before the kill")
            ->check(korvex::tools::Within(0.0, 86400.0, true))
            ->capture_default_str();
        command->add_option("--sync", options.sync, "the service's commit mode")
            ->check(CLI::IsMember({"full", "normal"}))
            ->capture_default_str();
        command->add_option("--sample-interval", options.sampleInterval, "seconds between recording samples")
            ->check(korvex::tools::Within(0.0, 60.0, true))
            ->capture_default_str();
        command->add_option("--content", options.content, "content folder for the service");
        command->add_flag("--keep", options.keep, "keep the database folder");
    }
    load->add_option("--players", options.players, "players seeded on the daily board")
        ->check(korvex::tools::NotNegative<size_t>())
        ->capture_default_str();
    load->add_option("--requests", options.requests, "most requests per phase")
        ->check(korvex::tools::NotNegative<size_t>())
        ->capture_default_str();
    // Takes a comma-separated list that replaces the default set; an unknown name is refused here
    // instead of being skipped silently by Wanted.
    load->add_option("--phases", options.phases, "around, top, challenge, currency, statistic, slow")
        ->delimiter(',')
        ->check(CLI::IsMember({"around", "top", "challenge", "currency", "statistic", "slow"}));
    load->add_option("--slow-connections", options.slowConnections, "trickling connections in the slow phase")
        ->check(korvex::tools::NotNegative<int>())
        ->capture_default_str();
    load->add_option("--redis-port", options.redisPort,
                     "a Redis server on loopback to run the statistic phase against too")
        ->check(korvex::tools::Within(0, 65535));
    CLI::App* soak = app.add_subcommand("soak", "the whole mix of calls for minutes, memory watched");
    // These belong to soak alone and are passed as arguments, which is why they are not in
    // Options.
    double soakMinutes = 10, soakPeriod = 60, allowedGrowth = 16;
    soak->add_option("--minutes", soakMinutes, "how long the clients keep calling")
        ->check(korvex::tools::Within(0.0, 1440.0, true))
        ->capture_default_str();
    soak->add_option("--period", soakPeriod, "seconds each report line covers")
        ->check(korvex::tools::Within(0.0, 3600.0, true))
        ->capture_default_str();
    soak->add_option("--allowed-growth", allowedGrowth,
                     "MiB the service's resident memory may grow in the second half")
        ->check(korvex::tools::Within(0.0, 1e6))
        ->capture_default_str();
    soak->add_option("--clients", options.clients, "concurrent clients")
        ->check(korvex::tools::Within(1, 4096))
        ->capture_default_str();
    soak->add_option("--sync", options.sync, "the service's commit mode")
        ->check(CLI::IsMember({"full", "normal"}))
        ->capture_default_str();
    soak->add_option("--content", options.content, "content folder for the service");
    soak->add_flag("--keep", options.keep, "keep the database folder");
    // A value means that the program should end now with that exit code.
    if (auto stop = korvex::tools::ParseCommandLine(app, argc, argv, "korvex-backend-load")) return *stop;
    // Writing to a connection whose service has just been killed would otherwise end this process
    // through SIGPIPE; with the signal ignored the write fails and is counted as an error. It is
    // set before a Service is started, and an ignored signal stays ignored across execve, so the
    // service begins with the same setting.
    std::signal(SIGPIPE, SIG_IGN);
    if (*durability) {
        if (!app.got_subcommand(durability)) return 2;
        // A longer time is cut to ten minutes without a message, although the option accepts up to
        // a day for load's phases.
        options.seconds = std::min(options.seconds, 600.0);
        return Durability(options);
    }
    if (*soak) return Soak(options, soakMinutes, soakPeriod, allowedGrowth);
    // Exactly one subcommand is required, so what is left here is load.
    return Load(options);
}
