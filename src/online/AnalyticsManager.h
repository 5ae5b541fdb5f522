#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/Fields.h"
#include "engine/core/Channel.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "online/BackendRecords.h"

namespace VelmorLib::Analytics {

/// The game's analytics: named events with text parameters and a set of user properties. Every
/// event is appended to analytics.jsonl in the data folder at once, and sent to the game's
/// service in batches when the facade is logged in. Nothing here can block or fail the game:
/// events wait in memory (the oldest dropped past a cap, and the drop counted in the log) and a
/// failed batch is sent again later, waiting longer after each failure.
class AnalyticsManager : public engine::Component {
public:
    struct EventParameters {
        std::string key;
        std::string value;

        EventParameters(std::string k, std::string v) : key(std::move(k)), value(std::move(v)) {}
        EventParameters(std::string k, const char* v) : key(std::move(k)), value(v) {}
        template <typename T>
        requires std::is_arithmetic_v<T> EventParameters(std::string k, T v)
            : key(std::move(k)), value(Text(v)) {}

    private:
        template <typename T>
        static std::string Text(T v) {
            if constexpr (std::is_same_v<T, bool>) return v ? "True" : "False";
            if constexpr (std::is_floating_point_v<T>) {
                std::ostringstream out;
                out << v;
                return out.str();
            }
            return std::to_string(v);
        }
    };

    static engine::Ref<AnalyticsManager>& Instance();

    /// Events are queued for the service up to this many; older ones are dropped first.
    static constexpr size_t kMaxQueued = 1000;
    /// Events a batch carries at most (the service takes no more).
    static constexpr size_t kBatchSize = 100;
    /// Real seconds before a failed batch is tried again; doubled after each failure up to the cap.
    static constexpr float kFirstRetrySeconds = 2;
    static constexpr float kLongestRetrySeconds = 120;

    /// Debug builds log every event.
    bool analyticsDebugText = false;
    /// Raised when the user properties are due; the start-up loader sets them from its handler.
    engine::Event<> OnUpdateUserProperties;
    float lastUserPropertiesUpdatedTime = 0;
    bool eventsDisabled = false;
    ENGINE_FIELDS(AnalyticsManager, eventsDisabled)

    void SendEvent(const std::string& eventName, const std::vector<EventParameters>& parameters = {});
    void UpdateUserProperties();
    void SetUserProperty(const std::string& key, const std::string& value);
    void DisableEventSending() { eventsDisabled = true; }
    void EnableEventSending() { eventsDisabled = false; }
    std::vector<EventParameters> GetDefaultParameters() const { return {}; }

    /// Events waiting for the service, oldest first.
    size_t Queued() const { return queue_.size(); }
    /// Events dropped since start because the queue was full.
    size_t Dropped() const { return dropped_; }
    const std::map<std::string, std::string>& UserProperties() const { return userProperties_; }
    /// Where every event is appended as one JSON line.
    static std::filesystem::path LogFile();

protected:
    void OnCreate() override;
    void OnFrame() override;
    void OnDestroy() override;

private:
    void Record(nlohmann::json line, bool queue);
    engine::Routine SendBatch(size_t count);
    void DropSent();

    std::deque<nlohmann::json> queue_;
    std::map<std::string, std::string> userProperties_;
    size_t dropped_ = 0;
    size_t droppedLogged_ = 0;
    bool sending_ = false;
    /// Events at the front of the queue that the batch on its way carries.
    size_t inFlight_ = 0;
    float nextSendAt_ = 0;
    float retryDelay_ = kFirstRetrySeconds;
    engine::RoutineHandle sender_;
};

}  // namespace VelmorLib::Analytics
