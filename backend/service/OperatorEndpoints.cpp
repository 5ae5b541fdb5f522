/*
 * Carries out operator requests: ending the day early, writing title data and seeding players with
 * scores. Each handler checks the shape and size of the request body before it changes anything.
 * Title data and seeds are gathered completely and handed to storage in one call, while advancing
 * the day works through the statistics one at a time. Seeded players and scores reach the
 * directory and the boards in memory only once storage has accepted them.
 */
#include <mutex>

#include "backend/core/Log.h"
#include "backend/core/Text.h"
#include "backend/service/Fields.h"
#include "backend/service/GameService.h"

namespace korvex::backend {
namespace {

using nlohmann::json;

// Counts removals as well as writes, since both are keys of the same object.
constexpr size_t kMaxTitleKeysPerWrite = 64;

}  // namespace

// Starts a new version ahead of schedule for one named statistic, or for the daily ones when no
// name is given.
Result<Reply> GameService::AdvanceDay(const Call& call) {
    if (auto object = fields::RequireObject(call.body); !object) return object.error();
    auto only = fields::Text(call.body, "statistic", 64, false);
    if (!only) return only.error();
    std::vector<StatisticState*> chosen;
    // A name selects its statistic whether or not it resets daily; the daily flag matters only
    // when the name is left out or empty.
    for (auto& state : statistics_)
        if (only->empty() ? state->def->daily : state->def->name == only.value())
            chosen.push_back(state.get());
    if (chosen.empty())
        return NotFound("StatisticNotFound", only->empty()
                                                 ? std::string("no statistic resets daily")
                                                 : "there is no statistic \"" + only.value() + "\"");
    json results = json::array();
    for (StatisticState* state : chosen) {
        // An overdue reset is run first, so the step below is taken from the up-to-date version
        // and does not stand in for the reset that was due. An error ends the request here, with
        // the statistics earlier in the list already advanced.
        if (auto due = RolloverIfDue(*state); !due) return due.error();
        {
            // The next scheduled reset stays where it was: this day is just cut short.
            std::lock_guard lock(state->rollover);
            if (auto advanced = Advance(*state, 1, state->nextResetMs); !advanced) return advanced.error();
        }
        // A nextResetMs of 0 means no reset is scheduled and is reported as null, not as a time.
        results.push_back(
            {{"name", state->def->name},
             {"version", state->version.load()},
             {"nextReset", state->nextResetMs ? json(FormatTime(state->nextResetMs)) : json(nullptr)}});
    }
    Log(LogLevel::Info, "an operator advanced the day");
    Reply reply;
    reply.body = {{"statistics", std::move(results)}};
    return reply;
}

// Writes and removes title data, the store from which UpdateStatistics reads the day's challenge
// level under "minigame".
Result<Reply> GameService::SetTitleData(const Call& call) {
    if (auto object = fields::RequireObject(call.body); !object) return object.error();
    auto data = call.body.find("data");
    if (data == call.body.end() || !data->is_object() || data->empty())
        return fields::Invalid("data", "must be an object of keys with text values (null removes a key)");
    if (data->size() > kMaxTitleKeysPerWrite)
        return TooLarge("TooManyKeys",
                        "write at most " + std::to_string(kMaxTitleKeysPerWrite) + " keys at once");
    // An empty optional marks a key for removal. The map is filled completely before storage sees
    // it, so one invalid key or value leaves all title data unchanged.
    std::map<std::string, std::optional<std::string>> values;
    for (const auto& [key, value] : data->items()) {
        if (!IsDataKey(key)) return BadRequest("KeyInvalid", "\"" + key + "\" is not a valid key");
        if (value.is_null()) {
            // The key is recorded with no value instead of being skipped, because storage would
            // otherwise never learn that it should go.
            values[key] = std::nullopt;
            continue;
        }
        if (!value.is_string())
            return BadRequest("ValueInvalid", "the value of \"" + key + "\" must be text or null");
        // The limit counts bytes, not characters, and a value of exactly the limit passes. The
        // text is measured through a reference, so an oversized value is not copied first.
        if (value.get_ref<const std::string&>().size() > config_.limits.maxTitleValueBytes)
            return TooLarge("ValueTooLarge", "the value of \"" + key + "\" is longer than " +
                                                 std::to_string(config_.limits.maxTitleValueBytes) +
                                                 " bytes");
        values[key] = value.get<std::string>();
    }
    if (auto written = storage_.SetTitleData(values); !written) return written.error();
    Log(LogLevel::Info, "an operator wrote " + std::to_string(values.size()) + " title-data keys");
    Reply reply;
    // The count includes removed keys: two texts and one null give 3.
    reply.body = {{"written", values.size()}};
    return reply;
}

// Creates or updates many players in one request. The whole list is validated before the single
// storage call, so a bad entry anywhere means no player is seeded.
Result<Reply> GameService::SeedPlayers(const Call& call) {
    if (auto object = fields::RequireObject(call.body); !object) return object.error();
    auto list = call.body.find("players");
    if (list == call.body.end() || !list->is_array() || list->empty())
        return fields::Invalid("players", "must be a list of at least one player");
    if (list->size() > config_.limits.maxSeedPlayers)
        return TooLarge("TooManyPlayers", "seed at most " + std::to_string(config_.limits.maxSeedPlayers) +
                                              " players per request");
    std::vector<SeedPlayer> seeds;
    seeds.reserve(list->size());
    for (const json& entry : *list) {
        if (!entry.is_object()) return fields::Invalid("players", "must hold objects");
        SeedPlayer seed;
        auto customId = fields::Text(entry, "customId", 128, true);
        if (!customId) return customId.error();
        // Control characters are refused here too, which keeps this request away from the rival
        // accounts, whose custom ids begin with one.
        if (customId->empty() || !HasOnlyVisibleCharacters(customId.value()))
            return fields::Invalid("customId", "must be 1 to 128 bytes of text without control characters");
        seed.customId = customId.value();
        // The 1024 limit only bounds the input; CheckDisplayName decides what a valid name is. A
        // missing or empty name skips that check and leaves displayName empty.
        auto name = fields::Text(entry, "displayName", 1024, false);
        if (!name) return name.error();
        if (!name->empty()) {
            DisplayNameCheck check = CheckDisplayName(name.value());
            if (!check.error.empty())
                return BadRequest("DisplayNameInvalid", seed.customId + ": " + check.error);
            // Keeps the name the check returns, not the text that was sent.
            seed.displayName = check.name;
        }
        if (auto scores = entry.find("statistics"); scores != entry.end()) {
            if (!scores->is_object())
                return fields::Invalid("statistics", "must map statistic names to values");
            for (const auto& [statistic, value] : scores->items()) {
                StatisticState* state = FindStatistic(statistic);
                if (!state)
                    return NotFound("StatisticNotFound", "there is no statistic \"" + statistic + "\"");
                // Reads the value again by its key, so it gets the same integer and range check as
                // a submitted score.
                auto checked = fields::Integer(*scores, statistic.c_str(), INT32_MIN, INT32_MAX);
                if (!checked) return checked.error();
                // Runs a due reset before the scores are stored, so they are not meant for a
                // version whose time is over.
                if (auto due = RolloverIfDue(*state); !due) return due.error();
                seed.scores.push_back(ScoreUpdate{statistic, static_cast<int32_t>(checked.value())});
            }
        }
        seeds.push_back(std::move(seed));
    }
    auto seeded = storage_.SeedPlayers(seeds, clock_.NowMs());
    if (!seeded) return seeded.error();
    // Players enter the directory before their scores reach a board, because leaderboard entries
    // take the public id and display name from there.
    for (const PlayerRecord& player : seeded->players) directory_.Put(player);
    for (const auto& [player, outcome] : seeded->scores) ApplyScore(player, outcome);
    Reply reply;
    // The first number is every player storage returned, the second the count storage reports as
    // created.
    reply.body = {{"players", seeded->players.size()}, {"created", seeded->created}};
    return reply;
}

}  // namespace korvex::backend
