#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/content/Result.h"

namespace korvex::backend {
class Clock;
}

namespace VelmorLib::Playfab {

/// The game's own service, run inside the game when no service address is configured. Behind
/// this interface so that what only races (the headless tools) does not carry the service.
class EmbeddedService {
public:
    virtual ~EmbeddedService() = default;
    /// "http://127.0.0.1:port".
    virtual std::string url() const = 0;
    /// The feedback service's access token it was started with.
    virtual std::string feedbackToken() const = 0;
};

struct EmbeddedServiceOptions {
    std::filesystem::path database;
    std::filesystem::path contentDir;
    /// Null: the system clock.
    const korvex::backend::Clock* clock = nullptr;
};

using EmbeddedServiceStarter =
    engine::Result<std::unique_ptr<EmbeddedService>> (*)(const EmbeddedServiceOptions&);

/// Starts the service with the game's settings: the bots' runs on its boards, the environment's
/// configuration, a feedback token of this run's own when none is configured.
engine::Result<std::unique_ptr<EmbeddedService>> StartEmbeddedService(const EmbeddedServiceOptions& options);

}  // namespace VelmorLib::Playfab
