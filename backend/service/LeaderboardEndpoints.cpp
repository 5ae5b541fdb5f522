/*
 * Accepts score submissions and answers leaderboard reads, either from a start position or around
 * one player. A submission is validated in full, its challenge values are judged against the
 * player's stored recording, and the scores go to storage before ApplyScore gets each outcome.
 * Reads use the board in memory when Board returns one and otherwise build the slice from storage.
 * Submissions and reads both call RolloverIfDue before using a statistic's version, so a reset
 * that has come due takes effect first. The data version read along with the recording ties the
 * check to the write.
 */
#include "backend/core/Log.h"
#include "backend/core/Text.h"
#include "backend/rules/ChallengeRun.h"
#include "backend/service/Fields.h"
#include "backend/service/GameService.h"

namespace korvex::backend {
namespace {

using nlohmann::json;

// What a challenge submission is checked against, in the player's data.
const std::vector<std::string> kChallengeKeys = {"challenge_time", "challenge_version", "challenge_level_id",
                                                 "challenge_recording"};

// The board version a read asks for: the current one unless given, never one not yet begun.
Result<int32_t> RequestedVersion(const Call& call, const std::string& name, int32_t current) {
    // The range 0 to INT32_MAX is what makes the cast to int32_t below lossless.
    auto version = fields::QueryInteger(call.query, "version", 0, INT32_MAX, current);
    if (!version) return version.error();
    // With the board at version 5, a request for 3 reads an ended board and 5 the running one,
    // while 6 is refused instead of being answered with an empty list.
    if (version.value() > current)
        return NotFound("VersionNotFound", "\"" + name + "\" is at version " + std::to_string(current) +
                                               "; version " + std::to_string(version.value()) +
                                               " has not begun");
    return static_cast<int32_t>(version.value());
}

// Takes the stored version as text, so a value that is not a number can still be quoted back. The
// check before the store and the one inside it both use this, so the client sees the same error
// code from either.
ApiError VersionMismatch(const StatisticDef& def, const std::string& stored, int32_t version) {
    return Refused("ChallengeVersionMismatch", "the player's challenge_version is \"" + stored + "\" but \"" +
                                                   def.name + "\" is at version " + std::to_string(version));
}

}  // namespace

// A challenge submission against the player's data and the level it claims. The version is
// checked again by the transaction that stores the score, in case a reset came in between.
std::optional<ApiError> GameService::CheckChallenge(const StatisticDef& def, int32_t value, int32_t version,
                                                    const std::map<std::string, DataEntry>& data,
                                                    const std::string& expectedLevel) const {
    // Gives a pointer into data, valid as long as the map is, or null for an absent key. The loop
    // below refuses when any of the four keys is absent, which is why the later lines dereference
    // the result without a test.
    auto text = [&](const std::string& key) -> const std::string* {
        auto it = data.find(key);
        return it == data.end() ? nullptr : &it->second.value;
    };
    for (const std::string& key : kChallengeKeys)
        if (!text(key))
            return Refused("ChallengeDataMissing",
                           "the player's data has no \"" + key +
                               "\"; write challenge_time, challenge_version, "
                               "challenge_level_id and challenge_recording before submitting the time");
    // The stored time must parse and equal the submitted value exactly: with "5230" stored, 5230
    // passes and 5231 is refused.
    auto storedTime = ParseInteger(*text("challenge_time"));
    if (!storedTime || *storedTime != value)
        return Refused("ChallengeTimeMismatch", "the submitted value " + std::to_string(value) +
                                                    " differs from the player's challenge_time \"" +
                                                    *text("challenge_time") + "\"");
    // An empty optional never equals a number, so a challenge_version that does not parse is
    // refused here too.
    if (ParseInteger(*text("challenge_version")) != version)
        return VersionMismatch(def, *text("challenge_version"), version);
    // An empty expectedLevel means the caller knows of no level for today; the comparison is then
    // left out and the level id from the player's data is used as it stands.
    const std::string& level = *text("challenge_level_id");
    if (!expectedLevel.empty() && level != expectedLevel)
        return Refused("ChallengeLevelMismatch", "the player's challenge_level_id is \"" + level +
                                                     "\" but today's challenge is \"" + expectedLevel + "\"");
    // Decoding and judging come last, so they run only for a submission whose time and version
    // already agree.
    auto samples = DecodeRecording(*text("challenge_recording"));
    if (!samples) return samples.error();
    const LevelOutline* outline = content_.FindLevel(level);
    if (!outline)
        return ApiError{422, "ChallengeRunRefused",
                        "the challenge run was refused (LevelNotShipped): level \"" + level +
                            "\" has no course to judge the run against",
                        "LevelNotShipped"};
    // The challenge rules are dereferenced without a test, so def must have them. UpdateStatistics
    // and SeedRivals both pass over statistics without them before calling.
    auto judged = JudgeChallengeRun(samples.value(), StatToSeconds(value), *outline, *def.challenge);
    if (!judged) return judged.error();
    return std::nullopt;
}

// Works in three stages: validate the list, check and store it with retries, then apply the
// outcomes in memory. The scores of one request go to storage in a single SubmitScores call.
Result<Reply> GameService::UpdateStatistics(const Call& call) {
    if (auto object = fields::RequireObject(call.body); !object) return object.error();
    auto list = call.body.find("statistics");
    if (list == call.body.end() || !list->is_array() || list->empty())
        return fields::Invalid("statistics", "must be a list of at least one {\"name\", \"value\"}");
    if (list->size() > config_.limits.maxStatisticsPerUpdate)
        return TooLarge(
            "TooManyStatistics",
            "send at most " + std::to_string(config_.limits.maxStatisticsPerUpdate) + " statistics at once");

    ScoreSubmission submission;
    bool challenge = false;
    // No score is stored until every entry has passed, so one bad entry refuses the whole list. A
    // rollover already run for an earlier entry still stands.
    for (const json& entry : *list) {
        if (!entry.is_object())
            return fields::Invalid("statistics", "must hold objects {\"name\", \"value\"}");
        auto name = fields::Text(entry, "name", 64, true);
        if (!name) return name.error();
        auto value = fields::Integer(entry, "value", INT32_MIN, INT32_MAX);
        if (!value) return value.error();
        StatisticState* state = FindStatistic(name.value());
        if (!state) return NotFound("StatisticNotFound", "there is no statistic \"" + name.value() + "\"");
        if (state->def->challenge && value.value() <= 0)
            return Refused("ChallengeTimeInvalid",
                           "a challenge value must be above 0: 0 means no valid time");
        // A due reset has to run before the challenge check reads state->version, or the run would
        // be compared with the version that has just ended.
        if (auto due = RolloverIfDue(*state); !due) return due.error();
        // One challenge entry is enough to make the request load title data and player data; a
        // request without any skips both.
        challenge = challenge || state->def->challenge.has_value();
        submission.updates.push_back(ScoreUpdate{name.value(), static_cast<int32_t>(value.value())});
    }

    std::string expectedLevel;
    if (challenge) {
        auto title = storage_.GetTitleData({"minigame"});
        if (!title) return title.error();
        if (auto it = title->find("minigame"); it != title->end()) {
            // With exceptions turned off, malformed text parses to a discarded value, which is not
            // an object. The expected level then stays empty, just as when the key is absent.
            json minigame = json::parse(it->second, nullptr, false);
            if (minigame.is_object() && minigame.contains("name") && minigame["name"].is_string())
                expectedLevel = minigame["name"].get<std::string>();
        }
    }
    // The recording is checked here, side by side with other requests, against the data as of one
    // data version; the score is stored only if that version is still current, else checked again.
    Result<std::vector<ScoreOutcome>> outcomes = std::vector<ScoreOutcome>{};
    // Makes at most three passes, attempts 0 to 2. Each pass reads the player's data again,
    // because a run judged against older data says nothing about the current recording.
    for (int attempt = 0;; ++attempt) {
        std::string storedVersion;
        if (challenge) {
            auto data = storage_.GetPlayerData(call.player, kChallengeKeys, false);
            if (!data) return data.error();
            for (const ScoreUpdate& update : submission.updates) {
                // The lookup cannot come back null here: the validation loop refused unknown
                // names.
                StatisticState* state = FindStatistic(update.statistic);
                if (!state->def->challenge) continue;
                if (auto refusal = CheckChallenge(*state->def, update.value, state->version, data->entries,
                                                  expectedLevel)) {
                    // Only refusals that carry a reason, such as LevelNotShipped, are logged, and
                    // the log gives the player's public id.
                    if (!refusal->reason.empty())
                        Log(LogLevel::Warning, "challenge run of player " + PublicId(call.player) +
                                                   " refused: " + refusal->reason);
                    return *refusal;
                }
            }
            // The key is present at this point, since a challenge entry has just passed
            // CheckChallenge, so the index operator adds nothing to the map.
            storedVersion = data->entries["challenge_version"].value;
            submission.dataVersion = data->dataVersion;
        }
        // Compares the judged data with the version storage passes in. If the run was judged at
        // version 7 and a reset moves the board to 8 before the store, "7" no longer matches and
        // the score is refused. The lambda refers to this pass's storedVersion, so it may only be
        // called until SubmitScores returns, and each pass sets it anew.
        submission.check = [&](int32_t version, const ScoreUpdate& update) -> std::optional<ApiError> {
            const StatisticDef* def = content_.FindStatistic(update.statistic);
            if (!def->challenge || ParseInteger(storedVersion) == version) return std::nullopt;
            return VersionMismatch(*def, storedVersion, version);
        };
        outcomes = storage_.SubmitScores(call.player, submission, clock_.NowMs());
        // Only PlayerDataChanged is worth another pass. Success, any other error or the third
        // attempt ends the loop, and the last error is what the client gets.
        if (outcomes || outcomes.error().code != "PlayerDataChanged" || attempt == 2) break;
    }
    if (!outcomes) return outcomes.error();
    json results = json::array();
    // Boards in memory are touched only after storage has accepted the scores, so a failed store
    // leaves them as they were.
    for (const ScoreOutcome& outcome : outcomes.value()) {
        ApplyScore(call.player, outcome);
        results.push_back({{"name", outcome.statistic},
                           {"version", outcome.version},
                           {"value", outcome.value},
                           {"improved", outcome.improved}});
    }
    Reply reply;
    reply.body = {{"statistics", std::move(results)}};
    return reply;
}

// Answers with up to count entries from start, for the current version or an earlier one.
Result<Reply> GameService::GetLeaderboard(const Call& call) {
    const std::string& name = call.path.at(0);
    StatisticState* state = FindStatistic(name);
    if (!state) return NotFound("StatisticNotFound", "there is no statistic \"" + name + "\"");
    if (auto due = RolloverIfDue(*state); !due) return due.error();
    // The version is read once, so the range check and the answer agree even if a reset happens
    // while the request runs.
    int32_t current = state->version;
    auto version = RequestedVersion(call, name, current);
    if (!version) return version.error();
    auto start = fields::QueryInteger(call.query, "start", 0, INT32_MAX, 0);
    if (!start) return start.error();
    // Leaving count out asks for the largest slice allowed; 0 is refused.
    auto count = fields::QueryInteger(call.query, "count", 1, config_.limits.maxLeaderboardEntries,
                                      config_.limits.maxLeaderboardEntries);
    if (!count) return count.error();

    int32_t v = version.value();
    std::vector<RankedScore> scores;
    // A null board is not an error: the version is then read from storage.
    if (auto board = Board(name, v, false)) {
        scores = board->Range(start.value(), static_cast<int>(count.value()));
    } else {
        auto stored = storage_.ScoresFrom(name, v, start.value(), static_cast<int>(count.value()));
        if (!stored) return stored.error();
        // Storage returns scores without positions, so they are numbered from start: with start 20
        // the first gets 20 and the next 21.
        int64_t position = start.value();
        for (const ScoreRecord& score : stored.value()) scores.push_back(RankedScore{position++, score});
    }
    Reply reply;
    reply.text = BoardAnswer(name, v, current, state->nextResetMs, scores);
    return reply;
}

// Answers with a slice around one player, who appears in it even without a value on that version.
Result<Reply> GameService::GetLeaderboardAround(const Call& call) {
    const std::string& name = call.path.at(0);
    StatisticState* state = FindStatistic(name);
    if (!state) return NotFound("StatisticNotFound", "there is no statistic \"" + name + "\"");
    auto player = ResolvePlayer(call, call.path.at(1));
    if (!player) return player.error();
    if (auto due = RolloverIfDue(*state); !due) return due.error();
    int32_t current = state->version;
    auto version = RequestedVersion(call, name, current);
    if (!version) return version.error();
    auto count = fields::QueryInteger(call.query, "count", 1, config_.limits.maxLeaderboardEntries,
                                      config_.limits.maxLeaderboardEntries);
    if (!count) return count.error();

    int32_t v = version.value();
    int slice = static_cast<int>(count.value());
    std::vector<RankedScore> scores;
    std::optional<RankedScore> own;
    int64_t size = 0;
    if (auto board = Board(name, v, false)) {
        scores = board->Around(player.value(), slice, own);
        size = board->size();
    } else {
        // The storage path needs the board's size and the player's rank before it can tell where
        // the slice starts.
        auto total = storage_.CountScores(name, v);
        if (!total) return total.error();
        size = total.value();
        auto rank = storage_.RankOf(name, v, player.value());
        if (!rank) return rank.error();
        // A player without a value is placed one past the end of a board one entry longer. With 10
        // scores and a slice of 5 that is position 10 of 11, so the slice starts at 6: four stored
        // scores, 6 to 9, and the player's own entry added below at 10.
        int64_t start =
            rank.value() ? AroundStart(rank.value()->first, size, slice) : AroundStart(size, size + 1, slice);
        // Left empty for a player without a rank, which is what makes the step after this block
        // add an entry for them.
        if (rank.value()) own = RankedScore{rank.value()->first, rank.value()->second};
        auto stored = storage_.ScoresFrom(name, v, start, slice);
        if (!stored) return stored.error();
        int64_t position = start;
        for (const ScoreRecord& score : stored.value()) scores.push_back(RankedScore{position++, score});
    }
    // A player without a value comes last with 0, the value that means no valid time.
    if (!own) scores.push_back(RankedScore{size, ScoreRecord{player.value(), 0, 0}});
    Reply reply;
    reply.text = BoardAnswer(name, v, current, state->nextResetMs, scores);
    return reply;
}

}  // namespace korvex::backend
