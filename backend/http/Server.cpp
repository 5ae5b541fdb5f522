/*
 * Brings the whole service up in order and takes it down in reverse. Starting checks the
 * configuration, locks the database, loads content, opens storage, creates the service, and then
 * binds and runs the listener on its own thread. Each stage uses the ones before it, and a failure
 * returns an error while the partly built server cleans up after itself. Shutdown joins the
 * listener before the service and storage go away, and gives up the lock last.
 */
#include "backend/http/Server.h"

#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "backend/config/Content.h"
#include "backend/core/Log.h"
#include "backend/http/Routes.h"
#include "backend/service/GameService.h"
#include "backend/storage/SqliteStorage.h"

namespace korvex::backend {
namespace {

// Start failures use the same error type as request failures, so one Result can carry both.
ApiError StartFailure(const std::string& what) {
    return ApiError{500, "StartFailed", what};
}

}  // namespace

Result<std::unique_ptr<Server>> Server::Start(ServerOptions options) {
    std::unique_ptr<Server> server(new Server());
    server->options_ = std::move(options);
    // The argument has been moved from, so everything below reads the stored copy. The clock
    // pointer in it is not owned.
    const ServerOptions& opts = server->options_;
    if (auto checked = CheckConfig(opts.config); !checked) return checked.error();
    if (opts.database.empty()) return StartFailure("no database file was given");

    // Two services on one file would each trust their own memory: the second is refused.
    std::filesystem::path lockPath = opts.database;
    // Appends to the file name without a separator: "game.db" is locked through "game.db.lock".
    // The file itself stays behind; what counts is the lock held on it.
    lockPath += ".lock";
    server->lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (server->lockFd_ < 0) return StartFailure(lockPath.string() + ": " + std::strerror(errno));
    // LOCK_NB makes a second service fail at once instead of waiting. The lock lasts as long as
    // the descriptor stays open, so it is kept in the server.
    if (::flock(server->lockFd_, LOCK_EX | LOCK_NB) != 0)
        return StartFailure(opts.database.string() + " is in use by another running service");

    auto content = LoadContent(opts.contentDir);
    if (!content) return content.error();
    auto storage = SqliteStorage::Open(opts.database, opts.config.sync);
    if (!storage) return storage.error();
    server->storage_ = std::move(storage.value());
    // The fallback clock is a member, so it lives as long as the service that uses it.
    const Clock& clock = opts.clock ? *opts.clock : server->systemClock_;
    auto service = GameService::Create(*server->storage_, clock, std::move(content.value()), opts.config);
    if (!service) return service.error();
    server->service_ = std::move(service.value());

    auto http = std::make_unique<httplib::Server>();
    int threads = opts.config.threads;
    // httplib takes ownership of the returned pool. A worker stays with its connection while that
    // is kept alive, so the thread count limits the connections served at once.
    http->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    http->set_keep_alive_max_count(100000);
    http->set_keep_alive_timeout(5);
    http->set_read_timeout(10);
    http->set_write_timeout(10);
    // The larger allowance for admin routes has to pass here; Dispatch applies the limit of the
    // route itself.
    http->set_payload_max_length(opts.config.limits.maxAdminBodyBytes);
    // Headers and body go out in separate writes; with Nagle's algorithm the second waits for the
    // client's delayed ACK, 40 ms on Linux.
    http->set_tcp_nodelay(true);
    // Without SO_REUSEPORT, which would let a second service share the port unnoticed.
    http->set_socket_options([](socket_t socket) {
        // SO_REUSEADDR lets a restarted service bind its port while old connections are still in
        // TIME_WAIT.
        int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    InstallRoutes(*http, *server->service_);
    std::filesystem::path images = opts.contentDir / "images";
    if (std::filesystem::is_directory(images)) http->set_mount_point("/images", images.string());
    if (opts.config.accessLog) {
        // The path only: query strings may carry what must not be logged.
        http->set_logger([](const httplib::Request& request, const httplib::Response& response) {
            Log(LogLevel::Info, request.method + " " + request.path + " " + std::to_string(response.status));
        });
    }

    if (opts.port == 0) {
        server->port_ = http->bind_to_any_port(opts.bindAddress);
        if (server->port_ < 0) return StartFailure("cannot listen on " + opts.bindAddress);
    } else {
        if (!http->bind_to_port(opts.bindAddress, opts.port))
            return StartFailure("cannot listen on " + opts.bindAddress + ":" + std::to_string(opts.port));
        server->port_ = opts.port;
    }
    // Stored before the thread starts so that Stop can reach it. Moving the unique_ptr leaves the
    // object in place, so the raw pointer stays valid until the thread is joined.
    server->http_ = std::move(http);
    server->listener_ = std::thread([raw = server->http_.get()] { raw->listen_after_bind(); });
    // stop() is a no-op until the listener runs, so Start returns only once it does.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server->http_->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!server->http_->is_running()) return StartFailure("the listener did not start");
    Log(LogLevel::Info, "listening on " + server->url() + " with database " + opts.database.string());
    return server;
}

Server::~Server() {
    // No request may be running once the service is destroyed. The service refers to the storage
    // and so goes first; both are reset by hand because the lock must not be released while the
    // database is still open.
    Stop();
    service_.reset();
    storage_.reset();
    if (lockFd_ >= 0) ::close(lockFd_);
}

std::string Server::url() const {
    return "http://" + options_.bindAddress + ":" + std::to_string(port_);
}

void Server::Stop() {
    // Stopping ends the accept loop, and the join then waits for the listener to finish its
    // workers. Both tests make a repeated call, or one on a server that never got as far as
    // listening, do nothing harmful.
    if (http_) http_->stop();
    if (listener_.joinable()) listener_.join();
}

}  // namespace korvex::backend
