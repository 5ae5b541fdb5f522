// korvex-backend: the game backend service.
//   korvex-backend --db FILE [--port N] [--bind ADDRESS] [--content DIR] [--config FILE]
// Prints "korvex-backend listening on http://ADDRESS:PORT" once it serves (with --port 0 the
// port is chosen by the system), and stops cleanly on SIGINT or SIGTERM. The admin key and the
// feedback token come from the config file or KORVEX_ADMIN_KEY / KORVEX_FEEDBACK_TOKEN.
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#include "backend/core/Log.h"
#include "backend/http/Server.h"
#include "tools/CommandLine.h"

namespace {

using namespace korvex::backend;

int Fail(const std::string& why) {
    return korvex::tools::Fail("korvex-backend", why);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"The Korvex game backend service"};
    ServerOptions options;
    std::string database, content = options.contentDir.string(), configFile, sync, logLevel = "info";
    int threads = 0;
    bool accessLog = false;
    app.add_option("--db", database, "SQLite database file (created when missing)")->required();
    app.add_option("--port", options.port, "port to listen on; 0 picks a free one")
        ->check(korvex::tools::Within(0, 65535))
        ->capture_default_str();
    app.add_option("--bind", options.bindAddress, "address to listen on")->capture_default_str();
    app.add_option("--content", content, "content folder with settings/ and backend/")->capture_default_str();
    app.add_option("--config", configFile, "JSON configuration file");
    app.add_option("--threads", threads, "HTTP worker threads (one answers one whole request at a time)")
        ->check(korvex::tools::Within(ServiceConfig::kMinThreads, ServiceConfig::kMaxThreads));
    app.add_option("--sync", sync,
                   "commit durability: full (survives power loss) or normal (survives crashes)")
        ->check(CLI::IsMember({"full", "normal"}));
    app.add_flag("--access-log", accessLog, "log every request (method, path, status)");
    app.add_option("--log-level", logLevel, "debug, info, warning, error or off")
        ->check(CLI::IsMember({"debug", "info", "warning", "error", "off"}));
    if (auto stop = korvex::tools::ParseCommandLine(app, argc, argv, "korvex-backend")) return *stop;
    SetLogLevel(logLevel == "debug"     ? LogLevel::Debug
                : logLevel == "warning" ? LogLevel::Warning
                : logLevel == "error"   ? LogLevel::Error
                : logLevel == "off"     ? LogLevel::Off
                                        : LogLevel::Info);

    options.database = database;
    options.contentDir = content;
    if (!configFile.empty())
        if (auto read = ReadConfigFile(configFile, options.config); !read) return Fail(read.error().message);
    ReadConfigEnvironment(options.config);
    if (!sync.empty()) options.config.sync = sync == "full" ? SyncMode::Full : SyncMode::Normal;
    if (threads > 0) options.config.threads = threads;
    if (accessLog) options.config.accessLog = true;
    if (options.config.adminKey.empty())
        Log(LogLevel::Warning, "no admin key configured: operator endpoints are off");

    // Signals are taken by sigwait below, on this thread only: block them before any thread starts.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    auto server = Server::Start(options);
    if (!server) return Fail(server.error().message);
    std::printf("korvex-backend listening on %s\n", server.value()->url().c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    Log(LogLevel::Info, std::string("stopping on ") + (received == SIGINT ? "SIGINT" : "SIGTERM"));
    server.value()->Stop();
    server.value().reset();
    return 0;
}
