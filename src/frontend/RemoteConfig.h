#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Routine.h"

namespace VelmorLib::Playfab {
class BackendClient;
}

namespace korvex {

/// Values the studio can change without a new build: defaults given by the game, replaced by
/// the values of a JSON object fetched over HTTP once those are activated. A key the fetched
/// object does not hold, or holds with the wrong type, reads as its default.
class RemoteConfig {
public:
    /// `url` ("http://host:port/path") of the JSON object; empty means no service, so every
    /// fetch fails at once and the defaults stay.
    explicit RemoteConfig(std::string url = {}, float timeoutSeconds = 5);
    ~RemoteConfig();
    RemoteConfig(const RemoteConfig&) = delete;
    RemoteConfig& operator=(const RemoteConfig&) = delete;

    void SetDefaults(std::map<std::string, nlohmann::json> defaults) { defaults_ = std::move(defaults); }
    /// Fetches the object into the pending values; ends when the answer came or the request
    /// failed (logged). Fetched values are cached for `maxCacheAgeSeconds`; 0 always fetches.
    engine::Routine Fetch(float maxCacheAgeSeconds);
    /// Makes the last fetched values the live ones; false when nothing was fetched.
    bool Activate();

    double GetDouble(std::string_view key) const;
    bool GetBool(std::string_view key) const;

    /// Reads an answer body into the pending values (what a fetch does with a success).
    bool Accept(const nlohmann::json& body);

private:
    std::string base_, path_;
    float timeoutSeconds_;
    std::unique_ptr<VelmorLib::Playfab::BackendClient> client_;
    std::map<std::string, nlohmann::json> defaults_;
    std::optional<nlohmann::json> fetched_;
    nlohmann::json active_ = nlohmann::json::object();
    double fetchedAt_ = -1;
};

}  // namespace korvex
