/*
 * Serves HTTP connections with one epoll thread and a pool of worker threads. The loop thread
 * accepts, reads and frames requests, answers broken or oversized ones itself and queues the
 * others as jobs; a worker calls the handler, writes the answer to the socket and reports back
 * with a Done. While a connection is Busy its socket belongs to the worker, and the loop leaves it
 * alone until it has taken that Done, so connections need no lock of their own. The two queues
 * have a mutex each: a condition variable wakes the workers, an eventfd wakes the loop. Shutdown
 * ends the loop first, then the workers, then closes the sockets they may still have been using.
 */
#include "backend/http/Listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "backend/core/Log.h"
#include "backend/http/Routes.h"

namespace korvex::backend {
namespace {

// Epoll events carry ids, not pointers, so an event for a connection already forgotten finds
// nothing in the map instead of a dangling object. Connections are numbered from 2, clear of these
// two.
constexpr uint64_t kListenId = 0;
constexpr uint64_t kWakeId = 1;
constexpr size_t kReadChunk = 64 * 1024;
// A chunk-size line with its extensions; nothing honest comes near it.
constexpr size_t kMaxChunkLine = 1024;
// After a refusal the rest of what the client sends is read and dropped for this long, so that
// closing does not reset the connection before the client has read the answer.
constexpr int64_t kDrainMs = 2000;
// Answers of stopping requests get this long to be written before the connection is dropped.
constexpr int64_t kStopGraceMs = 10'000;
// The longest wait for events and the shortest time between sweeps, so a timeout takes effect
// somewhat after its deadline, not exactly on it.
constexpr auto kTick = std::chrono::milliseconds(50);

std::string ToLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Space and tab are the whitespace HTTP allows around a header value. The result points into
// `text` and lives no longer than it.
std::string_view Trim(std::string_view text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

const char* Reason(int status) {
    switch (status) {
        case 400:
            return "Bad Request";
        case 408:
            return "Request Timeout";
        case 413:
            return "Content Too Large";
        case 415:
            return "Unsupported Media Type";
        case 431:
            return "Request Header Fields Too Large";
        case 501:
            return "Not Implemented";
        default:
            return "Service Unavailable";
    }
}

// The answer announces "Connection: close", so whoever sends it must end the connection: Accept
// closes the socket, Refuse sets closeAfter and Answer returns it with its close flag set.
std::string ErrorAnswer(const ApiError& error) {
    std::string body = ErrorRecordText(error);
    std::string text = "HTTP/1.1 " + std::to_string(error.status) + " " + Reason(error.status) +
                       "\r\nContent-Type: application/json\r\nCache-Control: no-store\r\nConnection: "
                       "close\r\n";
    if (error.status == 503) text += "Retry-After: 1\r\n";
    text += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return text;
}

// Start also uses this on the listening socket to learn which port was bound. For an address
// family other than IPv4 and IPv6 `port` stays as it was and the text is empty.
std::string PeerText(const sockaddr_storage& address, int& port) {
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    return text;
}

enum class Phase {
    Idle,      // between requests, nothing buffered
    Head,      // request line and headers coming in
    Body,      // a Content-Length body coming in
    Chunked,   // a chunked body coming in
    Busy,      // a worker is answering
    Writing,   // the answer is going out
    Draining,  // refused: reading and dropping until the client goes or kDrainMs pass
    Closed,    // waiting to be forgotten at the end of the loop's turn
};
// Sizes the per-phase counters, so Closed has to remain the last phase.
constexpr size_t kPhases = static_cast<size_t>(Phase::Closed) + 1;

// What the next buffered byte of a chunked body belongs to. Size, Data and DataEnd repeat for each
// chunk; a size of zero leads to Trailer, which ends the request.
enum class ChunkPart { Size, Data, DataEnd, Trailer };

// Belongs to the loop thread. Workers are given the id and the descriptor but no reference to this
// object.
struct Connection {
    int fd = -1;
    uint64_t id = 0;
    std::string peer;
    int peerPort = 0;
    Phase phase = Phase::Idle;
    int64_t since = 0;     // when the current phase began
    // Has no effect while Busy: how long a handler takes is not limited here.
    int64_t deadline = 0;  // when the current phase must be over
    std::string in;        // received and not yet consumed, from `at`
    size_t at = 0;
    std::string head;  // the re-framed head of the request being read
    std::string body;
    // Bytes still missing from the body, or from the current chunk of a chunked one.
    size_t bodyLeft = 0;
    ChunkPart chunk = ChunkPart::Size;
    // Set by the client's Connection header, by the worker's report, by a refusal or by a stop
    // under way.
    bool closeAfter = false;
    // Makes Write drain the connection after the answer instead of closing it at once.
    bool refused = false;
    std::string out;
    size_t outAt = 0;
    // Valid only while inIdleList is true; it allows removal from the middle of the list without a
    // search.
    std::list<uint64_t>::iterator idleEntry;
    bool inIdleList = false;

    size_t Buffered() const { return in.size() - at; }
    // Moves an offset instead of erasing at once, so small requests do not shift the buffer each
    // time; the front is cut off once more than kReadChunk bytes are used up. `n` may not exceed
    // Buffered(), and views into `in` must be taken anew afterwards.
    void Consume(size_t n) {
        at += n;
        if (at == in.size()) {
            in.clear();
            at = 0;
        } else if (at > kReadChunk) {
            in.erase(0, at);
            at = 0;
        }
    }
};

// A request head as far as the bytes at hand tell.
struct Head {
    // Incomplete asks for more bytes, Complete fills in the fields below, and Refused makes
    // `refusal` the one field that counts.
    enum class Kind { Incomplete, Complete, Refused };
    Kind kind = Kind::Incomplete;
    ApiError refusal;
    /// Bytes of the head, with the empty lines before it and the blank line after it.
    size_t size = 0;
    /// Request line and headers to pass on, without the framing headers.
    std::string reframed;
    // Empty when the header is absent, which lets a repeated header be compared with the first.
    std::optional<size_t> length;
    bool chunked = false;
    bool expectContinue = false;
    bool closeAfter = false;
};

Head Refusal(ApiError error) {
    Head head;
    head.kind = Head::Kind::Refused;
    head.refusal = std::move(error);
    return head;
}

// Works on the bytes alone and keeps no state, so the loop and the workers can both call it and
// apply the same rules. An incomplete head is scanned again from its start when more has arrived.
Head ParseHead(std::string_view buffered, size_t maxHeadBytes, size_t maxBody) {
    // Empty lines before a request line are allowed and skipped.
    size_t skip = 0;
    while (buffered.substr(skip, 2) == "\r\n") skip += 2;
    size_t end = buffered.find("\r\n\r\n", skip);
    auto tooLarge = [&] {
        return Refusal(ApiError{
            431, "HeadTooLarge",
            "the request line and headers are larger than " + std::to_string(maxHeadBytes) + " bytes"});
    };
    // The limit also holds before the blank line has come; otherwise a head without an end would
    // be buffered on and on.
    if (end == std::string_view::npos) return buffered.size() - skip > maxHeadBytes ? tooLarge() : Head{};
    if (end + 4 - skip > maxHeadBytes) return tooLarge();
    Head head;
    head.kind = Head::Kind::Complete;
    head.size = end + 4;
    // Keeps the CRLF of the last header but not the blank line, so the searches for a line end
    // below always succeed. For "GET / HTTP/1.1" and "Host: a", `end` is 23, this text has 25
    // bytes and the head 27.
    std::string_view text = buffered.substr(skip, end + 2 - skip);
    size_t lineEnd = text.find("\r\n");
    // The request line is passed on as it came; its method, path and version are not examined
    // here.
    head.reframed.assign(text.substr(0, lineEnd + 2));
    for (size_t at = lineEnd + 2; at < text.size();) {
        size_t next = text.find("\r\n", at);
        std::string_view line = text.substr(at, next - at);
        at = next + 2;
        size_t colon = line.find(':');
        // A leading blank marks the old folded continuation of the line before, and a blank before
        // the colon is read differently by different parsers. Both are refused, so the handler
        // sees the same headers as were checked here.
        if (colon == std::string_view::npos || colon == 0 || line[0] == ' ' || line[0] == '\t' ||
            line.substr(0, colon).find_first_of(" \t") != std::string_view::npos)
            return Refusal(BadRequest("RequestInvalid", "a request header line is malformed"));
        std::string name = ToLower(line.substr(0, colon));
        std::string_view value = Trim(line.substr(colon + 1));
        if (name == "content-length") {
            // Nineteen digits fit in 64 bits, so stoull cannot overflow. Signs, blanks and lists
            // such as "5, 5" fail the digit test.
            bool digits = !value.empty() && value.size() <= 19 &&
                          value.find_first_not_of("0123456789") == std::string_view::npos;
            size_t n = digits ? std::stoull(std::string(value)) : 0;
            // Repeating the same number is accepted; two different numbers leave the end of the
            // body undecided.
            if (!digits || (head.length && *head.length != n))
                return Refusal(
                    BadRequest("RequestInvalid", "the Content-Length header is not one whole number"));
            head.length = n;
        } else if (name == "transfer-encoding") {
            // Takes exactly one "chunked": a list such as "gzip, chunked" is refused, and so is a
            // second header of this name.
            if (ToLower(value) != "chunked" || head.chunked)
                return Refusal(ApiError{501, "EncodingUnsupported",
                                        "Transfer-Encoding \"" + std::string(value) +
                                            "\" is not taken; send a Content-Length or chunked"});
            head.chunked = true;
        } else if (name == "content-encoding") {
            if (ToLower(value) != "identity")
                return Refusal(ApiError{415, "EncodingUnsupported",
                                        "compressed request bodies (Content-Encoding: " + std::string(value) +
                                            ") are not taken; send the body uncompressed"});
        } else if (name == "expect") {
            // Other expectations are ignored. The header is not passed on, because the loop
            // answers it itself.
            head.expectContinue = ToLower(value) == "100-continue";
        } else {
            // A search rather than a comparison, because the value may be a list such as
            // "keep-alive, close". The header still goes on to the handler.
            if (name == "connection" && ToLower(value).find("close") != std::string::npos)
                head.closeAfter = true;
            head.reframed.append(line);
            head.reframed.append("\r\n");
        }
    }
    // Both framings at once is how requests get smuggled past a proxy.
    if (head.chunked && head.length)
        return Refusal(
            BadRequest("RequestInvalid", "a request may not have both Content-Length and chunked"));
    // Decided from the declared length, before the loop has copied any of the body.
    if (head.length && *head.length > maxBody)
        return Refusal(TooLarge("BodyTooLarge", "the request body has " + std::to_string(*head.length) +
                                                    " bytes; no endpoint takes more than " +
                                                    std::to_string(maxBody)));
    return head;
}

// Carries the descriptor because a worker may not look into `connections`, which is the loop's
// alone.
struct Job {
    uint64_t connection;
    int fd;
    WireRequest request;
};

// A worker writes its answer itself, as far as the socket takes it; the loop writes the rest.
struct Done {
    // An id, which TakeDone looks up again on the loop thread.
    uint64_t connection;
    std::string unsent;
    bool close = false;
    // The socket broke while writing. The worker does not close it; that is left to the loop,
    // which keeps the counts.
    bool failed = false;
    /// Read by the worker past the requests it answered: the start of the next one.
    std::string received;
    // May be more than one, since a worker can answer several requests before it reports back.
    uint64_t answers = 0;
};

}  // namespace

// State of the loop thread and the workers. What both sides use is set before the threads start,
// atomic, or guarded by one of the mutexes; the rest may be touched on the loop thread alone while
// it runs.
struct Listener::Loop {
    // Start may lower maxConnections to fit the process's descriptor limit.
    ConnectionLimits limits;
    size_t maxBody = 0;
    // Called by several workers at once, so it has to bear concurrent calls.
    Handler handler;
    int listenFd = -1;
    int epollFd = -1;
    int wakeFd = -1;
    int port = 0;

