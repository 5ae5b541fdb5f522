/*
 * Starts the backend and keeps the state its endpoints share: cached sessions, statistic versions
 * and recent boards. Create runs Start before handing the service out, so callers never get one
 * half loaded. Start registers the statistics, loads the players, catches up on missed resets and
 * fills the boards. From then on Authenticate turns tickets into players, while RolloverIfDue and
 * Advance move a statistic on, in storage first and in memory after. Sessions and boards have a
 * mutex each; versions and reset times are atomics, read without a lock.
 */
#include "backend/service/GameService.h"

#include <mutex>

#include "backend/core/Log.h"
#include "backend/core/Secrets.h"
#include "backend/core/Text.h"
#include "backend/rules/Schedule.h"

namespace korvex::backend {
namespace {

// A ticket is 32 random bytes as URL-safe Base64.
constexpr size_t kTicketLength = 43;
// Cached sessions beyond this are forgotten at once (and looked up again when used).
constexpr size_t kMaxCachedSessions = 1'000'000;
// The shortest gap between prunings, not a timer: PruneIfDue runs from Start and after an accepted
// ticket, so an idle service doesn't prune.
constexpr int64_t kPruneEveryMs = kHourMs;

// Turns away malformed text before it costs a hash and a storage lookup.
bool IsTicketText(std::string_view ticket) {
    if (ticket.size() != kTicketLength) return false;
    for (char c : ticket)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '_'))
            return false;
    return true;
}

}  // namespace

// Storage and clock are kept by reference and must outlive the service.
GameService::GameService(Storage& storage, const Clock& clock, Content content, ServiceConfig config)
    : storage_(storage),
      clock_(clock),
      content_(std::move(content)),
      config_(std::move(config)),
      random_(RandomU64()) {}

GameService::~GameService() = default;

Result<std::unique_ptr<GameService>> GameService::Create(Storage& storage, const Clock& clock,
                                                         Content content, ServiceConfig config) {
    // std::make_unique can't reach the private constructor.
    std::unique_ptr<GameService> service(
        new GameService(storage, clock, std::move(content), std::move(config)));
    Result<void> started = service->Start();
    if (!started) return started.error();
    return service;
}

Result<void> GameService::Start() {
    int64_t now = clock_.NowMs();
    if (auto seeded = storage_.SeedTitleData(content_.titleData); !seeded) return seeded.error();

    for (const StatisticDef& def : content_.statistics) {
        int32_t first =
            def.firstVersionDayMs ? VersionOnDay(now, *def.firstVersionDayMs, def.resetMinuteUtc) : 1;
        // A reset time of 0 means the statistic has no daily reset; BoardAnswer shows it as null.
        StatisticVersion initial{first, def.daily ? NextDailyReset(now, def.resetMinuteUtc) : 0};
        auto current = storage_.EnsureStatistic(def.name, initial, VersionTitleData(def, first));
        if (!current) return current.error();
        // On the heap because its atomics and mutex can't be moved when the vector grows. `def`
        // points into content_, which is const and lives as long as the service.
        auto state = std::make_unique<StatisticState>();
        state->def = &def;
        // The version and reset time come from storage's answer, not from `initial`; a reset time
        // already past is what the rollover below catches up on.
        state->version = current->version;
        state->nextResetMs = current->nextResetMs;
        // Memory holds the current and the previous version: at version 5 that is 4 and 5, at
        // version 1 only 1.
        oldestBoard_[def.name] = std::max(1, current->version - 1);
        statistics_.push_back(std::move(state));
    }

    auto players = storage_.ForEachPlayer([this](const PlayerRecord& player) { directory_.Put(player); });
    if (!players) return players.error();

    for (auto& state : statistics_) {
        // Boards of resets missed while the service was down are settled by the rollover.
        if (auto due = RolloverIfDue(*state); !due) return due.error();
        // Read after the rollover, which may have moved it on.
        int32_t version = state->version;
        for (int32_t v = std::max(1, version - 1); v <= version; ++v) {
            // Not null here: `v` starts at the oldest version kept, as set above or by Advance.
            auto board = Board(state->def->name, v, true);
            auto loaded = storage_.ForEachScore(state->def->name, v,
                                                [&board](const ScoreRecord& score) { board->Offer(score); });
            if (!loaded) return loaded.error();
            SeedRivals(*state->def, v);
        }
    }
    PruneIfDue();
    Log(LogLevel::Info, std::to_string(directory_.size()) + " players, catalogue of " +
                            std::to_string(content_.catalog.size()) + " items from " +
                            content_.catalogSource.string());
    return {};
}

