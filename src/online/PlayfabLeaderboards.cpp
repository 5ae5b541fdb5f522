// Daily challenge data, leaderboards, statistics, trophies and nickname bookkeeping.
#include <algorithm>

#include "engine/platform/Log.h"
#include "online/PlayfabManager.h"
#include "online/RequestShapes.h"
#include "persistence/settings/KorvexSettings.h"

namespace VelmorLib::Playfab {

using Logs::PopLog;
namespace Colors = Logs::Colors;

namespace {

// The name is encoded before it joins the path, so characters with a meaning in a URL can't break
// up the route or its query.
std::string BoardPath(const std::string& leaderboardName) {
    return "/v1/leaderboards/" + EncodeUrlPart(leaderboardName);
}

/// The slice when it holds the player with a valid time; a value of 0 means no time.
std::optional<std::vector<LeaderboardEntry>> AroundSlice(const LeaderboardResult& result,
                                                         const std::string& playerId) {
    // A player can be in the slice without a time, and such a row has statValue 0. That is treated
    // as not ranked: rows {A: 5200, me: 0} give nullopt, while {A: 5200, me: 6100} give both rows.
    bool ranked =
        std::any_of(result.leaderboard.begin(), result.leaderboard.end(),
                    [&](const LeaderboardEntry& e) { return e.playFabId == playerId && e.statValue > 0; });
    if (!ranked) return std::nullopt;
    return result.leaderboard;
}

}  // namespace

// Fills the daily challenge fields from a JSON text held inside the JSON answer, which is why
// there are two parsing steps. A failed request is registered for retry; content that can't be
// read is just logged, so it does not make a login batch fail.
engine::Routine PlayfabManager::GetDailyChallengeData() {
    BackendAnswer answer = co_await Exchange(GetRequest("/v1/title-data?keys=minigame"));
    if (answer.error) {
        ThrowRequestError(*answer.error, [this] { return GetDailyChallengeData(); });
        co_return;
    }
    std::optional<std::string> text;
    if (auto data = answer.body.find("data"); data != answer.body.end())
        text = StringMember(*data, "minigame");
    // With exceptions switched off, bad or missing text yields a discarded value, which then ends
    // in the "no name" branch below.
    auto minigame = nlohmann::json::parse(text.value_or(""), nullptr, false);
    auto name = StringMember(minigame, "name");
    if (!name) {
        PopLog::Log("Dados do desafio diário inválidos (\"minigame\")", Colors::Red);
        co_return;
    }
    dailyChallengeId = *name;
    const korvex::KorvexSettings* settings = korvex::KorvexSettings::GetDefaultSettings();
    if (!settings) co_return;
    // A level name the settings don't know leaves the previous pointer in place, although
    // dailyChallengeId has already changed.
    if (const korvex::NormalLevelSO* today = settings->GetLevel(*name)) dailyChallenge = today;
    if (const korvex::NormalLevelSO* yesterday =
            settings->GetLevel(StringMember(minigame, "yesterday").value_or("")))
        yesterdayDailyChallenge = yesterday;
}

// Learns which board version is today's, and ResolveVersion depends on it for -1. The request
// therefore goes out without a version instead of through ReadBoard, which would refuse it. One
// row is enough, as the version and the reset time are all that is used.
engine::Routine PlayfabManager::RetrieveLeaderboardChallenge() {
    for (int attempt = 0;; ++attempt) {
        BackendAnswer answer = co_await Exchange(GetRequest(BoardPath(kChallengeStatistic) + "?count=1"));
        if (auto board = ReadAnswer(answer, ReadLeaderboard)) {
            dailyChallengeVersion = board->version;
            dailyChallengeVersionKnown = true;
            if (board->nextReset) dailyChallengeEndTime = *board->nextReset;
            co_return;
        }
        // Attempts 0, 1 and 2 follow each other without a pause, and the third failure is the one
        // registered. Dereferencing the error relies on ReadAnswer leaving one whenever it gives
        // no board.
        if (attempt >= 2) {
            ThrowRequestError(*answer.error, [this] { return RetrieveLeaderboardChallenge(); });
            co_return;
        }
    }
}

// Maps the version a caller asks for to a real one, with -1 standing for today's. With today's
// version known to be 7, 3 gives 3, -1 gives 7 and -2 gives nullopt; before it is known, -1 gives
// nullopt too.
std::optional<int> PlayfabManager::ResolveVersion(int version) const {
    if (version >= 0) return version;
    if (version == -1 && dailyChallengeVersionKnown) return dailyChallengeVersion;
    return std::nullopt;
}

// Shared end of both board reads: settles the version, sends the request and registers the
// caller's retry on failure, so a nullopt result has already been reported. The strings are taken
// by value because the routine outlives the call expression across its waits.
engine::Task<std::optional<LeaderboardResult>> PlayfabManager::ReadBoard(std::string path,
                                                                         std::string leaderboardName,
                                                                         int version, RetryMethod retry) {
    std::optional<int> asked = ResolveVersion(version);
    if (!asked) {
        // Version 0 would read an empty board as if it were today's.
        RequestError refused{0, "VersionUnknown",
                             "Versão do placar \"" + leaderboardName + "\" ainda desconhecida"};
        PopLog::Log(refused.message, Colors::Red);
        ThrowRequestError(std::move(refused), std::move(retry));
        co_return std::nullopt;
    }
    // Joins the version to a path with or without a query: "...?count=100" becomes
    // "...?count=100&version=7".
    path.push_back(path.find('?') == std::string::npos ? '?' : '&');
    path.append("version=").append(std::to_string(*asked));
    BackendAnswer answer = co_await Exchange(GetRequest(path));
    auto board = ReadAnswer(answer, ReadLeaderboard);
    if (!board) ThrowRequestError(*answer.error, std::move(retry));
    co_return board;
}

engine::Task<std::optional<LeaderboardResult>> PlayfabManager::GetLeaderboard(std::string leaderboardName,
                                                                              int version) {
    // Arguments of a co_await are kept in locals: GCC 12 frees temporaries with captures twice.
    RetryMethod retry = [this, leaderboardName, version] {
        return AsRoutine(GetLeaderboard(leaderboardName, version));
    };
    std::string path = BoardPath(leaderboardName) + "?start=0&count=100";
    std::optional<LeaderboardResult> board =
        co_await ReadBoard(std::move(path), leaderboardName, version, std::move(retry));
    co_return board;
}

engine::Task<std::optional<LeaderboardResult>> PlayfabManager::GetLeaderboardAroundPlayer(
    std::string playerId, std::string leaderboardName, int version, int maxResults) {
    // Everything is captured by copy, since the retry may run long after this routine's frame is
    // gone.
    RetryMethod retry = [=, this] {
        return AsRoutine(GetLeaderboardAroundPlayer(playerId, leaderboardName, version, maxResults));
    };
    std::string path = BoardPath(leaderboardName) + "/around/" + EncodeUrlPart(playerId) +
                       "?count=" + std::to_string(maxResults);
    std::optional<LeaderboardResult> board =
        co_await ReadBoard(std::move(path), leaderboardName, version, std::move(retry));
    co_return board;
}

engine::Routine PlayfabManager::UpdateLeaderboardStatistics(std::string leaderboardName, int value) {
    nlohmann::json body = {{"statistics", {{{"name", leaderboardName}, {"value", value}}}}};
    BackendAnswer answer = co_await Exchange(PostRequest("/v1/me/statistics", std::move(body)));
    // Failure is registered and not returned, so a caller learns of it from its batch's registry.
    // The retry sends the same value again.
    if (answer.error)
        ThrowRequestError(*answer.error, [this, leaderboardName, value] {
            return UpdateLeaderboardStatistics(leaderboardName, value);
        });
}

// Reads the top of today's board and then the part around the player, one after the other. The
// update time is set last, so it moves only when both reads worked.
engine::Routine PlayfabManager::CacheTodayLeaderboard() {
    // GetLeaderboard's own retry just reads a board and stores nothing here. This adds a retry of
    // the whole routine, which does fill the fields, and its message replaces the one recorded by
    // the read.
    auto failed = [this] {
        ThrowRequestError(RequestError{0, "", "Error caching today leaderboard"},
                          [this] { return CacheTodayLeaderboard(); });
    };
    std::optional<LeaderboardResult> first = co_await GetLeaderboard(kChallengeStatistic, -1);
    if (!first) {
        failed();
        co_return;
    }
    // Stored before the second read: if that one fails, the new top list stands beside the old
    // slice around the player.
    todayLeaderboardEntries_first = std::move(first->leaderboard);
    std::optional<LeaderboardResult> around =
        co_await GetLeaderboardAroundPlayer(loggedPlayerId, kChallengeStatistic, -1, 100);
    if (!around) {
        failed();
        co_return;
    }
    // An unranked player clears the field to nullopt, so no slice from an earlier read lingers.
    todayLeaderboardEntries_around = AroundSlice(*around, loggedPlayerId);
    lastLeaderboardCacheUpdate = utcNow();
}

engine::Routine PlayfabManager::CacheYesterdayLeaderboard() {
    // Unknown today means unknown yesterday: -1 is refused until the version was read.
    int yesterday = dailyChallengeVersionKnown ? dailyChallengeVersion - 1 : -1;
    // With today's version at 12 this asks for board 11.
    std::optional<LeaderboardResult> first = co_await GetLeaderboard(kChallengeStatistic, yesterday);
    if (!first) co_return;
    yesterdayLeaderboardEntries_first = std::move(first->leaderboard);
    std::optional<LeaderboardResult> around =
        co_await GetLeaderboardAroundPlayer(loggedPlayerId, kChallengeStatistic, yesterday, 100);
    if (!around) co_return;
    yesterdayLeaderboardEntries_around = AroundSlice(*around, loggedPlayerId);
}

std::chrono::microseconds PlayfabManager::GetLeaderboardTimeRemaining() const {
    return utcNow() - dailyChallengeEndTime;
}

engine::Routine PlayfabManager::ChangeDisplayName(std::string displayName) {
    nlohmann::json body = {{"displayName", displayName}};
    // The false makes Exchange log a failure in white instead of red.
    BackendAnswer answer =
        co_await Exchange(PostRequest("/v1/me/display-name", std::move(body), "PUT"), false);
    if (answer.error) {
        ThrowRequestError(*answer.error, [this, displayName] { return ChangeDisplayName(displayName); });
        co_return;
    }
    // As stored: the service trims the ends.
    loggedPlayerDisplayName = StringMember(answer.body, "displayName").value_or(displayName);
    // Reached after a successful change only, so a refused name does not restart the time since
    // the last change.
    lastNicknameChanged = utcNow();
}

std::chrono::microseconds PlayfabManager::TimeSinceLastNicknameChanged() const {
    return utcNow() - lastNicknameChanged;
}

// The request id is drawn here, outside the routine that gets retried. Every retry of one addition
// thus carries the same id, and a repeat after a lost answer can be told from a second addition.
engine::Routine PlayfabManager::AddTrophies(int amount) {
    return AddTrophiesWithId(amount, NewRequestId());
}

// Returns the error instead of registering it, because only the caller knows which routine a retry
// must run again.
engine::Task<std::optional<RequestError>> PlayfabManager::ChangeTrophies(std::string operation, int amount,
                                                                         std::string requestId) {
    nlohmann::json body = {{"currency", kCurrency}, {"amount", amount}, {"requestId", requestId}};
    BackendAnswer answer = co_await Exchange(PostRequest("/v1/me/currency/" + operation, std::move(body)));
    if (answer.error) co_return answer.error;
    // The balance comes from the answer and is not computed locally; an answer without one leaves
    // trophies unchanged.
    if (auto balance = IntMember(answer.body, "balance")) trophies = static_cast<int32_t>(*balance);
    co_return std::nullopt;
}

engine::Routine PlayfabManager::AddTrophiesWithId(int amount, std::string requestId) {
    std::optional<RequestError> failed = co_await ChangeTrophies("add", amount, requestId);
    if (failed) {
        // No new balance, so no new record to write.
        ThrowRequestError(*failed,
                          [this, amount, requestId] { return AddTrophiesWithId(amount, requestId); });
        co_return;
    }
    // The record never falls: with maxTrophy 120, a balance of 110 writes 120 again and a balance
    // of 130 writes 130. It has to follow ChangeTrophies, which refreshes trophies.
    maxTrophy = std::max(maxTrophy, trophies);
    co_await UpdateUserData("trophy_max", std::to_string(maxTrophy), UserDataPermission::Public);
}

engine::Routine PlayfabManager::SubtractTrophies(int amount) {
    return SubtractTrophiesWithId(amount, NewRequestId());
}

// Works like the addition, with one id kept across retries, but leaves maxTrophy alone since
// spending can't set a record.
engine::Routine PlayfabManager::SubtractTrophiesWithId(int amount, std::string requestId) {
    std::optional<RequestError> failed = co_await ChangeTrophies("subtract", amount, requestId);
    if (failed)
        ThrowRequestError(*failed,
                          [this, amount, requestId] { return SubtractTrophiesWithId(amount, requestId); });
}

// The stored number is the version of the board the prize was for. After a claim on version 12 it
// holds 11, so this is true for the rest of version 12 and false once 13 is read.
bool PlayfabManager::IsYesterdayPrizeAcquired() const {
    return dailyChallengeVersion == lastLeaderboardPrizeAcquired + 1;
}

engine::Routine PlayfabManager::RegisterYesterdayLeaderboardPrizeAcquired() {
    // Set before the request, so IsYesterdayPrizeAcquired answers true at once, without waiting
    // for the write.
    lastLeaderboardPrizeAcquired = dailyChallengeVersion - 1;
    co_await UpdateUserData("last_leaderboard_prize_acquired", std::to_string(lastLeaderboardPrizeAcquired),
                            UserDataPermission::Private);
}

bool PlayfabManager::IsFreeTrophyAvailable() const {
    // Exactly 30 minutes already counts as available.
    return utcNow() - lastFreeTrophyAcquired >= std::chrono::minutes(30);
}

engine::Routine PlayfabManager::RegisterFreeTrophyAcquired() {
    // The local time changes before the write is sent, which starts the 30 minute wait even while
    // the request is under way.
    lastFreeTrophyAcquired = utcNow();
    co_await UpdateUserData("free_trophy_timestamp", std::to_string(ToTicks(lastFreeTrophyAcquired)),
                            UserDataPermission::Private);
}

}  // namespace VelmorLib::Playfab