    std::thread thread;
    std::vector<std::thread> workers;
    std::atomic<bool> stopping{false};
    std::mutex stopMutex;
    bool stopped = false;

    std::mutex jobsMutex;
    std::condition_variable jobsReady;
    std::deque<Job> jobs;
    // Follows the length of `jobs`, so that a worker deciding whether to linger can read it
    // without taking jobsMutex.
    std::atomic<size_t> queued{0};
    /// Connections run short: workers hand theirs back at once, so idle ones can be closed.
    std::atomic<bool> pressure{false};
    // Written and read under jobsMutex, so a worker about to wait cannot miss the change.
    bool workersEnd = false;

    std::mutex doneMutex;
    std::vector<Done> done;

    // Loop thread only from here on.
    uint64_t nextId = 2;
    // Closed connections stay here until the end of the loop's turn, so no caller is left
    // holding a dangling one; `open` counts the others.
    std::unordered_map<uint64_t, std::unique_ptr<Connection>> connections;
    // Ids of connections already closed, for Reap to remove from the map.
    std::vector<uint64_t> closed;
    size_t open = 0;
    // Sockets of connections still Busy when the loop ended. Closed any earlier, a descriptor
    // number could be reused while a worker is still writing to it.
    std::vector<int> abandoned;
    // Entries are erased when they reach zero, so the map does not grow with every address ever
    // seen.
    std::unordered_map<std::string, int> perAddress;
    std::list<uint64_t> idle;  // oldest first
    int64_t stopDeadline = 0;
    // Kept up to date by SetPhase, so publishing the counts needs no walk over the connections.
    std::array<size_t, kPhases> inPhase{};
    uint64_t answered = 0;

