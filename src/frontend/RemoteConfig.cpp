/*
 * Reads settings from a JSON object over HTTP and answers lookups from three layers: defaults,
 * pending values and live values. Fetch hands a good answer to Accept, which stores it as pending;
 * the getters keep returning the old values until Activate copies pending to live. A lookup tries
 * the live object first and then the defaults, checking the type in both.
 */
#include "frontend/RemoteConfig.h"

#include "engine/core/Time.h"
#include "engine/platform/Log.h"
#include "online/BackendClient.h"

namespace korvex {

using VelmorLib::Playfab::BackendAnswer;
using VelmorLib::Playfab::BackendClient;
using VelmorLib::Playfab::BackendRequest;

RemoteConfig::RemoteConfig(std::string url, float timeoutSeconds) : timeoutSeconds_(timeoutSeconds) {
    // The client takes a host and each request a path: split after "scheme://host[:port]".
    const size_t scheme = url.find("://");
    const size_t slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    base_ = url.substr(0, slash);
    path_ = slash == std::string::npos ? "/" : url.substr(slash);
}

// Defined here because the header only forward-declares BackendClient, and unique_ptr needs the
// whole type to delete it.
RemoteConfig::~RemoteConfig() = default;

engine::Routine RemoteConfig::Fetch(float maxCacheAgeSeconds) {
    const double now = engine::Time::RealTime();
    if (fetched_ && fetchedAt_ >= 0 && now - fetchedAt_ < maxCacheAgeSeconds) co_return;
    if (base_.empty()) co_return;
    if (!client_) client_ = std::make_unique<BackendClient>(base_, timeoutSeconds_, 1);
    auto answer = std::make_shared<std::optional<BackendAnswer>>();
    BackendRequest request;
    request.path = path_;
    request.authorized = false;
    client_->Send(std::move(request), [answer](BackendAnswer a) { *answer = std::move(a); });
    BackendClient* client = client_.get();
    // Named: a capturing lambda in the co_await expression itself is destroyed twice by GCC 12.
    auto answered = engine::WaitUntil([client, answer] {
        client->Pump();
        return answer->has_value();
    });
    co_await answered;
    // A failure leaves the pending values and their fetch time alone, so an earlier answer can
    // still be activated.
    if ((*answer)->error) {
        engine::Log::Warning("Configuração remota não obtida: " + (*answer)->error->message);
        co_return;
    }
    if (!Accept((*answer)->body)) engine::Log::Warning("Configuração remota ignorada: não é um objeto JSON");
}

bool RemoteConfig::Accept(const nlohmann::json& body) {
    if (!body.is_object()) return false;
    fetched_ = body;
    fetchedAt_ = engine::Time::RealTime();
    return true;
}

bool RemoteConfig::Activate() {
    if (!fetched_) return false;
    // Replaces the whole object: a key gone from the new one falls back to its default.
    active_ = *fetched_;
    return true;
}

double RemoteConfig::GetDouble(std::string_view key) const {
    auto live = active_.find(key);
    if (live != active_.end() && live->is_number()) return live->get<double>();
    auto fallback = defaults_.find(std::string(key));
    return fallback != defaults_.end() && fallback->second.is_number() ? fallback->second.get<double>() : 0;
}

bool RemoteConfig::GetBool(std::string_view key) const {
    auto live = active_.find(key);
    if (live != active_.end() && live->is_boolean()) return live->get<bool>();
    auto fallback = defaults_.find(std::string(key));
    return fallback != defaults_.end() && fallback->second.is_boolean() && fallback->second.get<bool>();
}

}  // namespace korvex
