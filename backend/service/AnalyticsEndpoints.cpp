/*
 * Stores batches of analytics events sent by a player and counts stored events by day and name.
 * RecordAnalytics runs the array items through ReadEvent and saves only once the whole batch has
 * passed, so one bad event refuses all of them. CountAnalytics reads a day range and an optional
 * event name from the query. Both sides rely on the same day text, which DayOf cuts from a
 * formatted time.
 */
#include <cctype>

#include "backend/core/Clock.h"
#include "backend/core/Log.h"
#include "backend/core/Text.h"
#include "backend/service/Fields.h"
#include "backend/service/GameService.h"

namespace korvex::backend {
namespace {

using nlohmann::json;

constexpr size_t kMaxEventsPerBatch = 100;
constexpr size_t kMaxParameters = 20;
constexpr size_t kMaxNameBytes = 64;
// Bytes, not characters: 200 bytes hold only 100 two-byte letters.
constexpr size_t kMaxValueBytes = 200;
// A game's clock may be off, or its queue may hold events of a session days old; outside this
// window an event counts on the day it arrived.
constexpr int64_t kOwnTimeBeforeMs = 7LL * 24 * 3600 * 1000;
constexpr int64_t kOwnTimeAfterMs = 24LL * 3600 * 1000;

// Event names and parameter keys are identifiers: they end up in operators' reports.
bool IsIdentifier(const std::string& text) {
    if (text.empty() || text.size() > kMaxNameBytes) return false;
    // Read as unsigned char because std::isalnum is undefined for the negative values that bytes
    // above 0x7F have where char is signed.
    for (unsigned char c : text)
        if (!std::isalnum(c) && c != '_') return false;
    return true;
}

// Checks the shape (digits and dashes in their places), not whether the calendar has such a day.
// The length test comes first because the fixed indexes need ten characters.
bool IsDay(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

// Relies on FormatTime starting with the date: 2024-05-01T13:45:00Z becomes 2024-05-01.
std::string DayOf(int64_t ms) {
    return FormatTime(ms).substr(0, 10);
}

// Errors name the item by its place in the array, such as events[3].name, so the sender can find
// it in the batch. Fields other than name, time and parameters are ignored.
Result<AnalyticsEvent> ReadEvent(const json& item, size_t index, int64_t nowMs) {
    const std::string at = "events[" + std::to_string(index) + "]";
    if (!item.is_object()) return fields::Invalid(at, "must be an object");
    auto name = item.find("name");
    if (name == item.end() || !name->is_string() || !IsIdentifier(name->get<std::string>()))
        return fields::Invalid(at + ".name", "must be 1 to 64 letters, digits or '_'");
    AnalyticsEvent event;
    event.name = name->get<std::string>();
    event.atMs = nowMs;
    if (auto time = item.find("time"); time != item.end()) {
        auto parsed = time->is_string() ? ParseTime(time->get<std::string>()) : std::nullopt;
        if (!parsed) return fields::Invalid(at + ".time", "must be a UTC time like 2024-05-01T13:45:00Z");
        // A malformed time refuses the event, but a readable one outside the window just leaves
        // the arrival time in place. Arriving on 10 May at 12:00, an event keeps its own time from
        // 3 May 12:00 to 11 May 12:00, both ends included.
        if (*parsed >= nowMs - kOwnTimeBeforeMs && *parsed <= nowMs + kOwnTimeAfterMs) event.atMs = *parsed;
    }
    // Derived after the window check, so the day and the time of an event agree.
    event.day = DayOf(event.atMs);
    json parameters = json::object();
    if (auto given = item.find("parameters"); given != item.end()) {
        if (!given->is_object() || given->size() > kMaxParameters)
            return fields::Invalid(at + ".parameters", "must be an object of at most " +
                                                           std::to_string(kMaxParameters) + " text values");
        for (const auto& [key, value] : given->items()) {
            if (!IsIdentifier(key))
                return fields::Invalid(at + ".parameters", "\"" + key + "\" is not a valid key");
            // The type test must come first, since get<std::string>() throws on other types. The
            // UTF-8 test is needed because dump() below throws on malformed text.
            if (!value.is_string() || value.get<std::string>().size() > kMaxValueBytes ||
                !IsValidUtf8(value.get<std::string>()))
                return fields::Invalid(
                    at + ".parameters." + key,
                    "must be UTF-8 text of at most " + std::to_string(kMaxValueBytes) + " bytes");
            parameters[key] = value;
        }
    }
    // Without parameters this stores "{}", so the text is a JSON object in either case.
    event.parameters = parameters.dump();
    return event;
}

}  // namespace

Result<Reply> GameService::RecordAnalytics(const Call& call) {
    if (auto object = fields::RequireObject(call.body); !object) return object.error();
    auto events = call.body.find("events");
    if (events == call.body.end() || !events->is_array() || events->empty())
        return fields::Invalid("events", "must be a non-empty array");
    if (events->size() > kMaxEventsPerBatch)
        return TooLarge("TooManyEvents",
                        "send at most " + std::to_string(kMaxEventsPerBatch) + " events at once");
    // One reading for the whole batch: events without a usable time of their own share one arrival
    // time and day, even if midnight passes during the loop.
    const int64_t nowMs = clock_.NowMs();
    std::vector<AnalyticsEvent> batch;
    batch.reserve(events->size());
    for (size_t i = 0; i < events->size(); ++i) {
        auto event = ReadEvent((*events)[i], i, nowMs);
        if (!event) return event.error();
        batch.push_back(std::move(event.value()));
    }
    if (auto saved = storage_.SaveAnalytics(call.player, batch); !saved) return saved.error();
    Reply reply;
    reply.body = {{"stored", batch.size()}};
    return reply;
}

Result<Reply> GameService::CountAnalytics(const Call& call) {
    // Read once, so that `from` and `to` default to the same day; with neither given, the range is
    // today.
    const std::string today = DayOf(clock_.NowMs());
    auto day = [&](const char* name) -> Result<std::string> {
        auto it = call.query.find(name);
        if (it == call.query.end()) return today;
        if (!IsDay(it->second))
            return BadRequest("ParameterInvalid",
                              std::string("query parameter \"") + name + "\" must be a day like 2024-05-01");
        return it->second;
    };
    auto from = day("from");
    if (!from) return from.error();
    auto to = day("to");
    if (!to) return to.error();
    // Stays empty when no name is asked for. IsIdentifier refuses empty text, so an empty name
    // can't also come from the query.
    std::string name;
    if (auto it = call.query.find("name"); it != call.query.end()) {
        if (!IsIdentifier(it->second))
            return BadRequest("ParameterInvalid", "query parameter \"name\" is not an event name");
        name = it->second;
    }
    auto counts = storage_.CountAnalytics(from.value(), to.value(), name);
    if (!counts) return counts.error();
    json rows = json::array();
    for (const AnalyticsCount& count : counts.value())
        rows.push_back({{"day", count.day}, {"name", count.name}, {"count", count.count}});
    Reply reply;
    reply.body = {{"from", from.value()}, {"to", to.value()}, {"counts", std::move(rows)}};
    return reply;
}

}  // namespace korvex::backend