    SteadyClock steadyClock;
    const Clock* clock = &steadyClock;
    mutable std::mutex countsMutex;
    ConnectionCounts published;

    ~Loop() {
        // Also cleans up after a Start that failed halfway. After an orderly stop listenFd is
        // already -1.
        for (int fd : {listenFd, epollFd, wakeFd})
            if (fd >= 0) ::close(fd);
    }

    // Three quarters of the limit in whole numbers: with 1000 connections allowed it turns true at
    // 750, as 750 * 4 equals 1000 * 3.
    bool UnderPressure() const { return open * 4 >= static_cast<size_t>(limits.maxConnections) * 3; }

    int64_t Now() const { return clock->NowMs(); }

    // All changes of phase after a connection is set up have to go through here, or the counters
    // drift from the truth.
    void SetPhase(Connection& c, Phase phase) {
        --inPhase[static_cast<size_t>(c.phase)];
        ++inPhase[static_cast<size_t>(phase)];
        c.phase = phase;
    }

    size_t InPhase(Phase phase) const { return inPhase[static_cast<size_t>(phase)]; }

    // Once a turn, so that readers see the connections at rest between events.
    void Publish() {
        ConnectionCounts counts{open,
                                InPhase(Phase::Idle),
                                InPhase(Phase::Head) + InPhase(Phase::Body) + InPhase(Phase::Chunked),
                                InPhase(Phase::Busy) + InPhase(Phase::Writing),
                                InPhase(Phase::Draining),
                                answered};
        // Held for the copy alone, so a reader of the counts does not wait for a whole turn of the
        // loop.
        std::lock_guard lock(countsMutex);
        published = counts;
    }

    // An eventfd adds writes up, so several wakes before one read become a single event. The write
    // could only fail for lack of room if the counter were nearly full, and then the loop is being
    // woken anyway.
    void Wake() {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t ignored = ::write(wakeFd, &one, sizeof one);
    }

    void Run() {
        epoll_event events[256];
        int64_t lastSweep = Now();
        for (;;) {
            // The wait is bounded so that timeouts are noticed even without traffic. An
            // interrupted wait returns -1, which skips the events and lets the rest of the turn
            // run.
            int n = ::epoll_wait(epollFd, events, 256, static_cast<int>(kTick.count()));
            if (n < 0 && errno != EINTR) break;
            for (int i = 0; i < n; ++i) {
                uint64_t id = events[i].data.u64;
                if (id == kListenId) {
                    Accept();
                } else if (id == kWakeId) {
                    uint64_t count;
                    // The counter is reset before the list is taken, so a report that arrives in
                    // between raises a new event instead of being lost.
                    [[maybe_unused]] ssize_t ignored = ::read(wakeFd, &count, sizeof count);
                    TakeDone();
                } else if (auto it = connections.find(id); it != connections.end()) {
                    Connection& c = *it->second;
                    // Hang-ups and errors go the same way as data, because recv then reports them
                    // and the connection is closed in one place.
                    if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR | EPOLLRDHUP)) OnReadable(c);
                    // The phase is looked at again because reading may have changed it. `c` still
                    // exists even if it was just closed, since Reap runs after all events.
                    if ((events[i].events & EPOLLOUT) && c.phase == Phase::Writing) Write(c);
                }
            }
            Reap();
            // BeginStop sets listenFd to -1, so it runs once.
            if (stopping && listenFd >= 0) BeginStop();
            int64_t now = Now();
            if (now - lastSweep >= kTick.count()) {
                Sweep(now);
                Reap();
                lastSweep = now;
            }
            Publish();
            // With the listening socket gone, the loop ends when the last connection has closed or
            // the grace time is over.
            if (listenFd < 0 && (open == 0 || now >= stopDeadline)) break;
        }
        // A worker may still be writing to a busy connection: its socket is closed once the
        // workers are done.
        for (auto& [id, c] : connections) {
            if (c->phase == Phase::Busy) {
                abandoned.push_back(c->fd);
                c->fd = -1;
            }
            // Close marks the connection and leaves the map alone, so iterating over it here is
            // sound. With fd at -1 it does the bookkeeping without closing the socket.
            Close(*c);
        }
        Reap();
        Publish();
    }

