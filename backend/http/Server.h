#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "backend/config/Config.h"
#include "backend/core/Clock.h"
#include "backend/core/Error.h"
#include "backend/http/Listener.h"

namespace korvex::backend {

class GameService;
class SqliteStorage;

struct ServerOptions {
    /// The SQLite database file; created when missing. One running service per file.
    std::filesystem::path database;
    /// Where the seed content lives (settings/KorvexCatalog.json, backend/*.json).
    std::filesystem::path contentDir = KORVEX_BACKEND_CONTENT_DIR;
    std::string bindAddress = "127.0.0.1";
    /// 0 picks a free port; Server::port() tells which.
    int port = 0;
    ServiceConfig config;
    /// The service's clock; the system clock when null. Must outlive the server.
    const Clock* clock = nullptr;
    /// What the connections' deadlines run on; a SteadyClock when null. Must outlive the server.
    const Clock* connectionClock = nullptr;
};

/// The backend service listening for HTTP: the executable runs one, tests start them on
/// ephemeral loopback ports, and the game embeds one when no backend address is configured.
class Server {
public:
    /// Opens the database, loads the content, binds and starts serving on a thread of its own.
    static Result<std::unique_ptr<Server>> Start(ServerOptions options);
    /// Stops serving and closes the database after the writes in flight.
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    int port() const { return port_; }
    /// "http://ADDRESS:PORT".
    std::string url() const;
    ConnectionCounts connections() const;
    /// Stops accepting requests, closes idle connections and waits for the requests being
    /// answered; idempotent.
    void Stop();
    /// Answers one whole request the way a connection's would be, without a socket: for
    /// in-process drivers of the routes (the request fuzzer).
    WireAnswer Answer(const WireRequest& request);

    class Router;

private:
    Server();

    ServerOptions options_;
    SystemClock systemClock_;
    std::unique_ptr<SqliteStorage> storage_;
    std::unique_ptr<GameService> service_;
    std::unique_ptr<Router> router_;
    std::unique_ptr<Listener> listener_;
    int port_ = 0;
    int lockFd_ = -1;
};

}  // namespace korvex::backend