// Looks the ticket's hash up in the cache, then in storage, and caches what storage finds. An
// expired session is answered differently from an unknown one.
Result<PlayerKey> GameService::Authenticate(std::string_view ticket) {
    if (ticket.empty())
        return Unauthorized("TicketMissing",
                            "this call needs a session ticket: log in and send it as "
                            "\"Authorization: Bearer <ticket>\"");
    if (!IsTicketText(ticket))
        return Unauthorized("TicketInvalid", "the session ticket is not valid; log in again");
    std::string hash = Sha256Hex(ticket);
    int64_t now = clock_.NowMs();
    // A copy, so the shared lock is released before any call to storage.
    std::optional<Session> session;
    {
        std::shared_lock lock(sessionsMutex_);
        auto it = sessions_.find(hash);
        if (it != sessions_.end()) session = it->second;
    }
    if (!session) {
        auto stored = storage_.FindSession(hash);
        if (!stored) return stored.error();
        if (!stored.value())
            return Unauthorized("TicketInvalid", "the session ticket is not valid; log in again");
        session = Session{stored.value()->player, stored.value()->expiresMs};
        std::unique_lock lock(sessionsMutex_);
        if (sessions_.size() >= kMaxCachedSessions) sessions_.clear();
        sessions_[hash] = *session;
    }
    // Applies to cached and stored sessions alike; a ticket is already expired at the very
    // millisecond of `expiresMs`.
    if (session->expiresMs <= now) {
        std::unique_lock lock(sessionsMutex_);
        sessions_.erase(hash);
        return Unauthorized("TicketExpired", "the session ticket has expired; log in again");
    }
    PruneIfDue();
    return session->player;
}

Result<void> GameService::CheckAdminKey(std::string_view key) const {
    // Without a configured key every operator call is refused, whatever key it sends, before any
    // comparison.
    if (config_.adminKey.empty())
        return Forbidden("AdminDisabled",
                         "operator endpoints are off: the service has no admin key configured");
    if (key.empty()) return Forbidden("AdminKeyMissing", "operator endpoints need the X-Admin-Key header");
    if (!SecretsEqual(key, config_.adminKey)) return Forbidden("AdminKeyInvalid", "the admin key is wrong");
    return {};
}

// Null when no statistic has this name.
GameService::StatisticState* GameService::FindStatistic(const std::string& name) {
    for (auto& state : statistics_)
        if (state->def->name == name) return state.get();
    return nullptr;
}

Result<void> GameService::RolloverIfDue(StatisticState& statistic) {
    // The usual way out, taken without the lock, so calls between resets don't queue behind one
    // another.
    if (!statistic.def->daily || clock_.NowMs() < statistic.nextResetMs.load()) return {};
    std::lock_guard lock(statistic.rollover);
    // Counted again under the lock: a thread that waited here finds the reset time moved on, gets
    // a count of 0 and leaves, so one reset isn't applied twice.
    MissedResets missed = CountResets(statistic.nextResetMs.load(), clock_.NowMs());
    if (missed.count == 0) return {};
    return Advance(statistic, missed.count, missed.nextMs);
}

Result<void> GameService::Advance(StatisticState& statistic, int32_t versions, int64_t nextResetMs) {
    const std::string& name = statistic.def->name;
    int32_t from = statistic.version.load();
    int32_t to = from + versions;
    // Storage gets both the old and the new version, and memory then follows the version it
    // answers with rather than `to`. On failure memory is untouched, so the reset is still due and
    // a later call tries again.
    auto now = storage_.AdvanceStatistic(name, from, StatisticVersion{to, nextResetMs},
                                         VersionTitleData(*statistic.def, to));
    if (!now) return now.error();
    {
        std::lock_guard lock(boardsMutex_);
        // Going from version 5 to 8 keeps 7 and 8; boards up to 6 are dropped. Threads still
        // holding a dropped board keep it alive through their shared_ptr.
        int32_t keepFrom = std::max(1, now->version - 1);
        oldestBoard_[name] = keepFrom;
        for (auto it = boards_.begin(); it != boards_.end();) {
            if (it->first.first == name && it->first.second < keepFrom)
                it = boards_.erase(it);
            else
                ++it;
        }
        // An existing board is left alone: ApplyScore may have created it for a score that arrived
        // ahead of this rollover, and a fresh one would lose that score from memory.
        for (int32_t v = keepFrom; v <= now->version; ++v)
            if (!boards_.count({name, v})) boards_[{name, v}] = std::make_shared<LeaderboardIndex>();
    }
    // Before the new version shows: a reader never sees today's board without its rivals.
    for (int32_t v = std::max(1, now->version - 1); v <= now->version; ++v) SeedRivals(*statistic.def, v);
    // The version first: a reader that finds the reset time moved on skips the rollover lock and
    // must then find the new version too.
    statistic.version = now->version;
    statistic.nextResetMs = now->nextResetMs;
    Log(LogLevel::Info,
        "\"" + name + "\" is at version " + std::to_string(now->version) + " until " +
            (now->nextResetMs ? FormatTime(now->nextResetMs) : std::string("further notice")));
    return {};
}