    // Destroys the connections, so it may run only where no reference to one is held: Run calls it
    // between its steps.
    void Reap() {
        for (uint64_t id : closed) connections.erase(id);
        inPhase[static_cast<size_t>(Phase::Closed)] -= closed.size();
        closed.clear();
    }

    // Connections that are being answered stay, so that their clients get the answer; the rest are
    // closed at once, half-read requests included.
    void BeginStop() {
        ::epoll_ctl(epollFd, EPOLL_CTL_DEL, listenFd, nullptr);
        ::close(listenFd);
        listenFd = -1;
        stopDeadline = Now() + kStopGraceMs;
        std::vector<Connection*> ending;
        for (auto& [id, c] : connections)
            if (c->phase != Phase::Busy && c->phase != Phase::Writing) ending.push_back(c.get());
        for (Connection* c : ending) Close(*c);
    }

    void Accept() {
        // Accepts until nothing is waiting. The listening socket is level-triggered, so
        // connections left over after an error are reported again on the next turn.
        for (;;) {
            sockaddr_storage address{};
            socklen_t length = sizeof address;
            int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&address), &length,
                               SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                // EMFILE and the like: the backlog keeps the rest until a sweep frees room.
                return;
            }
            int yes = 1;
            // Head and body of an answer go out in one write, but a 100 Continue goes alone.
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            auto c = std::make_unique<Connection>();
            c->fd = fd;
            c->id = nextId++;
            c->peer = PeerText(address, c->peerPort);
            if (auto refusal = Admit(c->peer)) {
                std::string text = ErrorAnswer(*refusal);
                // One attempt without waiting. The connection has not been counted or entered
                // anywhere yet, so closing the socket is all the cleanup there is.
                [[maybe_unused]] ssize_t ignored = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
                ::close(fd);
                continue;
            }
            epoll_event event{};
            // Edge-triggered: a change is reported once, so reading and writing must go on until
            // EAGAIN. In return, no epoll_ctl call is needed when a connection passes to a worker
            // and back.
            event.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
            event.data.u64 = c->id;
            if (::epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &event) != 0) {
                ::close(fd);
                continue;
            }
            ++perAddress[c->peer];
            ++open;
            pressure = UnderPressure();
            Connection& added = *c;
            // EnterIdle goes through SetPhase, which first takes the connection out of its old
            // phase. Without this count the Idle counter would wrap below zero.
            ++inPhase[static_cast<size_t>(added.phase)];
            connections.emplace(c->id, std::move(c));
            EnterIdle(added, Now());
        }
    }

    // The idle connection that has waited longest, from `peer` when given. One whose next request
    // has arrived unread is not idle: it is read instead.
    Connection* OldestIdle(const std::string* peer) {
        // The iterator moves on before the connection is used, because OnReadable may take that
        // entry out of the list.
        for (auto it = idle.begin(); it != idle.end();) {
            Connection& c = *connections.at(*it);
            ++it;
            if (peer && c.peer != *peer) continue;
            char byte;
            // Peeking leaves the byte in the socket for the real read.
            bool quiet = ::recv(c.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) < 0 &&
                         (errno == EAGAIN || errno == EWOULDBLOCK);
            if (quiet) return &c;
            // Bytes, the end or an error: reading takes it on from here.
            OnReadable(c);
        }
        return nullptr;
    }

    // Room for one more connection from `peer`, made by closing idle ones where needed.
    std::optional<ApiError> Admit(const std::string& peer) {
        auto from = perAddress.find(peer);
        if (from != perAddress.end() && from->second >= limits.maxConnectionsPerAddress) {
            if (Connection* oldest = OldestIdle(&peer)) Close(*oldest);
            // Looked up again because the search and the close can both have erased this address's
            // entry, which leaves the old iterator invalid.
            from = perAddress.find(peer);
            if (from != perAddress.end() && from->second >= limits.maxConnectionsPerAddress)
                return Unavailable("TooManyConnections",
                                   "this address has " + std::to_string(from->second) +
                                       " connections open, the most one address may have");
        }
        // With a limit of 1000, an arrival at 750 open connections closes the longest idle one and
        // the total returns to 750. If none is idle, the total may grow on towards the limit.
        while (UnderPressure()) {
            Connection* oldest = OldestIdle(nullptr);
            if (!oldest) break;
            Close(*oldest);
        }
        if (open >= static_cast<size_t>(limits.maxConnections))
            return Unavailable("TooManyConnections", "the service has " + std::to_string(open) +
                                                         " connections open, the most it takes; try again");
        return std::nullopt;
    }

    // New entries go to the end and share one timeout, which keeps the list ordered by waiting
    // time.
    void EnterIdle(Connection& c, int64_t now) {
        SetPhase(c, Phase::Idle);
        c.since = now;
        c.deadline = now + limits.idleTimeoutMs;
        c.idleEntry = idle.insert(idle.end(), c.id);
        c.inIdleList = true;
    }

    // Does nothing for a connection outside the list, so Close and Refuse can call it in whatever
    // phase they find.
    void LeaveIdle(Connection& c) {
        if (!c.inIdleList) return;
        idle.erase(c.idleEntry);
        c.inIdleList = false;
    }

    // May be called twice; the second call does nothing. It undoes what Accept counted, then
    // queues the id, since callers further up may still hold the reference.
    void Close(Connection& c) {
        if (c.phase == Phase::Closed) return;
        LeaveIdle(c);
        if (c.fd >= 0) ::close(c.fd);
        if (--perAddress[c.peer] <= 0) perAddress.erase(c.peer);
        --open;
        pressure = UnderPressure();
        SetPhase(c, Phase::Closed);
        closed.push_back(c.id);
    }

    // Ends what has run past its time. The head limit is measured from `since`, so the shorter one
    // used under pressure also applies to heads that had begun before.
    void Sweep(int64_t now) {
        int64_t headLimit = UnderPressure() ? limits.headTimeoutUnderPressureMs : limits.headTimeoutMs;
        std::vector<Connection*> late;
        for (auto& [id, c] : connections) {
            bool over = now >= c->deadline;
            if (c->phase == Phase::Head && now >= c->since + headLimit) over = true;
            // Busy is left out because a worker is using the socket.
            if (over && c->phase != Phase::Busy && c->phase != Phase::Closed) late.push_back(c.get());
        }
        for (Connection* c : late) {
            switch (c->phase) {
                case Phase::Head:
                    Refuse(*c, ApiError{408, "RequestTimeout",
                                        "the request head did not arrive within " +
                                            std::to_string(headLimit) + " ms"});
                    break;
                case Phase::Body:
                case Phase::Chunked:
                    Refuse(*c, ApiError{408, "RequestTimeout",
                                        "the request body did not arrive within " +
                                            std::to_string(limits.bodyTimeoutMs) + " ms"});
                    break;
                default:
                    // Idle past its time, a drain over, or an answer the client does not read.
                    Close(*c);
                    break;
            }
        }
    }

    // Alternates between using up what is buffered and reading more, until the socket is empty or
    // the connection is no longer the loop's to read. Once a request is handed over, further bytes
    // wait in the kernel, which slows down a client that sends faster than it is answered.
    void OnReadable(Connection& c) {
        char buffer[kReadChunk];
        for (;;) {
            // Comes before the read because bytes may already be buffered when Write calls this
            // after an answer.
            if (c.phase != Phase::Draining) Advance(c);
            if (c.phase == Phase::Busy || c.phase == Phase::Writing || c.phase == Phase::Closed) return;
            ssize_t got = ::recv(c.fd, buffer, sizeof buffer, 0);
            if (got > 0) {
                if (c.phase == Phase::Draining) continue;
                // The first bytes of a request start the clock for its head. Later bytes do not
                // move the deadline, so sending slowly does not gain time.
                if (c.phase == Phase::Idle) {
                    LeaveIdle(c);
                    SetPhase(c, Phase::Head);
                    c.since = Now();
                    c.deadline = c.since + limits.headTimeoutMs;
                }
                c.in.append(buffer, static_cast<size_t>(got));
                continue;
            }
            if (got < 0 && errno == EINTR) continue;
            // The socket is empty, so the next arrival raises a new event.
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            // The client went, or half-closed: a request it has not finished sending never will be.
            Close(c);
            return;
        }
    }

    // Makes what progress the buffered bytes allow.
    void Advance(Connection& c) {
        // Goes round as long as one step leads to the next, as when a head and its body arrive
        // together. A helper that returns false has run out of bytes, refused the request or
        // handed it over.
        for (;;) {
            switch (c.phase) {
                case Phase::Idle:
                    if (c.Buffered() == 0) return;
                    LeaveIdle(c);
                    SetPhase(c, Phase::Head);
                    c.since = Now();
                    c.deadline = c.since + limits.headTimeoutMs;
                    break;
                case Phase::Head:
                    if (!ReadHead(c)) return;
                    break;
                case Phase::Body: {
                    // Takes no more than the declared length; bytes beyond it stay in `in`.
                    size_t take = std::min(c.bodyLeft, c.Buffered());
                    c.body.append(c.in, c.at, take);
                    c.Consume(take);
                    c.bodyLeft -= take;
                    if (c.bodyLeft == 0) Dispatch(c);
                    return;
                }
                case Phase::Chunked:
                    if (!ReadChunks(c)) return;
                    break;
                default:
                    return;
            }
        }
    }

    // True when the head was complete and the connection moved on; false to wait for more.
    bool ReadHead(Connection& c) {
        Head head =
            ParseHead(std::string_view(c.in.data() + c.at, c.Buffered()), limits.maxHeadBytes, maxBody);
        // The buffer is untouched, so the next attempt sees the same bytes and the new ones.
        if (head.kind == Head::Kind::Incomplete) return false;
        if (head.kind == Head::Kind::Refused) {
            Refuse(c, head.refusal);
            return false;
        }
        c.Consume(head.size);
        c.head = std::move(head.reframed);
        c.body.clear();
        c.closeAfter = head.closeAfter;
        // The body gets a time limit of its own, counted from the end of the head.
        c.since = Now();
        c.deadline = c.since + limits.bodyTimeoutMs;
        // A client whose whole body is already buffered is not waiting for permission, so it is
        // not sent a 100 Continue.
        bool bodyComing = head.chunked || (head.length && *head.length > c.Buffered());
        if (head.expectContinue && bodyComing) {
            static constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
            [[maybe_unused]] ssize_t ignored = ::send(c.fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL);
        }
        if (head.chunked) {
            SetPhase(c, Phase::Chunked);
            c.chunk = ChunkPart::Size;
        } else if (head.length && *head.length > 0) {
            SetPhase(c, Phase::Body);
            c.bodyLeft = *head.length;
        } else {
            Dispatch(c);
        }
        return true;
    }

    // True when the last chunk and the trailers are in and the request went on; false to wait.
    bool ReadChunks(Connection& c) {
        for (;;) {
            // Taken anew on each round, because Consume may have moved or cleared the buffer
            // behind the last view.
            std::string_view buffered(c.in.data() + c.at, c.Buffered());
            switch (c.chunk) {
                case ChunkPart::Size: {
                    size_t end = buffered.find("\r\n");
                    if (end == std::string_view::npos) {
                        if (buffered.size() > kMaxChunkLine) return FailChunks(c);
                        return false;
                    }
                    // Whatever follows a ';' is a chunk extension and is ignored: "1a;x=y" gives
                    // 26. Without a ';' the search returns npos, larger than `end`, so the line
                    // end decides.
                    std::string_view size = Trim(buffered.substr(0, std::min(end, buffered.find(';'))));
                    // Eight hex digits are at most 0xFFFFFFFF, which stoul can hold here.
                    if (size.empty() || size.size() > 8 ||
                        size.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
                        return FailChunks(c);
                    size_t n = std::stoul(std::string(size), nullptr, 16);
                    c.Consume(end + 2);
                    if (n == 0) {
                        c.chunk = ChunkPart::Trailer;
                        break;
                    }
                    // Added up before the chunk's data is taken, so the collected body does not
                    // pass maxBody even though the client never announced a total.
                    if (c.body.size() + n > maxBody) {
                        RefuseBodyTooLarge(c, c.body.size() + n);
                        return false;
                    }
                    c.bodyLeft = n;
                    c.chunk = ChunkPart::Data;
                    break;
                }
                case ChunkPart::Data: {
                    size_t take = std::min(c.bodyLeft, buffered.size());
                    c.body.append(buffered.substr(0, take));
                    c.Consume(take);
                    c.bodyLeft -= take;
                    if (c.bodyLeft > 0) return false;
                    c.chunk = ChunkPart::DataEnd;
                    break;
                }
                case ChunkPart::DataEnd:
                    // The CRLF after the data may be split between two reads, so a single byte
                    // waits for the other.
                    if (buffered.size() < 2) return false;
                    if (buffered.substr(0, 2) != "\r\n") return FailChunks(c);
                    c.Consume(2);
                    c.chunk = ChunkPart::Size;
                    break;
                case ChunkPart::Trailer: {
                    // Trailers are read and dropped: nothing of ours is sent in them.
                    size_t end = buffered.find("\r\n");
                    if (end == std::string_view::npos) {
                        if (buffered.size() > limits.maxHeadBytes) return FailChunks(c);
                        return false;
                    }
                    c.Consume(end + 2);
                    // An empty line ends the trailers. The result is false because Advance has
                    // nothing more to do once a worker has the request.
                    if (end == 0) {
                        Dispatch(c);
                        return false;
                    }
                    break;
                }
            }
        }
    }

    // Always false, so ReadChunks can refuse and return in one statement.
    bool FailChunks(Connection& c) {
        Refuse(c, BadRequest("RequestInvalid", "the chunked request body is malformed"));
        return false;
    }

    // The size is "at least", because a chunked body shows its length chunk by chunk.
    void RefuseBodyTooLarge(Connection& c, size_t atLeast) {
        Refuse(c, TooLarge("BodyTooLarge", "the request body has at least " + std::to_string(atLeast) +
                                               " bytes; no endpoint takes more than " +
                                               std::to_string(maxBody)));
    }

    // Answers with `error` and ends the connection once the client had time to read it.
    void Refuse(Connection& c, const ApiError& error) {
        // Called only in phases where the loop owns the socket. Buffered input is thrown away:
        // once framing has failed, there is no telling where a next request would begin.
        LeaveIdle(c);
        c.in.clear();
        c.at = 0;
        c.body.clear();
        c.body.shrink_to_fit();
        c.out = ErrorAnswer(error);
        c.outAt = 0;
        c.closeAfter = true;
        c.refused = true;
        SetPhase(c, Phase::Writing);
        // Time to write the answer. Write sets the same span again for draining, so a refused
        // connection can last about twice kDrainMs.
        c.deadline = Now() + kDrainMs;
        Write(c);
    }

    // Turns whatever framing the client used into one form, so the handler always sees a
    // Content-Length and does not deal with chunks. A chunked body of five bytes arrives as
    // "Content-Length: 5".
    void Dispatch(Connection& c) {
        WireRequest request;
        request.bytes = std::move(c.head);
        // The re-framed head ends after its last header line, so this adds the final header and
        // the blank line.
        request.bytes += "Content-Length: " + std::to_string(c.body.size()) + "\r\n\r\n";
        request.bytes += c.body;
        c.body.clear();
        request.peerAddress = c.peer;
        request.peerPort = c.peerPort;
        request.closeAfter = c.closeAfter || stopping;
        // Set before the job is queued, as a worker may begin on it at once. From here until
        // TakeDone the loop keeps off the socket.
        SetPhase(c, Phase::Busy);
        {
            std::lock_guard lock(jobsMutex);
            jobs.push_back(Job{c.id, c.fd, std::move(request)});
            ++queued;
        }
        jobsReady.notify_one();
    }

    // Takes connections back from the workers. The list is swapped out under the lock so that
    // workers are not held up while the loop writes.
    void TakeDone() {
        std::vector<Done> ready;
        {
            std::lock_guard lock(doneMutex);
            ready.swap(done);
        }
        for (Done& d : ready) {
            auto it = connections.find(d.connection);
            if (it == connections.end() || it->second->phase != Phase::Busy) continue;
            Connection& c = *it->second;
            answered += d.answers;
            if (d.failed) {
                Close(c);
                continue;
            }
            c.out = std::move(d.unsent);
            c.outAt = 0;
            c.in.append(d.received);
            c.closeAfter = c.closeAfter || d.close || stopping;
            SetPhase(c, Phase::Writing);
            // Covers the rest of the answer as a whole and is not extended as bytes go out.
            c.deadline = Now() + limits.bodyTimeoutMs;
            // Called even if nothing is left to send, because Write also decides whether to close
            // or wait for the next request. It cannot wait for an event: the socket may have
            // become writable while Busy, when that was ignored.
            Write(c);
        }
    }

    // Sends what it can, then settles the connection's future. It may close the connection or
    // begin its next request, so callers must not assume a phase afterwards.
    void Write(Connection& c) {
        while (c.outAt < c.out.size()) {
            ssize_t sent = ::send(c.fd, c.out.data() + c.outAt, c.out.size() - c.outAt, MSG_NOSIGNAL);
            if (sent > 0) {
                c.outAt += static_cast<size_t>(sent);
                continue;
            }
            if (sent < 0 && errno == EINTR) continue;
            // Still in Writing; the event for new room in the socket brings the loop back here.
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            Close(c);
            return;
        }
        c.out.clear();
        // Gives back the memory of a large answer, which an idle connection would otherwise hold
        // on to.
        c.out.shrink_to_fit();
        if (c.closeAfter) {
            if (!c.refused) {
                Close(c);
                return;
            }
            // A refusal: what the client still sends is dropped until it reads the answer and goes.
            ::shutdown(c.fd, SHUT_WR);
            // Closing with unread input can make TCP reset the connection and cost the client the
            // answer. Ending just the sending side shows that the answer is complete while reading
            // continues.
            SetPhase(c, Phase::Draining);
            c.deadline = Now() + kDrainMs;
            OnReadable(c);
            return;
        }
        EnterIdle(c, Now());
        // Input that arrived while Busy or Writing has already used up its event, so it has to be
        // looked for now.
        OnReadable(c);
    }

    // The body of a worker thread. It answers one connection's requests until that connection has
    // to go back to the loop, and reports once for all of them.
    void Work() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(jobsMutex);
                jobsReady.wait(lock, [&] { return workersEnd || !jobs.empty(); });
                // Woken with nothing queued means the end. Jobs still waiting are answered first,
                // even after workersEnd is set.
                if (jobs.empty()) return;
                job = std::move(jobs.front());
                jobs.pop_front();
                --queued;
            }
            Done finished{job.connection, {}, false, false, {}};
            for (;;) {
                WireAnswer answer = Answer(job.request);
                ++finished.answers;
                finished.close = answer.close || job.request.closeAfter;
                // An unfinished answer, a broken socket and a connection to be closed all go back
                // to the loop; a worker never closes a socket.
                if (!Send(job.fd, answer.bytes, finished) || finished.close) break;
                if (!NextRequest(job.fd, finished.received, job.request)) break;
            }
            bool first;
            {
                std::lock_guard lock(doneMutex);
                // Only the report that finds the list empty wakes the loop; later ones are picked
                // up by the same TakeDone.
                first = done.empty();
                done.push_back(std::move(finished));
            }
            if (first) Wake();
        }
    }

    WireAnswer Answer(const WireRequest& request) {
        WireAnswer answer;
        try {
            answer = handler(request);
        } catch (const std::exception& e) {
            Log(LogLevel::Error, std::string("answering a request failed: ") + e.what());
        }
        // Covers a handler that threw as well as one that returned nothing, so the client gets an
        // answer in both cases.
        if (answer.bytes.empty())
            answer =
                WireAnswer{ErrorAnswer(ApiError{500, "InternalError",
                                                "the service failed while answering; the failure is logged"}),
                           true};
        return answer;
    }

    // True when all of `bytes` went out; otherwise the rest is left to the loop, or the
    // connection failed.
    bool Send(int fd, const std::string& bytes, Done& finished) {
        size_t at = 0;
        while (at < bytes.size()) {
            ssize_t sent = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent > 0) {
                at += static_cast<size_t>(sent);
            } else if (sent < 0 && errno == EINTR) {
                continue;
            } else {
                // A full socket buffer is no failure: the rest is handed to the loop, so a slow
                // reader does not tie up a worker. Other errors mark the connection for closing.
                finished.failed = !(sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
                if (!finished.failed) finished.unsent = bytes.substr(at);
                return false;
            }
        }
        return true;
    }

    // A client that sends its next request straight away keeps its worker, as it would with a
    // thread per connection, instead of paying two hand-overs per request. Anything slower or
    // out of the ordinary, or other requests waiting for a worker, send it back to the loop.
    bool NextRequest(int fd, std::string& received, WireRequest& request) {
        for (;;) {
            if (stopping) return false;
            Head head = ParseHead(received, limits.maxHeadBytes, maxBody);
            // Left to the loop, which has the code for refusals, chunks and 100 Continue.
            if (head.kind == Head::Kind::Refused ||
                (head.kind == Head::Kind::Complete && (head.chunked || head.expectContinue)))
                return false;
            if (head.kind == Head::Kind::Complete) {
                size_t length = head.length.value_or(0);
                // ParseHead has bounded the length by maxBody, so the sum stays small.
                if (received.size() >= head.size + length) {
                    request.bytes = std::move(head.reframed);
                    request.bytes += "Content-Length: " + std::to_string(length) + "\r\n\r\n";
                    request.bytes.append(received, head.size, length);
                    received.erase(0, head.size + length);
                    // The peer's address and port are not touched: the request object is reused
                    // for the same connection.
                    request.closeAfter = head.closeAfter;
                    return true;
                }
            }
            // Tested only when no whole request is at hand, so one that has fully arrived is
            // answered even while others queue.
            if (queued.load() > 0 || pressure.load()) return false;
            pollfd ready{fd, POLLIN, 0};
            // The wait applies to each read, not to the request as a whole. A timeout or an error
            // ends the worker's hold on the connection.
            if (::poll(&ready, 1, limits.lingerMs) <= 0) return false;
            char buffer[16384];
            ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            // The end of the connection, or an error, is the loop's to see again.
            if (got <= 0) return false;
            received.append(buffer, static_cast<size_t>(got));
        }
    }
};

