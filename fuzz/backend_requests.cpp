// Fuzz target for the backend's request handling: each input is the bytes of one HTTP request,
// answered by a running service the way a connection's are (its routes, authentication, body
// limits and every endpoint), on a database of the fuzzing process. "TICKET", "PLAYERID" and
// "ADMINKEY" in an input become a live player's session ticket, its public id and the operator key, so seeds
// reach the endpoints behind them. Any request must be answered, never crash or hang the service.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "backend/core/Clock.h"
#include "backend/core/Log.h"
#include "backend/http/Server.h"
#include "fuzz/support/ScratchFolder.h"

namespace {

using namespace korvex::backend;

constexpr const char* kAdminKey = "fuzz-operator-key-0123456789";

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

struct Service {
    korvex::fuzz::ScratchFolder scratch;
    ManualClock clock{1767225600000};  // 2026-01-01, so daily resets fall where the seeds expect
    std::unique_ptr<Server> server;
    std::string ticket;
    std::string playerId;

    Service() {
        SetLogLevel(LogLevel::Off);
        ServerOptions options;
        options.database = scratch.path() / "service.sqlite";
        options.config.adminKey = kAdminKey;
        options.config.sync = SyncMode::Normal;
        options.config.threads = 1;
        options.clock = &clock;
        auto started = Server::Start(options);
        if (!started) __builtin_trap();
        server = std::move(started.value());
        std::string body = R"({"customId":"fuzz-player","createAccount":true})";
        auto answer =
            server->Answer({"POST /v1/login HTTP/1.1\r\nHost: fuzz\r\nContent-Type: application/json\r\n"
                            "Content-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body,
                            "127.0.0.1", 40000});
        auto json =
            nlohmann::json::parse(answer.bytes.substr(answer.bytes.find("\r\n\r\n") + 4), nullptr, false);
        if (!json.contains("ticket")) __builtin_trap();
        ticket = json["ticket"];
        playerId = json["playerId"];
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Service service;
    std::string request(reinterpret_cast<const char*>(data), size);
    ReplaceAll(request, "TICKET", service.ticket);
    ReplaceAll(request, "PLAYERID", service.playerId);
    ReplaceAll(request, "ADMINKEY", kAdminKey);
    auto answer = service.server->Answer({request, "127.0.0.1", 40001});
    // A request that was read whole gets an answer with a status line.
    if (!answer.bytes.empty() && answer.bytes.rfind("HTTP/1.1 ", 0) != 0) __builtin_trap();
    // Time moves on so sessions expire and boards reset during a run too.
    service.clock.Advance(size * 1000);
    return 0;
}
