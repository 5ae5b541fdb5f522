/*
 * Keeps players, sessions, title and player data, inventories, balances, scores, feedback and
 * analytics in one SQLite database in WAL mode. Write queues a change for a single writer thread,
 * which commits many queued jobs as one transaction with a savepoint around each; in
 * SyncMode::Full a success is reported only after a sync thread has flushed the log. Reads run on
 * the calling thread over pooled connections, while another thread checkpoints the log into the
 * database. Purchase, Consume and ChangeCurrency store their answer under the request id in the
 * same transaction as the change, so a repeat gets the first answer. The score methods look up ids
 * in a map that EnsureStatistic fills, so it has to run first for each statistic.
 */
#include "backend/storage/SqliteStorage.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <set>
#include <utility>

#include "backend/core/Log.h"
#include "backend/core/Secrets.h"
#include "backend/core/Text.h"

namespace korvex::backend {
namespace {

using sqlite::Connection;

// Enough to cover the writes 64 busy clients have in flight, small enough that one group's
// transaction stays short.
constexpr size_t kMaxGroup = 512;
// Limits the pool, not the number of open connections: under load more readers may exist, and the
// surplus is closed when returned. A reader may cache 16 MiB (see TakeReader), so a full pool can
// hold 64 * 16 MiB = 1 GiB.
constexpr size_t kMaxIdleReaders = 64;
// Log flushes in flight at once. A disk takes several together in little more time than one,
// so while one flush runs, the groups committed meanwhile need not wait for it to end.
constexpr int kSyncThreads = 4;
constexpr int kSchemaVersion = 1;
// Every this many pages (4 MiB) of log a checkpoint copies them into the database beside the
// writer. The log starts over only after a checkpoint that no write overtook, so past
// kResetPages the writer runs one itself between two groups; the pages left to copy by then
// are few.
constexpr int kCheckpointPages = 1000;
// About 16 MiB of log at 4 KiB a page. The log can grow past it, since the writer looks at the
// size only after a whole group has been committed.
constexpr int kResetPages = 4000;

// Run on every Open, so each statement has to be harmless on a database that already has the
// object. The tables declare no foreign keys; the methods below keep the references right. A NULL
// remaining_uses marks an item that cannot be consumed, and a NULL last_login_ms a player who has
// not logged in. player_data.bytes holds key size plus value size, so limits can be checked
// without reading the values. The scores_rank index has the same order as the ranking in
// kRankAhead and ScoresFrom; the three have to change together.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS players (
    id INTEGER PRIMARY KEY,
    public_id TEXT NOT NULL UNIQUE,
    custom_id TEXT NOT NULL UNIQUE,
    display_name TEXT NOT NULL DEFAULT '',
    display_name_version INTEGER NOT NULL DEFAULT 0,
    created_ms INTEGER NOT NULL,
    last_login_ms INTEGER,
    data_version INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS sessions (
    ticket_hash TEXT PRIMARY KEY,
    player_id INTEGER NOT NULL,
    created_ms INTEGER NOT NULL,
    expires_ms INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS sessions_player ON sessions (player_id, created_ms);
CREATE TABLE IF NOT EXISTS title_data (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS player_data (
    player_id INTEGER NOT NULL,
    key TEXT NOT NULL,
    value TEXT NOT NULL,
    bytes INTEGER NOT NULL,
    public INTEGER NOT NULL,
    updated_ms INTEGER NOT NULL,
    PRIMARY KEY (player_id, key)
);
CREATE TABLE IF NOT EXISTS inventory (
    instance_id TEXT PRIMARY KEY,
    player_id INTEGER NOT NULL,
    item_id TEXT NOT NULL,
    remaining_uses INTEGER,
    acquired_ms INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS inventory_player ON inventory (player_id, item_id);
CREATE TABLE IF NOT EXISTS balances (
    player_id INTEGER NOT NULL,
    currency TEXT NOT NULL,
    balance INTEGER NOT NULL,
    PRIMARY KEY (player_id, currency)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS requests (
    player_id INTEGER NOT NULL,
    request_id TEXT NOT NULL,
    fingerprint TEXT NOT NULL,
    response TEXT NOT NULL,
    created_ms INTEGER NOT NULL,
    PRIMARY KEY (player_id, request_id)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS requests_age ON requests (created_ms);
CREATE TABLE IF NOT EXISTS statistics (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE,
    version INTEGER NOT NULL,
    next_reset_ms INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS scores (
    statistic_id INTEGER NOT NULL,
    version INTEGER NOT NULL,
    player_id INTEGER NOT NULL,
    value INTEGER NOT NULL,
    updated_ms INTEGER NOT NULL,
    PRIMARY KEY (statistic_id, version, player_id)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS scores_rank ON scores (statistic_id, version, value DESC, updated_ms, player_id);
CREATE TABLE IF NOT EXISTS feedback (
    id INTEGER PRIMARY KEY,
    received_ms INTEGER NOT NULL,
    rate_type TEXT NOT NULL,
    user_id TEXT NOT NULL,
    message TEXT NOT NULL,
    game_id TEXT NOT NULL,
    game_time TEXT NOT NULL,
    game_version TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS analytics_events (
    id INTEGER PRIMARY KEY,
    player_id INTEGER NOT NULL,
    day TEXT NOT NULL,
    at_ms INTEGER NOT NULL,
    name TEXT NOT NULL,
    parameters TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS analytics_by_day ON analytics_events (day, name);
)sql";

// The one answer callers get when the store itself fails. The SQLite message goes to the log in
// Read, Write and RunGroup and is not passed on.
ApiError StorageFailure() {
    return Unavailable("StorageFailure", "the service could not store or read its data; try again");
}

// Reads by position, so a SELECT that feeds it must list id, public_id, custom_id, display_name,
// display_name_version, created_ms, last_login_ms in this order. A public id that does not parse
// as hex becomes 0, a value FreshId does not hand out.
PlayerRecord ReadPlayer(const sqlite::Query& row) {
    PlayerRecord player;
    player.key = row.Int(0);
    player.publicId = ParseHex64(row.Text(1)).value_or(0);
    player.customId = row.Text(2);
    player.displayName = row.Text(3);
    player.displayNameVersion = row.Int(4);
    player.createdMs = row.Int(5);
    if (!row.IsNull(6)) player.lastLoginMs = row.Int(6);
    return player;
}

// An unknown custom id is an ordinary result here, unlike in LoadPlayer, because Login and
// SeedPlayers may go on to create the player.
std::optional<PlayerRecord> FindPlayerByCustomId(Connection& db, const std::string& customId) {
    auto query = db.Prepare(
        "SELECT id, public_id, custom_id, display_name, display_name_version, created_ms, last_login_ms "
        "FROM players WHERE custom_id = ?");
    query.Bind(customId);
    if (!query.Step()) return std::nullopt;
    return ReadPlayer(query);
}

// For rows that must exist because the same transaction has just inserted or updated them. A
// missing row therefore counts as a storage error: the throw reaches Write, which undoes the job
// and reports a storage failure.
PlayerRecord LoadPlayer(Connection& db, PlayerKey key) {
    auto query = db.Prepare(
        "SELECT id, public_id, custom_id, display_name, display_name_version, created_ms, last_login_ms "
        "FROM players WHERE id = ?");
    query.Bind(key);
    if (!query.Step()) throw sqlite::Error(0, "player " + std::to_string(key) + " vanished");
    return ReadPlayer(query);
}

// A random id not yet used in `table`.`column`.
std::string FreshId(Connection& db, const char* probe) {
    // `probe` takes the id as its one parameter and yields a row when the id is taken. Looking
    // first and inserting later is sound because the callers run inside a write transaction, where
    // no other connection can insert in between.
    for (;;) {
        uint64_t bits = RandomU64();
        if (bits == 0) continue;
        std::string id = FormatHex64(bits);
        auto query = db.Prepare(probe);
        query.Bind(id);
        if (!query.Step()) return id;
    }
}

// Does not check whether the custom id is taken; callers look it up first in the same transaction,
// and otherwise the UNIQUE constraint makes the insert throw. The name version starts at 1 for a
// player created with a name and at 0 for one without, so a first SetDisplayName on an unnamed
// player also gives 1.
PlayerRecord CreatePlayer(Connection& db, const std::string& customId, const std::string& displayName,
                          std::optional<int64_t> loginMs, int64_t nowMs) {
    std::string publicId = FreshId(db, "SELECT 1 FROM players WHERE public_id = ?");
    auto insert = db.Prepare(
        "INSERT INTO players (public_id, custom_id, display_name, display_name_version, created_ms, "
        "last_login_ms) "
        "VALUES (?, ?, ?, ?, ?, ?)");
    // NULL needs a call of its own because nullptr and int64_t are different argument types.
    // Seeded players take this path and have no login time until Login sets one.
    if (loginMs) {
        insert.Bind(publicId, customId, displayName, displayName.empty() ? 0 : 1, nowMs, *loginMs);
    } else {
        insert.Bind(publicId, customId, displayName, displayName.empty() ? 0 : 1, nowMs, nullptr);
    }
    insert.Run();
    return LoadPlayer(db, db.LastInsertRowid());
}

// The stored answer to a request id, or a refusal when the id was used for something else.
Result<std::optional<std::string>> FindRequest(Connection& db, PlayerKey player, const Idempotency& request) {
    // Three outcomes: an empty optional means the id is new and the caller should do the work, a
    // string is the earlier answer to send again, and an error means the id came with another
    // fingerprint. The key includes the player, so two players may use the same request id.
    auto query =
        db.Prepare("SELECT fingerprint, response FROM requests WHERE player_id = ? AND request_id = ?");
    query.Bind(player, request.requestId);
    if (!query.Step()) return std::optional<std::string>{};
    if (query.Text(0) != request.fingerprint)
        return Conflict("RequestIdReused", "request id \"" + request.requestId +
                                               "\" was already used for a different request; a retry must "
                                               "repeat the same request");
    return std::optional<std::string>{query.Text(1)};
}

// Has to run in the same job as the change it answers for. Were the two committed apart, a crash
// between them could leave a change that a retry would apply again. The insert has no conflict
// clause, so callers must have seen an empty FindRequest first.
void StoreRequest(Connection& db, PlayerKey player, const Idempotency& request, const std::string& response,
                  int64_t nowMs) {
    auto insert = db.Prepare(
        "INSERT INTO requests (player_id, request_id, fingerprint, response, created_ms) VALUES (?, ?, ?, ?, "
        "?)");
    insert.Bind(player, request.requestId, request.fingerprint, response, nowMs);
    insert.Run();
}

// A player without a row has the initial balance the caller passes in, and reading it stores
// nothing. With an initial balance of 100 the row appears at the first change, for example as 70
// after a purchase for 30; until then a different initial balance would apply to that player at
// once.
int64_t Balance(Connection& db, PlayerKey player, const std::string& currency, int64_t initialBalance) {
    auto query = db.Prepare("SELECT balance FROM balances WHERE player_id = ? AND currency = ?");
    query.Bind(player, currency);
    return query.Step() ? query.Int(0) : initialBalance;
}

// Writes the new total, not a difference, so it must follow a Balance call in the same job. The
// writer runs one job at a time, which keeps another change from slipping in between the two.
void SetBalance(Connection& db, PlayerKey player, const std::string& currency, int64_t balance) {
    auto upsert = db.Prepare(
        "INSERT INTO balances (player_id, currency, balance) VALUES (?, ?, ?) "
        "ON CONFLICT (player_id, currency) DO UPDATE SET balance = excluded.balance");
    upsert.Bind(player, currency, balance);
    upsert.Run();
}

// Expects instance_id, item_id, remaining_uses, acquired_ms in this order. NULL uses leave
// remainingUses empty, which Consume takes to mean not consumable; that differs from a stored 0.
ItemInstance ReadInstance(const sqlite::Query& row) {
    ItemInstance instance;
    instance.instanceId = row.Text(0);
    instance.itemId = row.Text(1);
    if (!row.IsNull(2)) instance.remainingUses = static_cast<int32_t>(row.Int(2));
    instance.acquiredMs = row.Int(3);
    return instance;
}

// When a player has several instances of an item, the oldest is chosen, with the instance id
// breaking ties. Repeated grants thus top up the same instance instead of an arbitrary one.
std::optional<ItemInstance> FindInstanceOf(Connection& db, PlayerKey player, const std::string& itemId) {
    auto query = db.Prepare(
        "SELECT instance_id, item_id, remaining_uses, acquired_ms FROM inventory "
        "WHERE player_id = ? AND item_id = ? ORDER BY acquired_ms, instance_id LIMIT 1");
    query.Bind(player, itemId);
    if (!query.Step()) return std::nullopt;
    return ReadInstance(query);
}

// Ties: the earlier value ranks first, then the older account.
constexpr const char* kRankAhead =
    "SELECT COUNT(*) FROM scores WHERE statistic_id = ?1 AND version = ?2 AND "
    "(value > ?3 OR (value = ?3 AND (updated_ms < ?4 OR (updated_ms = ?4 AND player_id < ?5))))";

// Stores `value` when it beats the player's value in `version`; returns the outcome.
ScoreOutcome KeepBest(Connection& db, int64_t statisticId, const std::string& statistic, int32_t version,
                      PlayerKey player, int32_t value, int64_t nowMs) {
    // An equal value counts as no improvement, so the earlier time stays and with it the better
    // place among ties. With 500 stored at time 10, submitting 500 at time 20 returns 500 and 10
    // and writes nothing; submitting 510 stores 510 and 20.
    ScoreOutcome outcome;
    outcome.statistic = statistic;
    outcome.version = version;
    {
        auto query = db.Prepare(
            "SELECT value, updated_ms FROM scores WHERE statistic_id = ? AND version = ? AND player_id = ?");
        query.Bind(statisticId, int64_t{version}, player);
        if (query.Step() && query.Int(0) >= value) {
            outcome.value = static_cast<int32_t>(query.Int(0));
            outcome.updatedMs = query.Int(1);
            return outcome;
        }
    }
    // Reached for a first score in this version or a higher value. The time is replaced together
    // with the value, since it says when this value was reached and takes part in the ranking.
    auto upsert = db.Prepare(
        "INSERT INTO scores (statistic_id, version, player_id, value, updated_ms) VALUES (?, ?, ?, ?, ?) "
        "ON CONFLICT (statistic_id, version, player_id) DO UPDATE SET value = excluded.value, "
        "updated_ms = excluded.updated_ms");
    upsert.Bind(statisticId, int64_t{version}, player, int64_t{value}, nowMs);
    upsert.Run();
    outcome.value = value;
    outcome.updatedMs = nowMs;
    outcome.improved = true;
    return outcome;
}

// Runs inside the caller's job, so EnsureStatistic and AdvanceStatistic store title data together
// with the statistic's version or not at all. Keys that are not in `values` stay as they are.
void WriteTitleData(Connection& db, const std::map<std::string, std::string>& values) {
    for (const auto& [key, value] : values) {
        auto upsert = db.Prepare(
            "INSERT INTO title_data (key, value) VALUES (?, ?) "
            "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
        upsert.Bind(key, value);
        upsert.Run();
    }
}

}  // namespace

// Takes ownership of the writer connection and of logFd, which is -1 unless the mode is Full. The
// commit callback has to be in place before writerThread_ starts, because from then on that thread
// uses the connection.
SqliteStorage::SqliteStorage(std::filesystem::path file, std::unique_ptr<Connection> writer, SyncMode sync,
                             int logFd)
    : file_(std::move(file)), writer_(std::move(writer)), sync_(sync), logFd_(logFd) {
    // Runs on the thread that commits, which is the writer thread while the storage is in use.
    // That is why logPages_ and checkpointedTo_ need no lock here or in RunGroup, and why the
    // callback just signals instead of running a checkpoint itself.
    writer_->OnCommit([this](int pages) {
        logPages_ = pages;
        // Wakes the checkpoint thread once per further 1000 pages, counted from the size at the
        // last wake-up. With checkpointedTo_ at 0, a commit that brings the log to 1350 pages
        // wakes it, and the next wake-up comes at 2350 or more.
        if (pages < checkpointedTo_ + kCheckpointPages) return;
        checkpointedTo_ = pages;
        {
            std::lock_guard lock(checkpointMutex_);
            checkpointWanted_ = true;
        }
        checkpointReady_.notify_one();
    });
    writerThread_ = std::thread([this] { WriterLoop(); });
    // In the other mode there are no sync threads, and RunGroup tells the callers itself right
    // after the commit.
    if (sync_ == SyncMode::Full)
        for (int i = 0; i < kSyncThreads; ++i) syncThreads_.emplace_back([this] { SyncLoop(); });
    checkpointThread_ = std::thread([this] { CheckpointLoop(); });
}

// The order matters: the writer is joined first because it feeds the sync queue, then the sync
// threads, which need logFd_ open until their last flush. Both drain their queues before they end,
// so callers already waiting get an answer. No call may start once destruction has begun, since
// nothing would run its job.
SqliteStorage::~SqliteStorage() {
    {
        std::lock_guard lock(queueMutex_);
        stopping_ = true;
    }
    queueReady_.notify_all();
    writerThread_.join();
    {
        std::lock_guard lock(syncMutex_);
        syncStopping_ = true;
    }
    syncReady_.notify_all();
    for (std::thread& thread : syncThreads_) thread.join();
    if (logFd_ >= 0) ::close(logFd_);
    {
        std::lock_guard lock(checkpointMutex_);
        // Unlike the two queues, a checkpoint still wanted at this point is dropped. It would just
        // move pages that are already in the log.
        checkpointStopping_ = true;
    }
    checkpointReady_.notify_all();
    checkpointThread_.join();
    // Closes the pooled readers, which leaves writer_ as the last of this object's connections.
    // SQLite runs its final checkpoint when the last connection to a database closes.
    idleReaders_.clear();
    try {
        // Lets SQLite refresh its planner statistics where it sees a need. A failure costs no
        // data, and an exception must not leave the destructor, so it is swallowed.
        writer_->Exec("PRAGMA optimize");
    } catch (const sqlite::Error&) {
    }
}

// Prepares the file fully before any thread exists: settings, version check, schema, then the log
// descriptor. Each failure comes back as a StorageInvalid error, and the local unique_ptr closes
// the connection.
Result<std::unique_ptr<SqliteStorage>> SqliteStorage::Open(const std::filesystem::path& file, SyncMode sync) {
    try {
        auto writer = Connection::Open(file);
        // Set first, so that the statements after it wait up to five seconds for a lock held by
        // another connection instead of failing at once.
        writer->Exec("PRAGMA busy_timeout = 5000");
        writer->Exec("PRAGMA journal_mode = WAL");
        // Full: the writer commits without syncing and the sync threads flush the log.
        writer->Exec(sync == SyncMode::Full ? "PRAGMA synchronous = OFF" : "PRAGMA synchronous = NORMAL");
        // A negative cache size counts KiB, so this is 64 MiB. The limit on the next line is in
        // bytes, also 64 MiB, and cuts an oversized log file back when the log starts over.
        writer->Exec("PRAGMA cache_size = -65536");
        writer->Exec("PRAGMA journal_size_limit = 67108864");
        writer->Exec("PRAGMA foreign_keys = OFF");
        int version = 0;
        {
            auto query = writer->Prepare("PRAGMA user_version");
            if (query.Step()) version = static_cast<int>(query.Int(0));
        }
        // Checked before the schema is touched, so a database from a later version is left with
        // its tables and version number unchanged. A new file has user_version 0 and passes.
        if (version > kSchemaVersion)
            return ApiError{500, "StorageInvalid",
                            file.string() + " was written by a newer version of the service (schema " +
                                std::to_string(version) + ")"};
        // Takes the write lock up front. Tables and version number are committed as one, so a
        // failure part way does not leave a version number without its tables.
        writer->Exec("BEGIN IMMEDIATE");
        writer->Exec(kSchema);
        writer->Exec("PRAGMA user_version = 1");
        writer->Exec("COMMIT");
        int logFd = -1;
        if (sync == SyncMode::Full) {
            // The commit above made the log; its content is flushed before any write is told done.
            std::filesystem::path log = file;
            log += "-wal";
            // fdatasync acts on the file, not on what was written through a given descriptor, so
            // this second descriptor can flush what SQLite writes through its own. It stays on the
            // right file because writer_ remains open and keeps the log in place.
            logFd = ::open(log.c_str(), O_RDWR | O_CLOEXEC);
            if (logFd < 0 || ::fdatasync(logFd) != 0) {
                if (logFd >= 0) ::close(logFd);
                return ApiError{500, "StorageInvalid", log.string() + ": " + std::strerror(errno)};
            }
        }
        // From here the object owns logFd and closes it in its destructor.
        return std::unique_ptr<SqliteStorage>(new SqliteStorage(file, std::move(writer), sync, logFd));
    } catch (const sqlite::Error& e) {
        return ApiError{500, "StorageInvalid", e.what()};
    }
}

// Runs `body` on the writer thread and blocks until its group is stored or has failed. A body that
// returns an error has its own changes undone without harm to the rest of the group. Because the
// writer thread runs it, a body, or a callback it calls, must not call Write: the job would wait
// for the thread it is occupying. Slow work in a body holds up every other write.
template <typename T, typename Body>
Result<T> SqliteStorage::Write(Body&& body) {
    std::optional<Result<T>> result;
    std::promise<bool> done;
    std::future<bool> committed = done.get_future();
    Job job;
    // Captures by reference, and the queue holds a plain pointer to `job` on this stack. That is
    // sound because this function does not return before finish has been called.
    job.run = [&](Connection& db) -> bool {
        try {
            result.emplace(body(db));
        } catch (const sqlite::Error& e) {
            Log(LogLevel::Error, std::string("write failed: ") + e.what());
            // The exception ends here, so one failing job does not abort the group. The error
            // result makes `run` return false, and RunGroup rolls back to the job's savepoint.
            result.emplace(StorageFailure());
        }
        return result->ok();
    };
    // Has to be called once for each queued job: without it the caller would wait for ever, and a
    // second set_value would throw. After it the job may already be gone, so nobody may touch the
    // pointer again.
    job.finish = [&](bool ok) { done.set_value(ok); };
    {
        std::lock_guard lock(queueMutex_);
        queue_.push_back(&job);
    }
    queueReady_.notify_one();
    // The future also orders memory between the threads: what the writer thread put into `result`
    // is visible here once get returns.
    bool ok = committed.get();
    // No result means the group ended before this job's turn. The next line covers a job that
    // succeeded on its own but whose group was not committed or not flushed. A refusal made by the
    // body is returned as it is, since it stored nothing either way.
    if (!result) return StorageFailure();
    if (result->ok() && !ok) return StorageFailure();
    return std::move(*result);
}

// Runs `body` on the calling thread with a connection no one else is using, so reads do not queue
// behind writes. Bodies must not write, as the connection is set to query_only.
template <typename T, typename Body>
Result<T> SqliteStorage::Read(Body&& body) {
    std::unique_ptr<Connection> db;
    try {
        db = TakeReader();
        // A plain BEGIN takes its snapshot at the first SELECT and keeps it to the COMMIT. Bodies
        // with several queries, such as RankOf or GetInventory, thus see one state even while the
        // writer commits.
        db->Prepare("BEGIN").Run();
        Result<T> result = body(*db);
        // Ends the snapshot before the connection is pooled. An idle reader with an open
        // transaction would serve old data and keep the log from starting over. A body's refusal
        // takes this path as well, for there is nothing to undo.
        db->Prepare("COMMIT").Run();
        ReturnReader(std::move(db));
        return result;
    } catch (const sqlite::Error& e) {
        Log(LogLevel::Error, std::string("read failed: ") + e.what());
        // A connection in an unknown state is dropped rather than reused.
        return StorageFailure();
    }
}

// Groups form by themselves: while one is being committed, new jobs pile up and make the next one.
// A lone job is taken at once and does not wait for company.
void SqliteStorage::WriterLoop() {
    std::vector<Job*> group;
    for (;;) {
        {
            std::unique_lock lock(queueMutex_);
            queueReady_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // An empty queue after the wait means stopping_ is set. With jobs left the loop goes
            // on, so a shutdown still runs what was queued.
            if (queue_.empty()) return;
            while (!queue_.empty() && group.size() < kMaxGroup) {
                group.push_back(queue_.front());
                queue_.pop_front();
            }
        }
        RunGroup(group);
        // RunGroup may have moved the vector to the sync queue, which leaves it in an unspecified
        // state; clearing makes it empty for the next round in both cases.
        group.clear();
    }
}

// Runs the jobs in queue order as one transaction and sees that each gets its finish call, here or
// in SyncLoop. A later job sees what earlier ones in the group wrote, so if the commit fails, the
// whole group has to be reported as failed.
void SqliteStorage::RunGroup(std::vector<Job*>& group) {
    Connection& db = *writer_;
    bool intact = true;
    try {
        db.Prepare("BEGIN IMMEDIATE").Run();
        for (Job* job : group) {
            db.Prepare("SAVEPOINT job").Run();
            bool keep = job->run(db);
            // The loop must stop here. Outside a transaction SAVEPOINT would open a new one and
            // RELEASE would commit it, so later jobs would be stored although the group is
            // reported as failed.
            if (!db.InTransaction()) {
                // SQLite gave up the whole transaction (disk full, I/O error): nothing of this
                // group is stored.
                intact = false;
                break;
            }
            // ROLLBACK TO undoes the changes but leaves the savepoint on the stack, so the RELEASE
            // below is needed in both cases. Otherwise the savepoints of refused jobs would pile
            // up until the end of the transaction.
            if (!keep) db.Prepare("ROLLBACK TO job").Run();
            db.Prepare("RELEASE job").Run();
        }
        if (intact) db.Prepare("COMMIT").Run();
    } catch (const sqlite::Error& e) {
        Log(LogLevel::Error, std::string("a group of writes failed: ") + e.what());
        intact = false;
    }
    // A failed statement or COMMIT can leave the transaction open, and then the next group's BEGIN
    // would fail as well.
    if (!intact && db.InTransaction()) {
        try {
            db.Exec("ROLLBACK");
        } catch (const sqlite::Error&) {
        }
    }
    // The commit is already visible to readers at this point, but its callers wait for the flush.
    // Handing the group over lets the writer start on the next one while the disk works.
    if (intact && sync_ == SyncMode::Full) {
        {
            std::lock_guard lock(syncMutex_);
            syncQueue_.push_back(std::move(group));
        }
        syncReady_.notify_one();
    } else {
        // Jobs that never ran have no result and report a storage failure.
        for (Job* job : group) job->finish(intact);
    }
    // Done after this group has been answered or handed over, so its callers do not wait for the
    // checkpoint; jobs queued behind it do. No write can overtake the checkpoint, because this
    // thread is the one that writes.
    if (logPages_ >= kResetPages) {
        try {
            // The writer commits without syncing; its checkpoint must sync the log before copying
            // it and the database before the log starts over, as the background one does.
            if (sync_ == SyncMode::Full) db.Exec("PRAGMA synchronous = FULL");
            bool done = false;
            {
                // Busy while the background checkpoint runs: the next group then tries again.
                auto checkpoint = db.Prepare("PRAGMA wal_checkpoint(PASSIVE)");
                done = checkpoint.Step() && checkpoint.Int(0) == 0;
            }
            if (sync_ == SyncMode::Full) db.Exec("PRAGMA synchronous = OFF");
            if (done) {
                // Assumes the log will start over with the next write. Should a reader still hold
                // it back, the commit callback puts the real size back into logPages_ at the next
                // commit, and the check above applies again.
                logPages_ = 0;
                checkpointedTo_ = 0;
            }
        } catch (const sqlite::Error& e) {
            Log(LogLevel::Warning, std::string("a checkpoint failed: ") + e.what());
        }
    }
}

// Each thread takes whatever is queued, flushes once and answers all of it. If three groups of 200
// jobs are waiting, one fdatasync serves 600 callers. Groups can be answered out of commit order,
// as several threads flush at the same time.
void SqliteStorage::SyncLoop() {
    for (;;) {
        std::vector<std::vector<Job*>> groups;
        {
            std::unique_lock lock(syncMutex_);
            syncReady_.wait(lock, [this] { return syncStopping_ || !syncQueue_.empty(); });
            // As in WriterLoop, stopping takes effect only once the queue is empty, so no caller
            // is left without an answer.
            if (syncQueue_.empty()) return;
            for (; !syncQueue_.empty(); syncQueue_.pop_front())
                groups.push_back(std::move(syncQueue_.front()));
        }
        // Covers every group committed before the call, these and any taken by another thread.
        bool synced = ::fdatasync(logFd_) == 0;
        if (!synced) Log(LogLevel::Error, std::string("flushing the log failed: ") + std::strerror(errno));
        // When the flush failed, these callers get a storage failure although their changes are
        // committed and readable. The error thus means that the change is not known to be on disk,
        // not that it is absent.
        for (auto& group : groups)
            for (Job* job : group) job->finish(synced);
    }
}

// Uses a connection of its own so that copying pages runs beside the writer's commits. If that
// connection cannot be opened the thread ends, and checkpoints are left to the one the writer runs
// in RunGroup.
void SqliteStorage::CheckpointLoop() {
    std::unique_ptr<Connection> db;
    try {
        db = Connection::Open(file_);
        db->Exec("PRAGMA busy_timeout = 5000");
        // Syncs the log before copying it and the database after.
        db->Exec("PRAGMA synchronous = FULL");
    } catch (const sqlite::Error& e) {
        Log(LogLevel::Error, std::string("the checkpoint connection failed: ") + e.what());
        return;
    }
    for (;;) {
        {
            std::unique_lock lock(checkpointMutex_);
            checkpointReady_.wait(lock, [this] { return checkpointStopping_ || checkpointWanted_; });
            if (checkpointStopping_) return;
            // Cleared before the checkpoint, not after it, so a request that arrives while one
            // runs leads to another round. Several requests in that time merge into one.
            checkpointWanted_ = false;
        }
        try {
            // PASSIVE copies what it can without waiting for readers or the writer, so it may
            // leave pages behind; a later checkpoint picks them up. A failure is just a warning,
            // because the data is still in the log.
            db->Prepare("PRAGMA wal_checkpoint(PASSIVE)").Run();
        } catch (const sqlite::Error& e) {
            Log(LogLevel::Warning, std::string("a checkpoint failed: ") + e.what());
        }
    }
}

// Hands out the connection returned last, whose cache is likeliest to be warm. A new one is opened
// outside the lock, so a slow open does not block other readers. Throws sqlite::Error when opening
// fails, which Read turns into a storage failure.
std::unique_ptr<Connection> SqliteStorage::TakeReader() {
    {
        std::lock_guard lock(readersMutex_);
        if (!idleReaders_.empty()) {
            auto reader = std::move(idleReaders_.back());
            idleReaders_.pop_back();
            return reader;
        }
    }
    auto reader = Connection::Open(file_);
    reader->Exec("PRAGMA busy_timeout = 5000");
    // Makes SQLite refuse a write on this connection, which keeps changes on the writer thread.
    reader->Exec("PRAGMA query_only = 1");
    reader->Exec("PRAGMA cache_size = -16384");
    return reader;
}

// Takes only connections whose transaction has ended; Read does not come here after an error. Past
// the limit the connection is closed when `reader` goes out of scope.
void SqliteStorage::ReturnReader(std::unique_ptr<Connection> reader) {
    std::lock_guard lock(readersMutex_);
    if (idleReaders_.size() < kMaxIdleReaders) idleReaders_.push_back(std::move(reader));
}

// Knows just the statistics that EnsureStatistic has handled in this process, even if the table
// holds others. Nothing here changes a statistic's id, so the copy stays valid after the lock is
// released.
std::optional<int64_t> SqliteStorage::StatisticId(const std::string& name) {
    std::lock_guard lock(statisticsMutex_);
    auto it = statisticIds_.find(name);
    if (it == statisticIds_.end()) return std::nullopt;
    return it->second;
}

// Finds or creates the player and opens a session in one job, so an account is not left behind
// without the session it was created for. Two first logins with the same custom id run one after
// the other, and the second finds the player the first created.
Result<LoginResult> SqliteStorage::Login(const std::string& customId, bool create, int64_t nowMs,
                                         const NewSession& session) {
    return Write<LoginResult>([&](Connection& db) -> Result<LoginResult> {
        LoginResult result;
        auto found = FindPlayerByCustomId(db, customId);
        if (found) {
            // Has to be read before the update: afterwards both the row and `found` hold the
            // present login. It stays empty for a player's first login.
            result.previousLoginMs = found->lastLoginMs;
            auto update = db.Prepare("UPDATE players SET last_login_ms = ? WHERE id = ?");
            update.Bind(nowMs, found->key);
            update.Run();
            found->lastLoginMs = nowMs;
            result.player = std::move(*found);
        } else {
            if (!create)
                return NotFound("AccountNotFound",
                                "no account has this custom id; log in with createAccount true "
                                "to create one");
            result.player = CreatePlayer(db, customId, "", nowMs, nowMs);
            result.created = true;
        }
        PlayerKey key = result.player.key;
        {
            // Drops sessions that ended before the caller's cutoff, not those that have just
            // expired; these remain until a later login or Prune removes them.
            auto expired = db.Prepare("DELETE FROM sessions WHERE player_id = ? AND expires_ms < ?");
            expired.Bind(key, session.forgetExpiredBeforeMs);
            expired.Run();
        }
        {
            auto insert = db.Prepare(
                "INSERT INTO sessions (ticket_hash, player_id, created_ms, expires_ms) VALUES (?, ?, ?, ?)");
            insert.Bind(session.ticketHash, key, nowMs, session.expiresMs);
            insert.Run();
        }
        {
            // Must follow the insert, so that the new session counts towards the limit. With a
            // limit of 5 and five live sessions, the new one makes six and the oldest is deleted.
            // The returned hashes tell the caller which sessions ended. Expired rows that are
            // still stored do not use up places.
            auto surplus = db.Prepare(
                "DELETE FROM sessions WHERE player_id = ?1 AND expires_ms > ?3 AND ticket_hash NOT IN "
                "(SELECT ticket_hash FROM sessions WHERE player_id = ?1 AND expires_ms > ?3 "
                "ORDER BY created_ms DESC, ticket_hash LIMIT ?2) RETURNING ticket_hash");
            // The placeholders are numbered because two of them occur twice. The order of the
            // arguments follows the numbers, not the places in the text: ?1 player, ?2 limit, ?3
            // now.
            surplus.Bind(key, int64_t{session.maxPerPlayer}, nowMs);
            while (surplus.Step()) result.endedSessions.push_back(surplus.Text(0));
        }
        return result;
    });
}

// Returns the expiry time without judging it, so a session that has expired but is not yet deleted
// is still found. The caller has to compare the time.
Result<std::optional<SessionRecord>> SqliteStorage::FindSession(const std::string& ticketHash) {
    return Read<std::optional<SessionRecord>>([&](Connection& db) -> Result<std::optional<SessionRecord>> {
        auto query = db.Prepare("SELECT player_id, expires_ms FROM sessions WHERE ticket_hash = ?");
        query.Bind(ticketHash);
        if (!query.Step()) return std::optional<SessionRecord>{};
        return std::optional<SessionRecord>{SessionRecord{query.Int(0), query.Int(1)}};
    });
}

// An unknown key gives an empty optional, not an error; errors are kept for a failing store.
Result<std::optional<PlayerRecord>> SqliteStorage::GetPlayer(PlayerKey player) {
    return Read<std::optional<PlayerRecord>>([&](Connection& db) -> Result<std::optional<PlayerRecord>> {
        auto query = db.Prepare(
            "SELECT id, public_id, custom_id, display_name, display_name_version, created_ms, last_login_ms "
            "FROM players WHERE id = ?");
        query.Bind(player);
        if (!query.Step()) return std::optional<PlayerRecord>{};
        return std::optional<PlayerRecord>{ReadPlayer(query)};
    });
}

// Visits the players in id order, on the calling thread and within one snapshot. While the visit
// runs, checkpoints cannot pass that snapshot and the log cannot start over, so the callback
// should be quick.
Result<void> SqliteStorage::ForEachPlayer(const std::function<void(const PlayerRecord&)>& visit) {
    return Read<void>([&](Connection& db) -> Result<void> {
        auto query = db.Prepare(
            "SELECT id, public_id, custom_id, display_name, display_name_version, created_ms, last_login_ms "
            "FROM players ORDER BY id");
        while (query.Step()) visit(ReadPlayer(query));
        return {};
    });
}

// The version goes up on every call, even when the name stays the same. It is raised in the UPDATE
// itself and read back in the same job, so the record returned shows this call's result.
Result<PlayerRecord> SqliteStorage::SetDisplayName(PlayerKey player, const std::string& name) {
    return Write<PlayerRecord>([&](Connection& db) -> Result<PlayerRecord> {
        auto update = db.Prepare(
            "UPDATE players SET display_name = ?, display_name_version = display_name_version + 1 WHERE id = "
            "?");
        update.Bind(name, player);
        update.Run();
        // An UPDATE that matches no row is no SQLite error, so an unknown player shows only in the
        // number of changed rows.
        if (db.Changes() == 0) return NotFound("PlayerNotFound", "the player does not exist");
        return LoadPlayer(db, player);
    });
}

// An empty list asks for all title data. Otherwise a key that is not stored is left out of the
// map, so callers have to look for it instead of expecting an empty value.
Result<std::map<std::string, std::string>> SqliteStorage::GetTitleData(const std::vector<std::string>& keys) {
    using Values = std::map<std::string, std::string>;
    return Read<Values>([&](Connection& db) -> Result<Values> {
        Values values;
        if (keys.empty()) {
            auto query = db.Prepare("SELECT key, value FROM title_data ORDER BY key");
            while (query.Step()) values[query.Text(0)] = query.Text(1);
        } else {
            for (const std::string& key : keys) {
                auto query = db.Prepare("SELECT value FROM title_data WHERE key = ?");
                query.Bind(key);
                if (query.Step()) values[key] = query.Text(0);
            }
        }
        return values;
    });
}

// A key with a value is stored and one without is deleted; deleting a key that does not exist is
// no error. One job covers the whole map, so readers see all of the changes or none.
Result<void> SqliteStorage::SetTitleData(const std::map<std::string, std::optional<std::string>>& values) {
    return Write<void>([&](Connection& db) -> Result<void> {
        for (const auto& [key, value] : values) {
            if (value) {
                WriteTitleData(db, {{key, *value}});
            } else {
                auto remove = db.Prepare("DELETE FROM title_data WHERE key = ?");
                remove.Bind(key);
                remove.Run();
            }
        }
        return {};
    });
}

// Fills gaps only: a key that already exists keeps its value. Defaults can thus be applied again
// without overwriting what SetTitleData stored.
Result<void> SqliteStorage::SeedTitleData(const std::map<std::string, std::string>& values) {
    return Write<void>([&](Connection& db) -> Result<void> {
        for (const auto& [key, value] : values) {
            auto insert =
                db.Prepare("INSERT INTO title_data (key, value) VALUES (?, ?) ON CONFLICT (key) DO NOTHING");
            insert.Bind(key, value);
            insert.Run();
        }
        return {};
    });
}

// The version and the entries come from one snapshot, so the version describes exactly this data.
// A caller can hand it to SubmitScores as dataVersion to have the scores refused if the data has
// changed since.
Result<PlayerDataRecord> SqliteStorage::GetPlayerData(PlayerKey player, const std::vector<std::string>& keys,
                                                      bool publicOnly) {
    return Read<PlayerDataRecord>([&](Connection& db) -> Result<PlayerDataRecord> {
        PlayerDataRecord record;
        {
            auto version = db.Prepare("SELECT data_version FROM players WHERE id = ?");
            version.Bind(player);
            if (version.Step()) record.dataVersion = version.Int(0);
        }
        auto take = [&](const sqlite::Query& row) {
            bool isPublic = row.Int(2) != 0;
            // Private entries are left out without notice, so a caller cannot tell a private key
            // from a missing one.
            if (publicOnly && !isPublic) return;
            record.entries[row.Text(0)] = DataEntry{row.Text(1), isPublic, row.Int(3)};
        };
        if (keys.empty()) {
            auto query = db.Prepare(
                "SELECT key, value, public, updated_ms FROM player_data WHERE player_id = ? ORDER BY key");
            query.Bind(player);
            while (query.Step()) take(query);
        } else {
            for (const std::string& key : keys) {
                auto query = db.Prepare(
                    "SELECT key, value, public, updated_ms FROM player_data WHERE player_id = ? AND key = ?");
                query.Bind(player, key);
                if (query.Step()) take(query);
            }
        }
        return record;
    });
}

// Merges `values` into the stored data: other keys stay, and the given ones also take on
// `isPublic`, whatever they had before. The limits apply to the state after the merge and are
// checked before the first write.
Result<int64_t> SqliteStorage::UpdatePlayerData(PlayerKey player,
                                                const std::map<std::string, std::string>& values,
                                                bool isPublic, int64_t nowMs, const DataLimits& limits) {
    return Write<int64_t>([&](Connection& db) -> Result<int64_t> {
        size_t keys = 0;
        size_t bytes = 0;
        {
            auto sizes = db.Prepare("SELECT key, bytes FROM player_data WHERE player_id = ?");
            sizes.Bind(player);
            while (sizes.Step()) {
                // Entries about to be replaced are skipped here and counted below at their new
                // size. With "a" stored at 10 bytes and "b" at 20, setting "b" to a value of 30
                // bytes gives 2 keys and 10 + 31 = 41 bytes.
                if (values.count(sizes.Text(0))) continue;
                ++keys;
                bytes += static_cast<size_t>(sizes.Int(1));
            }
        }
        for (const auto& [key, value] : values) {
            ++keys;
            bytes += key.size() + value.size();
        }
        if (keys > limits.maxKeys)
            return TooLarge("PlayerDataFull", "the player would have " + std::to_string(keys) +
                                                  " data keys; at most " + std::to_string(limits.maxKeys) +
                                                  " are kept");
        if (bytes > limits.maxBytes)
            return TooLarge("PlayerDataFull", "the player's data would take " + std::to_string(bytes) +
                                                  " bytes; at most " + std::to_string(limits.maxBytes) +
                                                  " are kept");
        for (const auto& [key, value] : values) {
            auto upsert = db.Prepare(
                "INSERT INTO player_data (player_id, key, value, bytes, public, updated_ms) VALUES (?, ?, ?, "
                "?, ?, ?) "
                "ON CONFLICT (player_id, key) DO UPDATE SET value = excluded.value, bytes = excluded.bytes, "
                "public = excluded.public, updated_ms = excluded.updated_ms");
            // The stored size has to use the same formula as the sum above, or later limit checks
            // would work with a wrong total.
            upsert.Bind(player, key, value, static_cast<int64_t>(key.size() + value.size()),
                        int64_t{isPublic ? 1 : 0}, nowMs);
            upsert.Run();
        }
        // Raises the version and reads it back in one statement. No row means there is no such
        // player, and the refusal then also undoes the upserts above, since Write rolls the whole
        // job back.
        auto version = db.Prepare(
            "UPDATE players SET data_version = data_version + 1 WHERE id = ? RETURNING data_version");
        version.Bind(player);
        if (!version.Step()) return NotFound("PlayerNotFound", "the player does not exist");
        return version.Int(0);
    });
}

// Items and balances come from one snapshot, so a purchase shows in both or in neither. Currencies
// without a row are missing from the map, because the initial balance is known to the caller and
// not to the table.
Result<InventoryRecord> SqliteStorage::GetInventory(PlayerKey player) {
    return Read<InventoryRecord>([&](Connection& db) -> Result<InventoryRecord> {
        InventoryRecord record;
        {
            auto items = db.Prepare(
                "SELECT instance_id, item_id, remaining_uses, acquired_ms FROM inventory WHERE player_id = ? "
                "ORDER BY acquired_ms, instance_id");
            items.Bind(player);
            while (items.Step()) record.items.push_back(ReadInstance(items));
        }
        auto balances = db.Prepare("SELECT currency, balance FROM balances WHERE player_id = ?");
        balances.Bind(player);
        while (balances.Step()) record.balances[balances.Text(0)] = balances.Int(1);
        return record;
    });
}

// Checks, payment, grants and the stored answer form one job. A refusal returns before
// StoreRequest, so it is not remembered: a retry with the same request id is judged anew and may
// succeed once the player has enough funds. `render` runs on the writer thread, so it should be
// quick and must not call Write.
Result<IdempotentReply> SqliteStorage::Purchase(
    PlayerKey player, const Idempotency& request, const PurchaseOrder& order, int64_t nowMs,
    const std::function<std::string(const PurchaseResult&)>& render) {
    return Write<IdempotentReply>([&](Connection& db) -> Result<IdempotentReply> {
        auto earlier = FindRequest(db, player, request);
        if (!earlier) return earlier.error();
        if (earlier.value()) return IdempotentReply{std::move(*earlier.value()), true};

        // Comes after the replay check. In the other order, a retry of a successful purchase would
        // be refused as already owned instead of getting its first answer.
        if (order.refuseIfOwned && FindInstanceOf(db, player, order.itemId))
            return Conflict("AlreadyOwned", "the player already owns \"" + order.itemId + "\"");
        int64_t balance = Balance(db, player, order.currency, order.initialBalance);
        if (balance < order.price)
            return Conflict("InsufficientFunds", "\"" + order.itemId + "\" costs " +
                                                     std::to_string(order.price) + " " + order.currency +
                                                     " and the balance is " + std::to_string(balance) + " " +
                                                     order.currency);
        PurchaseResult result;
        result.currency = order.currency;
        result.balance = balance - order.price;
        // A free item writes no balance row, so the player stays on the initial balance if no row
        // existed before.
        if (order.price != 0) SetBalance(db, player, order.currency, result.balance);
        for (const ItemGrant& grant : order.grants) {
            // Looked up anew for each grant, so a consumable that appears twice in an order ends
            // up in one instance: the second grant finds the row the first inserted and adds to
            // it.
            auto owned = FindInstanceOf(db, player, grant.itemId);
            if (owned && grant.consumable) {
                // Added in 64 bits and capped at 1,000,000,000, so the sum cannot overflow and
                // fits the int32_t below. With 999,999,990 uses left and 50 granted, the player
                // gets 1,000,000,000.
                int64_t uses =
                    std::min<int64_t>(int64_t{owned->remainingUses.value_or(0)} + grant.uses, 1'000'000'000);
                auto update = db.Prepare("UPDATE inventory SET remaining_uses = ? WHERE instance_id = ?");
                update.Bind(uses, owned->instanceId);
                update.Run();
                owned->remainingUses = static_cast<int32_t>(uses);
            }
            if (owned) {
                // An item that is already owned and not consumable comes through here unchanged:
                // the answer lists the existing instance, and no second one is created.
                result.granted.push_back(*owned);
                continue;
            }
            ItemInstance instance;
            instance.instanceId = FreshId(db, "SELECT 1 FROM inventory WHERE instance_id = ?");
            instance.itemId = grant.itemId;
            if (grant.consumable) instance.remainingUses = grant.uses;
            instance.acquiredMs = nowMs;
            auto insert = db.Prepare(
                "INSERT INTO inventory (instance_id, player_id, item_id, remaining_uses, acquired_ms) "
                "VALUES (?, ?, ?, ?, ?)");
            if (instance.remainingUses)
                insert.Bind(instance.instanceId, player, instance.itemId, int64_t{*instance.remainingUses},
                            nowMs);
            else
                insert.Bind(instance.instanceId, player, instance.itemId, nullptr, nowMs);
            insert.Run();
            result.granted.push_back(instance);
        }
        std::string response = render(result);
        StoreRequest(db, player, request, response, nowMs);
        return IdempotentReply{std::move(response), false};
    });
}

// Takes uses from one instance, with the same replay rules as Purchase. The query includes the
// player, so an instance that belongs to someone else is reported as not found.
Result<IdempotentReply> SqliteStorage::Consume(
    PlayerKey player, const Idempotency& request, const std::string& instanceId, int32_t count, int64_t nowMs,
    const std::function<std::string(const ConsumeResult&)>& render) {
    return Write<IdempotentReply>([&](Connection& db) -> Result<IdempotentReply> {
        auto earlier = FindRequest(db, player, request);
        if (!earlier) return earlier.error();
        if (earlier.value()) return IdempotentReply{std::move(*earlier.value()), true};

        ConsumeResult result;
        {
            auto query = db.Prepare(
                "SELECT instance_id, item_id, remaining_uses, acquired_ms FROM inventory "
                "WHERE instance_id = ? AND player_id = ?");
            query.Bind(instanceId, player);
            if (!query.Step())
                return NotFound("InstanceNotFound", "the player has no item instance \"" + instanceId + "\"");
            result.instance = ReadInstance(query);
        }
        if (!result.instance.remainingUses)
            return Conflict("NotConsumable", "\"" + result.instance.itemId + "\" is not a consumable item");
        int32_t left = *result.instance.remainingUses;
        if (count > left)
            return Conflict("NotEnoughUses", "\"" + result.instance.itemId + "\" has " +
                                                 std::to_string(left) + " uses left, fewer than the " +
                                                 std::to_string(count) + " asked for");
        // Set before the row is deleted or updated, so the answer also describes an instance that
        // is now used up: with 3 left and 3 consumed, the row goes away and the answer shows 0.
        result.instance.remainingUses = left - count;
        if (left == count) {
            // A used-up instance does not stay behind with 0 uses. A new request for it gets
            // InstanceNotFound, while a retry with the same request id still gets the stored
            // answer.
            auto remove = db.Prepare("DELETE FROM inventory WHERE instance_id = ?");
            remove.Bind(instanceId);
            remove.Run();
        } else {
            auto update = db.Prepare("UPDATE inventory SET remaining_uses = ? WHERE instance_id = ?");
            update.Bind(int64_t{left - count}, instanceId);
            update.Run();
        }
        std::string response = render(result);
        StoreRequest(db, player, request, response, nowMs);
        return IdempotentReply{std::move(response), false};
    });
}

// `delta` may be positive or negative. The checks start from the initial balance when no row
// exists, so with 100 as the start a delta of -30 stores 70 and one of -130 is refused. Refusals
// are not stored under the request id, as in Purchase.
Result<IdempotentReply> SqliteStorage::ChangeCurrency(
    PlayerKey player, const Idempotency& request, const std::string& currency, int64_t delta,
    int64_t initialBalance, int64_t maxBalance, int64_t nowMs,
    const std::function<std::string(const CurrencyResult&)>& render) {
    return Write<IdempotentReply>([&](Connection& db) -> Result<IdempotentReply> {
        auto earlier = FindRequest(db, player, request);
        if (!earlier) return earlier.error();
        if (earlier.value()) return IdempotentReply{std::move(*earlier.value()), true};

        int64_t balance = Balance(db, player, currency, initialBalance);
        if (balance + delta < 0)
            return Conflict("InsufficientFunds", "subtracting " + std::to_string(-delta) + " " + currency +
                                                     " from a balance of " + std::to_string(balance) + " " +
                                                     currency + " would leave less than 0");
        if (balance + delta > maxBalance)
            return Conflict("BalanceLimit",
                            "the balance may not exceed " + std::to_string(maxBalance) + " " + currency);
        CurrencyResult result{currency, balance + delta, delta};
        SetBalance(db, player, currency, result.balance);
        std::string response = render(result);
        StoreRequest(db, player, request, response, nowMs);
        return IdempotentReply{std::move(response), false};
    });
}

// Creates the statistic if its name is new; otherwise the stored version wins, and both `initial`
// and `titleData` are ignored. It can therefore run at each start without setting a running
// statistic back.
Result<StatisticVersion> SqliteStorage::EnsureStatistic(const std::string& name,
                                                        const StatisticVersion& initial,
                                                        const std::map<std::string, std::string>& titleData) {
    auto result = Write<std::pair<int64_t, StatisticVersion>>(
        [&](Connection& db) -> Result<std::pair<int64_t, StatisticVersion>> {
            auto query = db.Prepare("SELECT id, version, next_reset_ms FROM statistics WHERE name = ?");
            query.Bind(name);
            if (query.Step())
                return std::pair{query.Int(0),
                                 StatisticVersion{static_cast<int32_t>(query.Int(1)), query.Int(2)}};
            auto insert =
                db.Prepare("INSERT INTO statistics (name, version, next_reset_ms) VALUES (?, ?, ?)");
            insert.Bind(name, int64_t{initial.version}, initial.nextResetMs);
            insert.Run();
            WriteTitleData(db, titleData);
            return std::pair{db.LastInsertRowid(), initial};
        });
    if (!result) return result.error();
    // The map is filled after Write has returned, so an id whose insert was rolled back does not
    // get into it.
    std::lock_guard lock(statisticsMutex_);
    statisticIds_[name] = result->first;
    return result->second;
}

// Moves on only from `fromVersion`, which makes competing calls harmless. If two callers both try
// to go from 3 to 4, the second finds 4, changes nothing and gets the stored state back. Callers
// learn from the returned version which state holds.
Result<StatisticVersion> SqliteStorage::AdvanceStatistic(
    const std::string& name, int32_t fromVersion, const StatisticVersion& to,
    const std::map<std::string, std::string>& titleData) {
    return Write<StatisticVersion>([&](Connection& db) -> Result<StatisticVersion> {
        auto query = db.Prepare("SELECT version, next_reset_ms FROM statistics WHERE name = ?");
        query.Bind(name);
        if (!query.Step()) return NotFound("StatisticNotFound", "there is no statistic \"" + name + "\"");
        StatisticVersion now{static_cast<int32_t>(query.Int(0)), query.Int(1)};
        if (now.version != fromVersion) return now;
        auto update = db.Prepare("UPDATE statistics SET version = ?, next_reset_ms = ? WHERE name = ?");
        update.Bind(int64_t{to.version}, to.nextResetMs, name);
        update.Run();
        WriteTitleData(db, titleData);
        return to;
    });
}

// All or nothing: if one update is refused, the scores stored before it in the same submission are
// undone too. Ids are looked up before queueing, so an unknown statistic costs the writer no time;
// ids[i] belongs to submission.updates[i].
Result<std::vector<ScoreOutcome>> SqliteStorage::SubmitScores(PlayerKey player,
                                                              const ScoreSubmission& submission,
                                                              int64_t nowMs) {
    std::vector<int64_t> ids;
    for (const ScoreUpdate& update : submission.updates) {
        auto id = StatisticId(update.statistic);
        if (!id) return NotFound("StatisticNotFound", "there is no statistic \"" + update.statistic + "\"");
        ids.push_back(*id);
    }
    return Write<std::vector<ScoreOutcome>>([&](Connection& db) -> Result<std::vector<ScoreOutcome>> {
        // Guards against data that changed between the caller's check and this job. If the scores
        // were checked against version 7 and UpdatePlayerData has since made it 8, the submission
        // is refused. Without a dataVersion the test is skipped.
        if (submission.dataVersion) {
            auto version = db.Prepare("SELECT data_version FROM players WHERE id = ?");
            version.Bind(player);
            if (!version.Step() || version.Int(0) != *submission.dataVersion)
                return Conflict("PlayerDataChanged",
                                "the player's data changed while the submission was checked");
        }
        std::vector<ScoreOutcome> outcomes;
        for (size_t i = 0; i < submission.updates.size(); ++i) {
            const ScoreUpdate& update = submission.updates[i];
            int32_t current = 0;
            {
                // Read inside the job, so the score goes to the version that is current when it is
                // stored, even if AdvanceStatistic ran while the submission was waiting in the
                // queue.
                auto version = db.Prepare("SELECT version FROM statistics WHERE id = ?");
                version.Bind(ids[i]);
                if (!version.Step())
                    return NotFound("StatisticNotFound",
                                    "there is no statistic \"" + update.statistic + "\"");
                current = static_cast<int32_t>(version.Int(0));
            }
            // Gets the version the score would go to and can refuse it by returning an error. It
            // runs on the writer thread, so it must not call Write.
            if (submission.check)
                if (auto refusal = submission.check(current, update)) return *refusal;
            outcomes.push_back(KeepBest(db, ids[i], update.statistic, current, player, update.value, nowMs));
        }
        return outcomes;
    });
}

// Visits in no set order; ScoresFrom is the one that ranks. As in ForEachPlayer, the callback runs
// inside the snapshot and should be quick.
Result<void> SqliteStorage::ForEachScore(const std::string& statistic, int32_t version,
                                         const std::function<void(const ScoreRecord&)>& visit) {
    auto id = StatisticId(statistic);
    if (!id) return NotFound("StatisticNotFound", "there is no statistic \"" + statistic + "\"");
    return Read<void>([&](Connection& db) -> Result<void> {
        auto query = db.Prepare(
            "SELECT player_id, value, updated_ms FROM scores WHERE statistic_id = ? AND version = ?");
        query.Bind(*id, int64_t{version});
        while (query.Step())
            visit(ScoreRecord{query.Int(0), static_cast<int32_t>(query.Int(1)), query.Int(2)});
        return {};
    });
}

// `start` counts from 0 and matches the rank RankOf gives: a start of 10 with a count of 5 returns
// places 10 to 14. Past the end the list is shorter or empty, which is no error.
Result<std::vector<ScoreRecord>> SqliteStorage::ScoresFrom(const std::string& statistic, int32_t version,
                                                           int64_t start, int count) {
    auto id = StatisticId(statistic);
    if (!id) return NotFound("StatisticNotFound", "there is no statistic \"" + statistic + "\"");
    return Read<std::vector<ScoreRecord>>([&](Connection& db) -> Result<std::vector<ScoreRecord>> {
        std::vector<ScoreRecord> scores;
        auto query = db.Prepare(
            "SELECT player_id, value, updated_ms FROM scores WHERE statistic_id = ? AND version = ? "
            "ORDER BY value DESC, updated_ms, player_id LIMIT ? OFFSET ?");
        query.Bind(*id, int64_t{version}, int64_t{count}, start);
        while (query.Step())
            scores.push_back(ScoreRecord{query.Int(0), static_cast<int32_t>(query.Int(1)), query.Int(2)});
        return scores;
    });
}

// The rank is the number of scores ahead, so the best player has rank 0. With 900, then 700
// reached at time 5 and 700 at time 8, the last one has two ahead and gets rank 2. A player
// without a score in this version gets an empty optional.
Result<std::optional<std::pair<int64_t, ScoreRecord>>> SqliteStorage::RankOf(const std::string& statistic,
                                                                             int32_t version,
                                                                             PlayerKey player) {
    using Rank = std::optional<std::pair<int64_t, ScoreRecord>>;
    auto id = StatisticId(statistic);
    if (!id) return NotFound("StatisticNotFound", "there is no statistic \"" + statistic + "\"");
    return Read<Rank>([&](Connection& db) -> Result<Rank> {
        ScoreRecord score;
        {
            auto query = db.Prepare(
                "SELECT value, updated_ms FROM scores WHERE statistic_id = ? AND version = ? AND player_id = "
                "?");
            query.Bind(*id, int64_t{version}, player);
            if (!query.Step()) return Rank{};
            score = ScoreRecord{player, static_cast<int32_t>(query.Int(0)), query.Int(1)};
        }
        // Must see the same snapshot as the query above: a score that improved in between would be
        // counted against its old value. COUNT gives a row even when nothing matches, so the
        // result of Step is not checked.
        auto ahead = db.Prepare(kRankAhead);
        ahead.Bind(*id, int64_t{version}, int64_t{score.value}, score.updatedMs, player);
        ahead.Step();
        return Rank{std::pair{ahead.Int(0), score}};
    });
}

// A version without scores gives 0, while a name missing from the map is an error.
Result<int64_t> SqliteStorage::CountScores(const std::string& statistic, int32_t version) {
    auto id = StatisticId(statistic);
    if (!id) return NotFound("StatisticNotFound", "there is no statistic \"" + statistic + "\"");
    return Read<int64_t>([&](Connection& db) -> Result<int64_t> {
        auto query = db.Prepare("SELECT COUNT(*) FROM scores WHERE statistic_id = ? AND version = ?");
        query.Bind(*id, int64_t{version});
        query.Step();
        return query.Int(0);
    });
}

// Can be repeated with the same list: players are matched by custom id, and scores go through
// KeepBest, which does not lower a stored value. The whole list is one job, so it is stored
// completely or not at all, and other writes wait until it is done.
Result<SeedResult> SqliteStorage::SeedPlayers(const std::vector<SeedPlayer>& players, int64_t nowMs) {
    std::map<std::string, int64_t> ids;
    for (const SeedPlayer& player : players)
        for (const ScoreUpdate& score : player.scores) {
            auto id = StatisticId(score.statistic);
            if (!id)
                return NotFound("StatisticNotFound", "there is no statistic \"" + score.statistic + "\"");
            ids[score.statistic] = *id;
        }
    return Write<SeedResult>([&](Connection& db) -> Result<SeedResult> {
        SeedResult result;
        // The versions are read once for the whole list. They cannot change during the job,
        // because the transaction holds the write lock.
        std::map<std::string, int32_t> versions;
        for (const auto& [name, id] : ids) {
            auto version = db.Prepare("SELECT version FROM statistics WHERE id = ?");
            version.Bind(id);
            version.Step();
            versions[name] = static_cast<int32_t>(version.Int(0));
        }
        for (const SeedPlayer& seed : players) {
            auto found = FindPlayerByCustomId(db, seed.customId);
            PlayerRecord player;
            if (!found) {
                player = CreatePlayer(db, seed.customId, seed.displayName, std::nullopt, nowMs);
                ++result.created;
            } else if (found->displayName != seed.displayName && !seed.displayName.empty()) {
                auto update = db.Prepare(
                    "UPDATE players SET display_name = ?, display_name_version = display_name_version + 1 "
                    "WHERE id = ?");
                update.Bind(seed.displayName, found->key);
                update.Run();
                player = LoadPlayer(db, found->key);
            } else {
                player = std::move(*found);
            }
            for (const ScoreUpdate& score : seed.scores)
                result.scores.emplace_back(
                    player.key, KeepBest(db, ids[score.statistic], score.statistic,
                                         seed.version.value_or(versions[score.statistic]), player.key,
                                         score.value, nowMs));
            result.players.push_back(std::move(player));
        }
        return result;
    });
}

Result<void> SqliteStorage::SaveFeedback(const FeedbackRecord& feedback) {
    return Write<void>([&](Connection& db) -> Result<void> {
        auto insert = db.Prepare(
            "INSERT INTO feedback (received_ms, rate_type, user_id, message, game_id, game_time, "
            "game_version) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)");
        insert.Bind(feedback.receivedMs, feedback.rateType, feedback.userId, feedback.message,
                    feedback.gameId, feedback.gameTime, feedback.gameVersion);
        insert.Run();
        return {};
    });
}

// Stores the events of a call as one job, so a failure leaves none of them behind. An empty list
// still passes through the queue and succeeds.
Result<void> SqliteStorage::SaveAnalytics(PlayerKey player, const std::vector<AnalyticsEvent>& events) {
    return Write<void>([&](Connection& db) -> Result<void> {
        for (const AnalyticsEvent& event : events) {
            auto insert = db.Prepare(
                "INSERT INTO analytics_events (player_id, day, at_ms, name, parameters) VALUES (?, ?, ?, ?, "
                "?)");
            insert.Bind(player, event.day, event.atMs, event.name, event.parameters);
            insert.Run();
        }
        return {};
    });
}

// Both days are included. They are compared as text, so the range is right only if days are
// written in a form that sorts by date, such as year, month and day with fixed widths. Days
// without events have no entry instead of a count of 0.
Result<std::vector<AnalyticsCount>> SqliteStorage::CountAnalytics(const std::string& fromDay,
                                                                  const std::string& toDay,
                                                                  const std::string& name) {
    return Read<std::vector<AnalyticsCount>>([&](Connection& db) -> Result<std::vector<AnalyticsCount>> {
        auto query = db.Prepare(
            "SELECT day, name, COUNT(*) FROM analytics_events WHERE day >= ? AND day <= ? AND (? = '' OR "
            "name = ?) "
            "GROUP BY day, name ORDER BY day, name");
        query.Bind(fromDay, toDay, name, name);
        std::vector<AnalyticsCount> counts;
        while (query.Step()) counts.push_back({query.Text(0), query.Text(1), query.Int(2)});
        return counts;
    });
}

// Takes separate cutoffs because the two ages mean different things: sessions go by when they
// expired, request ids by when they were stored. Once a request id is deleted, a late retry of
// that request counts as new and is carried out again, so the cutoff has to lie further back than
// clients retry.
Result<void> SqliteStorage::Prune(int64_t sessionsExpiredBeforeMs, int64_t requestIdsBeforeMs) {
    return Write<void>([&](Connection& db) -> Result<void> {
        {
            auto sessions = db.Prepare("DELETE FROM sessions WHERE expires_ms < ?");
            sessions.Bind(sessionsExpiredBeforeMs);
            sessions.Run();
        }
        auto requests = db.Prepare("DELETE FROM requests WHERE created_ms < ?");
        requests.Bind(requestIdsBeforeMs);
        requests.Run();
        return {};
    });
}

}  // namespace korvex::backend
