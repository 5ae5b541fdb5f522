#include "online/AnalyticsManager.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <fstream>

#include "engine/core/Singleton.h"
#include "engine/core/Time.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Log.h"
#include "online/PlayfabManager.h"

namespace VelmorLib::Analytics {
namespace {

using nlohmann::json;

// User properties are read at most this often: a burst of events refreshes them once.
constexpr float kUserPropertiesEverySeconds = 5;

struct Statics {
    engine::Ref<AnalyticsManager> instance;
};

// The service takes names and keys of letters, digits and '_' (at most 64) and values of at most
// 200 bytes: what it would refuse is mended here, so one odd event never costs its batch.
std::string Identifier(const std::string& text) {
    std::string out = text.substr(0, 64);
    for (char& c : out)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
    return out.empty() ? "_" : out;
}

std::string Value(const std::string& text) {
    if (text.size() <= 200) return text;
    size_t cut = 200;
    // Not inside a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

std::string UtcText(VelmorLib::Playfab::DateTime time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(time));
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

}  // namespace

engine::Ref<AnalyticsManager>& AnalyticsManager::Instance() {
    return engine::EngineState<Statics>().instance;
}

std::filesystem::path AnalyticsManager::LogFile() {
    return engine::DataFolder() / "analytics.jsonl";
}

void AnalyticsManager::OnCreate() {
    if (!engine::ClaimSingleton(Instance(), *this)) return;
#ifndef NDEBUG
    analyticsDebugText = true;
#endif
}

void AnalyticsManager::OnDestroy() {
    if (Instance().Get() == this) Instance().Reset();
}

void AnalyticsManager::SendEvent(const std::string& eventName,
                                 const std::vector<EventParameters>& parameters) {
    if (eventsDisabled) return;
    if (analyticsDebugText) {
        std::string text = "Event " + eventName + "\n";
        for (const EventParameters& p : parameters) text += "\t" + p.key + " = " + p.value + "\n";
        engine::Log::Info(text);
    }
    UpdateUserProperties();
    json values = json::object();
    for (const EventParameters& p : parameters) values[Identifier(p.key)] = Value(p.value);
    for (const EventParameters& p : GetDefaultParameters()) values[Identifier(p.key)] = Value(p.value);
    Record({{"name", Identifier(eventName)},
            {"time", UtcText(VelmorLib::Playfab::PlayfabManager::Now())},
            {"parameters", std::move(values)}},
           true);
}

void AnalyticsManager::UpdateUserProperties() {
    if (eventsDisabled) return;
    const float now = engine::Time::GameTime();
    if (now - lastUserPropertiesUpdatedTime <= kUserPropertiesEverySeconds) return;
    lastUserPropertiesUpdatedTime = now;
    OnUpdateUserProperties();
}

void AnalyticsManager::SetUserProperty(const std::string& key, const std::string& value) {
    auto [it, added] = userProperties_.try_emplace(key, value);
    if (!added && it->second == value) return;
    it->second = value;
    // The service counts events; a property change is one, so an operator sees it by day too.
    Record({{"name", "user_property"},
            {"time", UtcText(VelmorLib::Playfab::PlayfabManager::Now())},
            {"parameters", {{"key", Value(key)}, {"value", Value(value)}}}},
           true);
}

void AnalyticsManager::Record(json line, bool queue) {
    {
        std::ofstream log(LogFile(), std::ios::app | std::ios::binary);
        log << line.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
    }
    if (!queue) return;
    queue_.push_back(std::move(line));
    while (queue_.size() > kMaxQueued) {
        queue_.pop_front();
        // The dropped one may be one of those in flight: fewer of them leave on success.
        if (inFlight_ > 0) --inFlight_;
        ++dropped_;
    }
}

void AnalyticsManager::OnFrame() {
    if (dropped_ != droppedLogged_) {
        Record({{"dropped", dropped_ - droppedLogged_},
                {"time", UtcText(VelmorLib::Playfab::PlayfabManager::Now())}},
               false);
        droppedLogged_ = dropped_;
    }
    if (sending_ || queue_.empty() || engine::Time::RealTime() < nextSendAt_) return;
    VelmorLib::Playfab::PlayfabManager* facade = VelmorLib::Playfab::PlayfabManager::Instance().Get();
    // Events wait for a login the game makes for its own reasons: analytics never logs in itself.
    if (!facade || facade->loggedPlayerId.empty()) return;
    sending_ = true;
    inFlight_ = std::min(queue_.size(), kBatchSize);
    sender_ = StartRoutine(SendBatch(inFlight_));
}

engine::Routine AnalyticsManager::SendBatch(size_t count) {
    json events = json::array();
    for (size_t i = 0; i < count; ++i) events.push_back(queue_[i]);
    VelmorLib::Playfab::PlayfabManager* facade = VelmorLib::Playfab::PlayfabManager::Instance().Get();
    std::optional<VelmorLib::Playfab::RequestError> failed;
    if (facade)
        failed = co_await facade->SendAnalytics(std::move(events));
    else
        failed = VelmorLib::Playfab::RequestError{0, "NoFacade", "no backend facade"};
    sending_ = false;
    if (failed) {
        // A batch the service refuses as malformed would be refused for ever: it is dropped.
        if (failed->status >= 400 && failed->status < 500 && failed->status != 401 && failed->status != 429) {
            engine::Log::Warning("analytics: the service refused a batch of " + std::to_string(count) +
                                 " events (" + failed->code + "); dropped");
            DropSent();
            co_return;
        }
        inFlight_ = 0;
        nextSendAt_ = engine::Time::RealTime() + retryDelay_;
        retryDelay_ = std::min(retryDelay_ * 2, kLongestRetrySeconds);
        co_return;
    }
    retryDelay_ = kFirstRetrySeconds;
    DropSent();
}

void AnalyticsManager::DropSent() {
    // Only what was sent leaves: events queued meanwhile stay.
    queue_.erase(queue_.begin(),
                 queue_.begin() + static_cast<std::ptrdiff_t>(std::min(inFlight_, queue_.size())));
    inFlight_ = 0;
}

}  // namespace VelmorLib::Analytics
