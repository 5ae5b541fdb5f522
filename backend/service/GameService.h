#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "backend/config/Config.h"
#include "backend/config/Content.h"
#include "backend/core/Clock.h"
#include "backend/core/Error.h"
#include "backend/service/LeaderboardIndex.h"
#include "backend/service/PlayerDirectory.h"
#include "backend/storage/Storage.h"

namespace korvex::backend {

/// An expired ticket keeps answering "expired" this long, so a client back from weeks away
/// knows to log in again rather than take its ticket for forged.
inline constexpr int64_t kExpiredTicketMemoryMs = 30 * kDayMs;

/// A request as the service sees it, whatever carried it.
struct Call {
    /// The player the session ticket belongs to; 0 on routes without a ticket.
    PlayerKey player = 0;
    /// What the route's pattern captured from the path, in order.
    std::vector<std::string> path;
    /// Query parameters; the first of repeated ones.
    std::map<std::string, std::string> query;
    /// The JSON body; null for routes that take none.
    nlohmann::json body;
    /// The X-Feedback-Token header, for the feedback route.
    std::string feedbackToken;
};

/// What the service answers with.
struct Reply {
    int status = 200;
    nlohmann::json body;
    /// Sent as it is instead of `body` when not empty: stored answers and plain text.
    std::string text;
    std::string contentType = "application/json";
    /// A retry answered with its first attempt's stored answer.
    bool replayed = false;
};

/// The game backend's operations, one per endpoint, each taking a Call and answering with a
/// Reply or an ApiError. It keeps in memory what must be fast (session tickets, every player's
/// public id and name, the current and previous version of each leaderboard) and goes to storage
/// for everything else; memory is updated only after storage acknowledged a write.
class GameService {
public:
    /// Seeds title data, registers the statistics (catching up on resets missed while the service
    /// was down) and loads the players and the boards held in memory.
    static Result<std::unique_ptr<GameService>> Create(Storage& storage, const Clock& clock, Content content,
                                                       ServiceConfig config);
    ~GameService();

    /// The player a session ticket belongs to.
    Result<PlayerKey> Authenticate(std::string_view ticket);
    Result<void> CheckAdminKey(std::string_view key) const;
    const ServiceConfig& config() const { return config_; }
    const Content& content() const { return content_; }

    Result<Reply> Health(const Call& call);
    Result<Reply> Login(const Call& call);
    Result<Reply> Time(const Call& call);
    Result<Reply> GetMe(const Call& call);
    Result<Reply> GetPlayer(const Call& call);
    Result<Reply> SetDisplayName(const Call& call);
    Result<Reply> GetTitleData(const Call& call);
    Result<Reply> GetPlayerData(const Call& call);
    Result<Reply> UpdatePlayerData(const Call& call);
    Result<Reply> GetCatalog(const Call& call);
    Result<Reply> GetStore(const Call& call);
    Result<Reply> GetInventory(const Call& call);
    Result<Reply> Purchase(const Call& call);
    Result<Reply> Consume(const Call& call);
    Result<Reply> AddCurrency(const Call& call);
    Result<Reply> SubtractCurrency(const Call& call);
    Result<Reply> UpdateStatistics(const Call& call);
    Result<Reply> GetLeaderboard(const Call& call);
    Result<Reply> GetLeaderboardAround(const Call& call);

    Result<Reply> AdvanceDay(const Call& call);
    Result<Reply> SetTitleData(const Call& call);
    Result<Reply> SeedPlayers(const Call& call);

    Result<Reply> SendFeedback(const Call& call);
    Result<Reply> RecordAnalytics(const Call& call);
    Result<Reply> CountAnalytics(const Call& call);
    Result<Reply> SuggestNames(const Call& call);

private:
    /// A statistic's version as the service last saw it.
    struct StatisticState {
        const StatisticDef* def = nullptr;
        std::atomic<int32_t> version{1};
        std::atomic<int64_t> nextResetMs{0};
        std::mutex rollover;
    };

    GameService(Storage& storage, const Clock& clock, Content content, ServiceConfig config);
    Result<void> Start();

    StatisticState* FindStatistic(const std::string& name);
    /// Starts the versions whose reset time has come.
    Result<void> RolloverIfDue(StatisticState& statistic);
    /// Moves the statistic on by `versions` (forced or caught up), then settles the boards.
    Result<void> Advance(StatisticState& statistic, int32_t versions, int64_t nextResetMs);
    /// Title data written with a new version: that day's "minigame" from the daily levels.
    std::map<std::string, std::string> VersionTitleData(const StatisticDef& def, int32_t version) const;
    /// A challenge run stored in `data` (challenge_* keys) against the statistic at `version`,
    /// the level expected (empty: any) and its course; the refusal, if any.
    std::optional<ApiError> CheckChallenge(const StatisticDef& def, int32_t value, int32_t version,
                                           const std::map<std::string, DataEntry>& data,
                                           const std::string& expectedLevel) const;
    /// With rivalRuns, puts the shipped bot runs of the level of `version` on its board, each bot
    /// under its own account with its run in its public data; a run already there is left. A
    /// failure is logged: the day goes on without them, and the next start tries again.
    void SeedRivals(const StatisticDef& def, int32_t version);
    /// The board of `version` in memory, created when it is recent enough to be kept there.
    std::shared_ptr<LeaderboardIndex> Board(const std::string& statistic, int32_t version, bool create);
    void ApplyScore(PlayerKey player, const ScoreOutcome& outcome);
    Result<Reply> ChangeCurrency(const Call& call, bool subtract);
    void PruneIfDue();

    /// A leaderboard answer, written straight to text: slices are the service's busiest answers.
    std::string BoardAnswer(const std::string& statistic, int32_t version, int32_t current,
                            int64_t nextResetMs, const std::vector<RankedScore>& scores) const;
    std::string PublicId(PlayerKey player) const;
    /// The storage key of a public player id (or "me"), refusing ids nobody has.
    Result<PlayerKey> ResolvePlayer(const Call& call, const std::string& text) const;

    Storage& storage_;
    const Clock& clock_;
    const Content content_;
    const ServiceConfig config_;

    PlayerDirectory directory_;

    struct Session {
        PlayerKey player = 0;
        int64_t expiresMs = 0;
    };
    mutable std::shared_mutex sessionsMutex_;
    std::unordered_map<std::string, Session> sessions_;

    std::vector<std::unique_ptr<StatisticState>> statistics_;
    std::mutex boardsMutex_;
    std::map<std::pair<std::string, int32_t>, std::shared_ptr<LeaderboardIndex>> boards_;
    /// Per statistic: versions below this are read from storage, not memory.
    std::map<std::string, int32_t> oldestBoard_;

    std::atomic<int64_t> nextPruneMs_{0};
    std::mutex randomMutex_;
    std::mt19937_64 random_;
};

}  // namespace korvex::backend
