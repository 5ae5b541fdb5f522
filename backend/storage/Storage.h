#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "backend/core/Error.h"

namespace korvex::backend {

/// The storage engine's own number for a player; never shown to clients, who see the public id.
using PlayerKey = int64_t;

struct PlayerRecord {
    PlayerKey key = 0;
    /// 64 random bits, shown as 16 hex digits.
    uint64_t publicId = 0;
    std::string customId;
    std::string displayName;
    /// Grows with every display-name change, so caches apply changes in order.
    int64_t displayNameVersion = 0;
    int64_t createdMs = 0;
    std::optional<int64_t> lastLoginMs;
};

struct NewSession {
    /// SHA-256 of the ticket, hex.
    std::string ticketHash;
    int64_t expiresMs = 0;
    /// Older live sessions of the player beyond this many are ended.
    int maxPerPlayer = 8;
    /// The player's sessions that expired before this are forgotten; later ones are kept so
    /// their tickets still read as expired rather than unknown.
    int64_t forgetExpiredBeforeMs = 0;
};

struct LoginResult {
    PlayerRecord player;
    bool created = false;
    /// The login before this one; none for an account this login created.
    std::optional<int64_t> previousLoginMs;
    /// Ticket hashes of the player's sessions this login ended (beyond NewSession::maxPerPlayer).
    std::vector<std::string> endedSessions;
};

struct SessionRecord {
    PlayerKey player = 0;
    int64_t expiresMs = 0;
};

struct DataEntry {
    std::string value;
    bool isPublic = false;
    int64_t updatedMs = 0;
};

struct PlayerDataRecord {
    /// Grows with every write of the player's data.
    int64_t dataVersion = 0;
    std::map<std::string, DataEntry> entries;
};

struct DataLimits {
    size_t maxKeys = 0;
    size_t maxBytes = 0;
};

struct ItemInstance {
    std::string instanceId;
    std::string itemId;
    /// Set for consumable items only.
    std::optional<int32_t> remainingUses;
    int64_t acquiredMs = 0;
};

struct InventoryRecord {
    std::vector<ItemInstance> items;
    std::map<std::string, int64_t> balances;
};

/// A request id with what the request asked for; a retry must ask for the same.
struct Idempotency {
    std::string requestId;
    std::string fingerprint;
};

/// The answer to a de-duplicated request: made now, or the stored answer of its first attempt.
struct IdempotentReply {
    std::string response;
    bool replayed = false;
};

struct ItemGrant {
    std::string itemId;
    bool consumable = false;
    /// Uses added for a consumable item; durable items are granted once and never twice.
    int32_t uses = 1;
};

struct PurchaseOrder {
    std::string itemId;
    std::string currency;
    int64_t price = 0;
    std::vector<ItemGrant> grants;
    /// Refuse instead of charging again for a durable item the player owns.
    bool refuseIfOwned = false;
    int64_t initialBalance = 0;
};

struct PurchaseResult {
    /// The instances the purchase created or added uses to, as they are now.
    std::vector<ItemInstance> granted;
    std::string currency;
    int64_t balance = 0;
};

struct ConsumeResult {
    /// remainingUses 0: the instance is gone.
    ItemInstance instance;
};

struct CurrencyResult {
    std::string currency;
    int64_t balance = 0;
    int64_t change = 0;
};

struct StatisticVersion {
    int32_t version = 1;
    /// 0 for a statistic that never resets.
    int64_t nextResetMs = 0;
};

struct ScoreRecord {
    PlayerKey player = 0;
    int32_t value = 0;
    /// When the value was reached; of two equal values the earlier ranks first.
    int64_t updatedMs = 0;
};

struct ScoreUpdate {
    std::string statistic;
    int32_t value = 0;
};

struct ScoreOutcome {
    std::string statistic;
    int32_t version = 0;
    /// The player's value in that version after the update: the best sent.
    int32_t value = 0;
    int64_t updatedMs = 0;
    bool improved = false;
};

/// Looks at a score inside the transaction that stores it, with the statistic's version there;
/// an error refuses the whole submission.
using ScoreCheck = std::function<std::optional<ApiError>(int32_t version, const ScoreUpdate& update)>;

struct ScoreSubmission {
    std::vector<ScoreUpdate> updates;
    ScoreCheck check;
    /// Set when the scores were checked against the player's data as of this data version: they
    /// are stored only while it is still current, else the answer is a 409 "PlayerDataChanged".
    std::optional<int64_t> dataVersion;
};

struct SeedPlayer {
    std::string customId;
    std::string displayName;
    std::vector<ScoreUpdate> scores;
    /// The version the scores go to; each statistic's current one when empty.
    std::optional<int32_t> version;
};

struct SeedResult {
    std::vector<PlayerRecord> players;
    std::vector<std::pair<PlayerKey, ScoreOutcome>> scores;
    size_t created = 0;
};

struct FeedbackRecord {
    int64_t receivedMs = 0;
    std::string rateType;
    std::string userId;
    std::string message;
    std::string gameId;
    std::string gameTime;
    std::string gameVersion;
};

/// One analytics event as a game sent it.
struct AnalyticsEvent {
    /// The UTC day it counts on, "2024-05-01".
    std::string day;
    int64_t atMs = 0;
    std::string name;
    /// A JSON object of text values.
    std::string parameters;
};

/// How many events of one name a day holds.
struct AnalyticsCount {
    std::string day;
    std::string name;
    int64_t count = 0;
};

/// Everything the service keeps. Every call is synchronous and safe from any thread; a write
/// has returned only once it is durable, so an acknowledged write survives a crash. Errors are
/// values: refusals of the request (a 4xx ApiError) or a storage failure (503).
/// A second engine implements this interface; the service above it does not change.
class Storage {
public:
    virtual ~Storage() = default;