std::map<std::string, std::string> GameService::VersionTitleData(const StatisticDef& def,
                                                                 int32_t version) const {
    std::map<std::string, std::string> data;
    if (def.dailyLevels.empty()) return data;
    // With levels A, B, C, version 4 gives name B (4 mod 3 = 1) and yesterday A (3 mod 3 = 0).
    nlohmann::json minigame = {{"name", DailyLevel(def.dailyLevels, version)},
                               {"yesterday", DailyLevel(def.dailyLevels, int64_t{version} - 1)}};
    data["minigame"] = minigame.dump();
    return data;
}

std::shared_ptr<LeaderboardIndex> GameService::Board(const std::string& statistic, int32_t version,
                                                     bool create) {
    std::lock_guard lock(boardsMutex_);
    auto it = boards_.find({statistic, version});
    if (it != boards_.end()) return it->second;
    auto oldest = oldestBoard_.find(statistic);
    // A version too old for memory is never created, because an empty board would pass for a
    // complete one; null tells the caller it isn't held here. Newer versions have no upper limit.
    if (!create || oldest == oldestBoard_.end() || version < oldest->second) return nullptr;
    auto board = std::make_shared<LeaderboardIndex>();
    boards_[{statistic, version}] = board;
    return board;
}

// Does nothing when the score's version is older than the boards kept in memory.
void GameService::ApplyScore(PlayerKey player, const ScoreOutcome& outcome) {
    // A score stored for a version newer than the rollover this thread saw still lands in memory.
    if (auto board = Board(outcome.statistic, outcome.version, true))
        board->Offer(ScoreRecord{player, outcome.value, outcome.updatedMs});
}

void GameService::PruneIfDue() {
    int64_t now = clock_.NowMs();
    int64_t due = nextPruneMs_.load();
    // Of several threads that find pruning due, the one that wins the exchange does it and the
    // rest return. The due time starts at 0, so the call in Start prunes at once.
    if (now < due || !nextPruneMs_.compare_exchange_strong(due, now + kPruneEveryMs)) return;
    // Storage keeps expired sessions for kExpiredTicketMemoryMs longer, while the cache below
    // drops them at expiry. An old ticket is then found in storage and still answered as expired.
    // A failure is only logged, and the next attempt comes an hour later.
    auto pruned = storage_.Prune(now - kExpiredTicketMemoryMs, now - config_.requestIdLifetimeMs);
    if (!pruned) Log(LogLevel::Warning, "pruning expired sessions and request ids failed");
    std::unique_lock lock(sessionsMutex_);
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        if (it->second.expiresMs <= now)
            it = sessions_.erase(it);
        else
            ++it;
    }
}

std::string GameService::BoardAnswer(const std::string& statistic, int32_t version, int32_t current,
                                     int64_t nextResetMs, const std::vector<RankedScore>& scores) const {
    std::string text;
    // An estimate that saves regrowing the text: 100 scores reserve 160 + 9600 bytes. Longer
    // answers still fit, as the string grows.
    text.reserve(160 + scores.size() * 96);
    text += "{\"statistic\":";
    AppendJsonString(text, statistic);
    text += ",\"version\":";
    text += std::to_string(version);
    text += ",\"currentVersion\":";
    text += std::to_string(current);
    text += ",\"nextReset\":";
    if (nextResetMs)
        AppendJsonString(text, FormatTime(nextResetMs));
    else
        text += "null";
    text += ",\"entries\":[";
    directory_.ReadMany([&](auto lookup) {
        bool first = true;
        for (const RankedScore& ranked : scores) {
            const PlayerDirectory::Entry* player = lookup(ranked.score.player);
            text += first ? "{\"playerId\":\"" : ",{\"playerId\":\"";
            first = false;
            // A score whose player isn't in the directory stays listed with an empty id and name,
            // so no position goes missing from the slice.
            if (player) text += FormatHex64(player->publicId);
            text += "\",\"displayName\":";
            // Names need JSON escaping; the hex ids and numbers around them are appended as they
            // are.
            AppendJsonString(text, player ? std::string_view(player->displayName) : std::string_view{});
            text += ",\"position\":";
            text += std::to_string(ranked.position);
            text += ",\"value\":";
            text += std::to_string(ranked.score.value);
            text += '}';
        }
    });
    text += "]}";
    return text;
}

// Gives empty text for an unknown player, where ResolvePlayer answers with an error.
std::string GameService::PublicId(PlayerKey player) const {
    auto entry = directory_.Get(player);
    return entry ? FormatHex64(entry->publicId) : std::string{};
}

Result<PlayerKey> GameService::ResolvePlayer(const Call& call, const std::string& text) const {
    // Tested before the hex parse, which would refuse it. The caller's own key is returned without
    // a directory lookup.
    if (text == "me") return call.player;
    auto publicId = ParseHex64(text);
    if (!publicId) return BadRequest("PlayerIdInvalid", "a player id is 16 hex digits (or \"me\")");
    auto key = directory_.Find(*publicId);
    if (!key) return NotFound("PlayerNotFound", "there is no player " + text);
    return *key;
}

}  // namespace korvex::backend
