#include "online/EmbeddedService.h"

#include "backend/config/Config.h"
#include "backend/http/Server.h"
#include "online/DeviceIdentifier.h"

namespace VelmorLib::Playfab {
namespace {

class Running : public EmbeddedService {
public:
    Running(std::unique_ptr<korvex::backend::Server> server, std::string token)
        : server_(std::move(server)), token_(std::move(token)) {}
    std::string url() const override { return server_->url(); }
    std::string feedbackToken() const override { return token_; }

private:
    std::unique_ptr<korvex::backend::Server> server_;
    std::string token_;
};

}  // namespace

engine::Result<std::unique_ptr<EmbeddedService>> StartEmbeddedService(const EmbeddedServiceOptions& given) {
    korvex::backend::ServerOptions options;
    options.database = given.database;
    options.contentDir = given.contentDir;
    options.config.threads = 8;
    // A player alone on this service races the bots' runs of the daily level.
    options.config.rivalRuns = true;
    options.clock = given.clock;
    korvex::backend::ReadConfigEnvironment(options.config);
    // The service inside the game takes the game's feedback with a token of this run's own.
    if (options.config.feedbackToken.empty()) options.config.feedbackToken = RandomHexId();
    auto started = korvex::backend::Server::Start(options);
    if (!started) return engine::Failure(started.error().message);
    return std::unique_ptr<EmbeddedService>(
        std::make_unique<Running>(std::move(started.value()), options.config.feedbackToken));
}

}  // namespace VelmorLib::Playfab
