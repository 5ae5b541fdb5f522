/*
 * Fills a ServiceConfig from a JSON file and then from the environment, and checks the secrets
 * that result. ReadConfigFile has to run before ReadConfigEnvironment for the environment to win,
 * and CheckConfig belongs after both, since neither reader judges a secret's length or characters.
 * A key that a source does not give leaves the config as it was, so defaults survive.
 */
#include "backend/config/Config.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace korvex::backend {
namespace {

using nlohmann::json;

ApiError ConfigError(const std::filesystem::path& path, const std::string& what) {
    return {500, "ConfigInvalid", path.string() + ": " + what};
}

// The cast makes bytes from 0x80 up count as large values, so UTF-8 letters pass even where char
// is signed; without it they would be negative and refused.
bool IsPrintableSecret(const std::string& secret) {
    for (char c : secret)
        if (static_cast<unsigned char>(c) < 0x21 || c == 0x7F) return false;
    return true;
}

}  // namespace

// Each key is written into config as soon as it passes, so an error half-way leaves the earlier
// keys already changed. Unknown keys are ignored.
Result<void> ReadConfigFile(const std::filesystem::path& path, ServiceConfig& config) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return ConfigError(path, "cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    // Exceptions are off and comments allowed: a syntax error comes back as a discarded value.
    json doc = json::parse(text.str(), nullptr, false, true);
    if (doc.is_discarded() || !doc.is_object()) return ConfigError(path, "is not a JSON object");
    // A missing key is a success that leaves the target alone; only a value of another type fails.
    auto text_of = [&](const char* key, std::string& out) -> bool {
        if (!doc.contains(key)) return true;
        if (!doc[key].is_string()) return false;
        out = doc[key].get<std::string>();
        return true;
    };
    if (!text_of("adminKey", config.adminKey)) return ConfigError(path, "\"adminKey\" must be text");
    if (!text_of("feedbackToken", config.feedbackToken))
        return ConfigError(path, "\"feedbackToken\" must be text");
    if (!text_of("imageBaseUrl", config.imageBaseUrl))
        return ConfigError(path, "\"imageBaseUrl\" must be text");
    // The type is tested first because get throws on text. 24 hours become 86,400,000 ms.
    if (doc.contains("sessionHours")) {
        if (!doc["sessionHours"].is_number_integer() || doc["sessionHours"].get<int64_t>() < 1 ||
            doc["sessionHours"].get<int64_t>() > 24 * 90)
            return ConfigError(path, "\"sessionHours\" must be a whole number of hours from 1 to 2160");
        config.sessionLifetimeMs = doc["sessionHours"].get<int64_t>() * kHourMs;
    }
    if (doc.contains("sync")) {
        // A value that is not text becomes empty here and ends in the error below, like any
        // unknown word.
        std::string sync = doc["sync"].is_string() ? doc["sync"].get<std::string>() : "";
        if (sync == "full")
            config.sync = SyncMode::Full;
        else if (sync == "normal")
            config.sync = SyncMode::Normal;
        else
            return ConfigError(path, "\"sync\" must be \"full\" or \"normal\"");
    }
    if (doc.contains("threads")) {
        if (!doc["threads"].is_number_integer() ||
            doc["threads"].get<int64_t>() < ServiceConfig::kMinThreads ||
            doc["threads"].get<int64_t>() > ServiceConfig::kMaxThreads)
            return ConfigError(path, "\"threads\" must be from " +
                                         std::to_string(ServiceConfig::kMinThreads) + " to " +
                                         std::to_string(ServiceConfig::kMaxThreads));
        config.threads = doc["threads"].get<int>();
    }
    if (doc.contains("accessLog")) {
        if (!doc["accessLog"].is_boolean()) return ConfigError(path, "\"accessLog\" must be true or false");
        config.accessLog = doc["accessLog"].get<bool>();
    }
    return {};
}

void ReadConfigEnvironment(ServiceConfig& config) {
    // A variable that is set but empty counts as not set, so it cannot clear a key from the file.
    if (const char* key = std::getenv("KORVEX_ADMIN_KEY"); key && *key) config.adminKey = key;
    if (const char* token = std::getenv("KORVEX_FEEDBACK_TOKEN"); token && *token)
        config.feedbackToken = token;
}

Result<void> CheckConfig(const ServiceConfig& config) {
    // An empty key passes, since empty turns the endpoints off. The length is counted in bytes.
    if (!config.adminKey.empty() && (config.adminKey.size() < 16 || !IsPrintableSecret(config.adminKey)))
        return ApiError{500, "ConfigInvalid",
                        "the admin key must be at least 16 printable characters without spaces"};
    if (!config.feedbackToken.empty() && !IsPrintableSecret(config.feedbackToken))
        return ApiError{500, "ConfigInvalid",
                        "the feedback token must be printable characters without spaces"};
    return {};
}

}  // namespace korvex::backend
