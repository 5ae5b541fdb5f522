#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "backend/config/Config.h"
#include "backend/storage/Sqlite.h"
#include "backend/storage/Storage.h"

namespace korvex::backend {

/// Storage in one SQLite file in WAL mode. Reads run on a pool of connections side by side.
/// Writes go to one writer thread that commits whatever has queued up as one transaction (each
/// write in its own savepoint, so a refused one leaves the others alone). With SyncMode::Full
/// the writer does not wait for the disk: it goes on with the next group while sync threads
/// flush the log, several flushes in flight at once, and a write is acknowledged only once a
/// flush that began after its commit has returned. Other readers may see a group a few
/// milliseconds before it is durable; nothing is acknowledged before.
class SqliteStorage final : public Storage {
public:
    static Result<std::unique_ptr<SqliteStorage>> Open(const std::filesystem::path& file, SyncMode sync);
    /// Finishes the writes already queued, then closes.
    ~SqliteStorage() override;

    Result<LoginResult> Login(const std::string& customId, bool create, int64_t nowMs,
                              const NewSession& session) override;
    Result<std::optional<SessionRecord>> FindSession(const std::string& ticketHash) override;
    Result<std::optional<PlayerRecord>> GetPlayer(PlayerKey player) override;
    Result<void> ForEachPlayer(const std::function<void(const PlayerRecord&)>& visit) override;
    Result<PlayerRecord> SetDisplayName(PlayerKey player, const std::string& name) override;

    Result<std::map<std::string, std::string>> GetTitleData(const std::vector<std::string>& keys) override;
    Result<void> SetTitleData(const std::map<std::string, std::optional<std::string>>& values) override;
    Result<void> SeedTitleData(const std::map<std::string, std::string>& values) override;

    Result<PlayerDataRecord> GetPlayerData(PlayerKey player, const std::vector<std::string>& keys,
                                           bool publicOnly) override;
    Result<int64_t> UpdatePlayerData(PlayerKey player, const std::map<std::string, std::string>& values,
                                     bool isPublic, int64_t nowMs, const DataLimits& limits) override;

    Result<InventoryRecord> GetInventory(PlayerKey player) override;
    Result<IdempotentReply> Purchase(
        PlayerKey player, const Idempotency& request, const PurchaseOrder& order, int64_t nowMs,
        const std::function<std::string(const PurchaseResult&)>& render) override;
    Result<IdempotentReply> Consume(PlayerKey player, const Idempotency& request,
                                    const std::string& instanceId, int32_t count, int64_t nowMs,
                                    const std::function<std::string(const ConsumeResult&)>& render) override;
    Result<IdempotentReply> ChangeCurrency(
        PlayerKey player, const Idempotency& request, const std::string& currency, int64_t delta,
        int64_t initialBalance, int64_t maxBalance, int64_t nowMs,
        const std::function<std::string(const CurrencyResult&)>& render) override;

    Result<StatisticVersion> EnsureStatistic(const std::string& name, const StatisticVersion& initial,
                                             const std::map<std::string, std::string>& titleData) override;
    Result<StatisticVersion> AdvanceStatistic(const std::string& name, int32_t fromVersion,
                                              const StatisticVersion& to,
                                              const std::map<std::string, std::string>& titleData) override;
    Result<std::vector<ScoreOutcome>> SubmitScores(PlayerKey player, const ScoreSubmission& submission,
                                                   int64_t nowMs) override;
    Result<void> ForEachScore(const std::string& statistic, int32_t version,
                              const std::function<void(const ScoreRecord&)>& visit) override;
    Result<std::vector<ScoreRecord>> ScoresFrom(const std::string& statistic, int32_t version, int64_t start,
                                                int count) override;
    Result<std::optional<std::pair<int64_t, ScoreRecord>>> RankOf(const std::string& statistic,
                                                                  int32_t version, PlayerKey player) override;
    Result<int64_t> CountScores(const std::string& statistic, int32_t version) override;

    Result<SeedResult> SeedPlayers(const std::vector<SeedPlayer>& players, int64_t nowMs) override;
    Result<void> SaveFeedback(const FeedbackRecord& feedback) override;
    Result<void> SaveAnalytics(PlayerKey player, const std::vector<AnalyticsEvent>& events) override;
    Result<std::vector<AnalyticsCount>> CountAnalytics(const std::string& fromDay, const std::string& toDay,
                                                       const std::string& name) override;
    Result<void> Prune(int64_t sessionsExpiredBeforeMs, int64_t requestIdsBeforeMs) override;

private:
    struct Job {
        /// Runs inside the group's transaction; false rolls back to the job's savepoint.
        std::function<bool(sqlite::Connection&)> run;
        /// Called once the group ended: committed or not.
        std::function<void(bool committed)> finish;
    };

    SqliteStorage(std::filesystem::path file, std::unique_ptr<sqlite::Connection> writer, SyncMode sync,
                  int logFd);

    template <typename T, typename Body>
    Result<T> Write(Body&& body);
    template <typename T, typename Body>
    Result<T> Read(Body&& body);

    void WriterLoop();
    void SyncLoop();
    void CheckpointLoop();
    void RunGroup(std::vector<Job*>& group);
    std::unique_ptr<sqlite::Connection> TakeReader();
    void ReturnReader(std::unique_ptr<sqlite::Connection> reader);
    /// The statistic's row id; known once EnsureStatistic ran for it.
    std::optional<int64_t> StatisticId(const std::string& name);

    std::filesystem::path file_;
    std::unique_ptr<sqlite::Connection> writer_;

    std::mutex queueMutex_;
    std::condition_variable queueReady_;
    std::deque<Job*> queue_;
    bool stopping_ = false;
    std::thread writerThread_;

    SyncMode sync_;
    /// The write-ahead log, flushed by the sync threads. SQLite keeps the file while a
    /// connection is open, and the writer's is open as long as this object.
    int logFd_ = -1;
    std::mutex syncMutex_;
    std::condition_variable syncReady_;
    /// Committed groups waiting for a flush.
    std::deque<std::vector<Job*>> syncQueue_;
    bool syncStopping_ = false;
    std::vector<std::thread> syncThreads_;

    /// Checkpoints run beside the writer instead of stalling it after a commit.
    std::mutex checkpointMutex_;
    std::condition_variable checkpointReady_;
    bool checkpointWanted_ = false;
    bool checkpointStopping_ = false;
    /// Writer thread only: pages in the log after the last commit, and where the last background
    /// checkpoint was asked for.
    int logPages_ = 0;
    int checkpointedTo_ = 0;
    std::thread checkpointThread_;

    std::mutex readersMutex_;
    std::vector<std::unique_ptr<sqlite::Connection>> idleReaders_;

    std::mutex statisticsMutex_;
    std::map<std::string, int64_t> statisticIds_;
};

}  // namespace korvex::backend
