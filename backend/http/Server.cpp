/*
 * Brings up the backend on one database file and serves HTTP from it. Start builds the parts in
 * dependency order: lock, content, storage, service, router, listener. A request read whole by the
 * listener goes to the router, which feeds its bytes to httplib through an in-memory stream and
 * collects the answer in a string; in-process callers enter at the same point. A failing step
 * returns its error, and destroying the half-built server releases what it already held.
 */
#include "backend/http/Server.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "backend/config/Content.h"
#include "backend/core/Log.h"
#include "backend/http/Listener.h"
#include "backend/http/Routes.h"
#include "backend/service/GameService.h"
#include "backend/storage/SqliteStorage.h"

namespace korvex::backend {
namespace {

ApiError StartFailure(const std::string& what) {
    return ApiError{500, "StartFailed", what};
}

// A request the listener read whole, offered to the library as if it were the connection.
class RequestStream final : public httplib::Stream {
public:
    RequestStream(const WireRequest& request, std::string& out) : request_(request), out_(out) {}
    bool is_readable() const override { return at_ < request_.bytes.size(); }
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override {
        // Reads in pieces: with 10 bytes held and 8 already read, a request for 4 copies 2. After
        // that n is 0, which httplib takes as the end of the input. at_ never passes the size, so
        // the subtraction cannot wrap.
        size_t n = std::min(size, request_.bytes.size() - at_);
        std::memcpy(ptr, request_.bytes.data() + at_, n);
        at_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, size_t size) override {
        out_.append(ptr, size);
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = request_.peerAddress;
        port = request_.peerPort;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip.clear();
        port = 0;
    }
    socket_t socket() const override { return INVALID_SOCKET; }

private:
    const WireRequest& request_;
    std::string& out_;
    size_t at_ = 0;
};

}  // namespace

// The library's request parsing, routing and answer writing, run on requests the listener has
// already read whole; the library never touches a socket.
class Server::Router : public httplib::Server {
public:
    WireAnswer Answer(const WireRequest& request) {
        WireAnswer answer;
        RequestStream stream(request, answer.bytes);
        // process_request is protected in httplib::Server, hence the derived class. It writes
        // through the stream into answer.bytes and reports through answer.close whether the
        // connection must end.
        process_request(stream, request.closeAfter, answer.close, [](httplib::Request&) {});
        return answer;
    }
};

Result<std::unique_ptr<Server>> Server::Start(ServerOptions options) {
    std::unique_ptr<Server> server(new Server());
    server->options_ = std::move(options);
    const ServerOptions& opts = server->options_;
    if (auto checked = CheckConfig(opts.config); !checked) return checked.error();
    if (opts.database.empty()) return StartFailure("no database file was given");

    // Two services on one file would each trust their own memory: the second is refused.
    std::filesystem::path lockPath = opts.database;
    lockPath += ".lock";
    // The flock counts, not the file's existence: the kernel drops it when the process dies, so a
    // leftover .lock file blocks nobody. O_CLOEXEC keeps an exec'd child from inheriting the
    // descriptor and holding the lock on.
    server->lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (server->lockFd_ < 0) return StartFailure(lockPath.string() + ": " + std::strerror(errno));
    if (::flock(server->lockFd_, LOCK_EX | LOCK_NB) != 0)
        return StartFailure(opts.database.string() + " is in use by another running service");

    auto content = LoadContent(opts.contentDir);
    if (!content) return content.error();
    // Said once here, rather than found out by every client as one 404 per image.
    int missingImages = 0;
    for (const CatalogItem& item : content.value().catalog)
        if (!item.itemImage.empty() && !std::filesystem::is_regular_file(opts.contentDir / item.itemImage))
            ++missingImages;
    if (missingImages > 0)
        Log(LogLevel::Warning, std::to_string(missingImages) + " catalogue images are not in " +
                                   (opts.contentDir / "images").string() +
                                   "; they are answered 404 ImageNotFound");
    auto storage = SqliteStorage::Open(opts.database, opts.config.sync);
    if (!storage) return storage.error();
    server->storage_ = std::move(storage.value());
    const Clock& clock = opts.clock ? *opts.clock : server->systemClock_;
    // Moves the content out, so the image check above has to come before this.
    auto service = GameService::Create(*server->storage_, clock, std::move(content.value()), opts.config);
    if (!service) return service.error();
    server->service_ = std::move(service.value());

    auto router = std::make_unique<Router>();
    router->set_keep_alive_max_count(100000);
    // Whole seconds, at least one: 1500 ms gives 1, and 400 ms would give 0 but is raised to 1.
    router->set_keep_alive_timeout(std::max<int64_t>(1, opts.config.connections.idleTimeoutMs / 1000));
    router->set_payload_max_length(opts.config.limits.maxAdminBodyBytes);
    InstallRoutes(*router, *server->service_);
    std::filesystem::path images = opts.contentDir / "images";
    if (std::filesystem::is_directory(images)) router->set_mount_point("/images", images.string());
    if (opts.config.accessLog) {
        // The path only: query strings may carry what must not be logged.
        router->set_logger([](const httplib::Request& request, const httplib::Response& response) {
            Log(LogLevel::Info, request.method + " " + request.path + " " + std::to_string(response.status));
        });
    }
    // Stored before the listener starts, because its callback keeps the raw pointer and may run at
    // once on another thread.
    server->router_ = std::move(router);
    auto listener = Listener::Start(
        opts.bindAddress, opts.port, opts.config.connections, opts.config.limits.maxAdminBodyBytes,
        opts.config.threads,
        [raw = server->router_.get()](const WireRequest& request) { return raw->Answer(request); },
        opts.connectionClock);
    if (!listener) return listener.error();
    server->listener_ = std::move(listener.value());
    // Read back from the listener, since the requested port may be 0; url() depends on it.
    server->port_ = server->listener_->port();
    Log(LogLevel::Info, "listening on " + server->url() + " with database " + opts.database.string());
    return server;
}

Server::Server() = default;

// The order matters: no request may be running when the service goes, the service uses the
// storage, and the lock is released only once the database is closed, so a successor cannot open
// it too early.
Server::~Server() {
    Stop();
    service_.reset();
    storage_.reset();
    if (lockFd_ >= 0) ::close(lockFd_);
}

std::string Server::url() const {
    return "http://" + options_.bindAddress + ":" + std::to_string(port_);
}

// Needs no null check: Start returns a server only with listener_ set, and Stop leaves the object
// in place.
ConnectionCounts Server::connections() const {
    return listener_->counts();
}

WireAnswer Server::Answer(const WireRequest& request) {
    return router_->Answer(request);
}

void Server::Stop() {
    // listener_ is still null when the destructor runs after a Start that failed early.
    if (listener_) listener_->Stop();
}

}  // namespace korvex::backend