    /// Finds the account of `customId`, creating it when `create` is set, and opens a session.
    virtual Result<LoginResult> Login(const std::string& customId, bool create, int64_t nowMs,
                                      const NewSession& session) = 0;
    virtual Result<std::optional<SessionRecord>> FindSession(const std::string& ticketHash) = 0;
    virtual Result<std::optional<PlayerRecord>> GetPlayer(PlayerKey player) = 0;
    virtual Result<void> ForEachPlayer(const std::function<void(const PlayerRecord&)>& visit) = 0;
    virtual Result<PlayerRecord> SetDisplayName(PlayerKey player, const std::string& name) = 0;

    /// Empty `keys`: all of them.
    virtual Result<std::map<std::string, std::string>> GetTitleData(const std::vector<std::string>& keys) = 0;
    /// An empty optional removes the key.
    virtual Result<void> SetTitleData(const std::map<std::string, std::optional<std::string>>& values) = 0;
    /// Writes only the keys not yet present.
    virtual Result<void> SeedTitleData(const std::map<std::string, std::string>& values) = 0;

    /// Empty `keys`: all of them. `publicOnly` leaves out private keys.
    virtual Result<PlayerDataRecord> GetPlayerData(PlayerKey player, const std::vector<std::string>& keys,
                                                   bool publicOnly) = 0;
    /// Writes the keys with one permission; other keys stay. Returns the new data version.
    virtual Result<int64_t> UpdatePlayerData(PlayerKey player,
                                             const std::map<std::string, std::string>& values, bool isPublic,
                                             int64_t nowMs, const DataLimits& limits) = 0;

    virtual Result<InventoryRecord> GetInventory(PlayerKey player) = 0;
    /// The de-duplicated economy writes: a request id seen before (with the same fingerprint)
    /// answers with the stored response and changes nothing. `render` makes the response that is
    /// stored and returned.
    virtual Result<IdempotentReply> Purchase(
        PlayerKey player, const Idempotency& request, const PurchaseOrder& order, int64_t nowMs,
        const std::function<std::string(const PurchaseResult&)>& render) = 0;
    virtual Result<IdempotentReply> Consume(
        PlayerKey player, const Idempotency& request, const std::string& instanceId, int32_t count,
        int64_t nowMs, const std::function<std::string(const ConsumeResult&)>& render) = 0;
    /// Adds `delta` (negative subtracts); refused below 0 or above `maxBalance`.
    virtual Result<IdempotentReply> ChangeCurrency(
        PlayerKey player, const Idempotency& request, const std::string& currency, int64_t delta,
        int64_t initialBalance, int64_t maxBalance, int64_t nowMs,
        const std::function<std::string(const CurrencyResult&)>& render) = 0;

    /// Registers a statistic (with `initial` and `titleData` written the first time only) and
    /// returns its current version.
    virtual Result<StatisticVersion> EnsureStatistic(const std::string& name, const StatisticVersion& initial,
                                                     const std::map<std::string, std::string>& titleData) = 0;
    /// Moves the statistic from `fromVersion` to `to` and writes `titleData` with it, only when it
    /// is still at `fromVersion`. Returns the version it is at afterwards.
    virtual Result<StatisticVersion> AdvanceStatistic(
        const std::string& name, int32_t fromVersion, const StatisticVersion& to,
        const std::map<std::string, std::string>& titleData) = 0;
    /// Stores the player's values in each statistic's current version, keeping the best.
    virtual Result<std::vector<ScoreOutcome>> SubmitScores(PlayerKey player,
                                                           const ScoreSubmission& submission,
                                                           int64_t nowMs) = 0;
    virtual Result<void> ForEachScore(const std::string& statistic, int32_t version,
                                      const std::function<void(const ScoreRecord&)>& visit) = 0;
    /// Ranked from `start` (0 is the best).
    virtual Result<std::vector<ScoreRecord>> ScoresFrom(const std::string& statistic, int32_t version,
                                                        int64_t start, int count) = 0;
    /// The player's position (0 is the best) and score; none without a score.
    virtual Result<std::optional<std::pair<int64_t, ScoreRecord>>> RankOf(const std::string& statistic,
                                                                          int32_t version,
                                                                          PlayerKey player) = 0;
    virtual Result<int64_t> CountScores(const std::string& statistic, int32_t version) = 0;

    /// Creates (or finds, by custom id) players in bulk and stores their scores unchecked.
    virtual Result<SeedResult> SeedPlayers(const std::vector<SeedPlayer>& players, int64_t nowMs) = 0;
    virtual Result<void> SaveFeedback(const FeedbackRecord& feedback) = 0;
    /// Stores a batch of one player's events, all or none.
    virtual Result<void> SaveAnalytics(PlayerKey player, const std::vector<AnalyticsEvent>& events) = 0;
    /// Counts by day and name over the days `fromDay`..`toDay` (inclusive), of every name or only
    /// `name`; in day then name order.
    virtual Result<std::vector<AnalyticsCount>> CountAnalytics(const std::string& fromDay,
                                                               const std::string& toDay,
                                                               const std::string& name) = 0;
    /// Forgets sessions that expired before `sessionsExpiredBeforeMs` and request ids older than
    /// `requestIdsBeforeMs`.
    virtual Result<void> Prune(int64_t sessionsExpiredBeforeMs, int64_t requestIdsBeforeMs) = 0;
};

}  // namespace korvex::backend