Listener::Listener(std::unique_ptr<Loop> loop) : loop_(std::move(loop)) {}

// The threads use the Loop through a plain pointer, so they must have ended before loop_ is
// destroyed.
Listener::~Listener() {
    Stop();
}

// The port actually bound, which differs from the one asked for when that was 0.
int Listener::port() const {
    return loop_->port;
}

// A snapshot from the end of the loop's last turn, to be read from any thread.
ConnectionCounts Listener::counts() const {
    std::lock_guard lock(loop_->countsMutex);
    return loop_->published;
}

// Sets everything up before the first thread starts, so a failure on the way leaves only
// descriptors behind, and ~Loop closes those.
Result<std::unique_ptr<Listener>> Listener::Start(const std::string& address, int port,
                                                  const ConnectionLimits& limits, size_t maxBodyBytes,
                                                  int workers, Handler handler, const Clock* clock) {
    auto fail = [&](const std::string& why) {
        return ApiError{500, "StartFailed",
                        "cannot listen on " + address + ":" + std::to_string(port) + ": " + why};
    };
    if (port < 0 || port > 65535) return fail("not a port number");
    auto loop = std::make_unique<Loop>();
    loop->limits = limits;
    loop->maxBody = maxBodyBytes;
    loop->handler = std::move(handler);
    // Not owned: a clock passed in must outlive the listener. Null keeps the steady clock.
    if (clock) loop->clock = clock;

    // Every connection is a descriptor: take what the system allows, and stay below it.
    rlimit files{};
    // Raises the soft limit to the hard one, for the whole process.
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    // Keeps 256 descriptors for other uses: with a limit of 1024 and 5000 connections configured,
    // 768 are allowed. At least one connection is always permitted.
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
        loop->limits.maxConnections =
            std::max(1, std::min<int>(limits.maxConnections, static_cast<int>(files.rlim_cur) - 256));

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    if (int error = ::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found); error != 0)
        return fail(::gai_strerror(error));
    std::string why = "no address";
    // Stops at the first address that can be bound, so a name with both an IPv4 and an IPv6
    // address is served on one of them.
    for (addrinfo* a = found; a && loop->listenFd < 0; a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        // Without SO_REUSEPORT, which would let a second service share the port unnoticed.
        int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 4096) == 0) {
            loop->listenFd = fd;
        } else {
            why = std::strerror(errno);
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    if (loop->listenFd < 0) return fail(why);
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(loop->listenFd, reinterpret_cast<sockaddr*>(&bound), &length);
    // Called for the port alone: with port 0 the system has picked one.
    PeerText(bound, loop->port);

    loop->epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    loop->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (loop->epollFd < 0 || loop->wakeFd < 0) return fail(std::strerror(errno));
    epoll_event event{};
    // Level-triggered for both descriptors here, unlike connections: Accept may stop while more
    // are waiting.
    event.events = EPOLLIN;
    event.data.u64 = kListenId;
    ::epoll_ctl(loop->epollFd, EPOLL_CTL_ADD, loop->listenFd, &event);
    event.data.u64 = kWakeId;
    ::epoll_ctl(loop->epollFd, EPOLL_CTL_ADD, loop->wakeFd, &event);

    // The Loop stays at this address when the unique_ptr moves into the Listener, so the threads
    // can keep the pointer.
    Loop* raw = loop.get();
    for (int i = 0; i < std::max(1, workers); ++i) raw->workers.emplace_back([raw] { raw->Work(); });
    raw->thread = std::thread([raw] { raw->Run(); });
    return std::unique_ptr<Listener>(new Listener(std::move(loop)));
}

// Waits for handlers still running, however long they take, and must not be called from one, since
// it would be joining its own thread.
void Listener::Stop() {
    Loop& loop = *loop_;
    // Held to the end, so a second caller returns only when the stop is complete.
    std::lock_guard lock(loop.stopMutex);
    if (loop.stopped) return;
    loop.stopped = true;
    loop.stopping = true;
    // Spares the loop from finding out at its next tick.
    loop.Wake();
    // The loop goes first because it alone adds jobs. Told to end earlier, the workers could be
    // gone while it still queued a request.
    if (loop.thread.joinable()) loop.thread.join();
    {
        std::lock_guard jobs(loop.jobsMutex);
        loop.workersEnd = true;
    }
    loop.jobsReady.notify_all();
    for (std::thread& worker : loop.workers) worker.join();
    // No thread is left that could write to these sockets.
    for (int fd : loop.abandoned) ::close(fd);
}

}  // namespace korvex::backend
