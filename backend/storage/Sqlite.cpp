/*
 * Wraps the SQLite C interface so that failed calls become exceptions and handles are released by
 * destructors. A Connection owns the database handle and a cache of prepared statements; Prepare
 * lends one out as a Query, which resets it when it goes out of scope. Values are bound first,
 * then rows are stepped through and their columns read.
 */
#include "backend/storage/Sqlite.h"

#include <sqlite3.h>

namespace korvex::backend::sqlite {
namespace {

// The message belongs to the most recent call on the connection, so this must run before another
// call replaces it.
[[noreturn]] void Fail(sqlite3* db, int code, std::string_view doing) {
    std::string what(doing);
    what += ": ";
    what += db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    throw Error(code, what);
}

}  // namespace

// The persistent flag tells SQLite that the statement will be kept for a long time. When preparing
// fails SQLite sets the handle to null, so throwing from the constructor leaks nothing.
Statement::Statement(sqlite3* db, const char* sql) : db_(db) {
    int code = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement_, nullptr);
    if (code != SQLITE_OK) Fail(db, code, "preparing a statement");
}

Statement::~Statement() {
    sqlite3_finalize(statement_);
}

void Statement::Bind(int index, int64_t value) {
    int code = sqlite3_bind_int64(statement_, index, value);
    if (code != SQLITE_OK) Fail(db_, code, "binding a value");
}

// SQLITE_TRANSIENT makes SQLite copy the text at once, so the caller's string may be gone before
// the first Step.
void Statement::Bind(int index, std::string_view text) {
    int code =
        sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (code != SQLITE_OK) Fail(db_, code, "binding a value");
}

void Statement::BindNull(int index) {
    int code = sqlite3_bind_null(statement_, index);
    if (code != SQLITE_OK) Fail(db_, code, "binding a value");
}

bool Statement::Step() {
    int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    Fail(db_, code, "running a statement");
}

int64_t Statement::Int(int column) const {
    return sqlite3_column_int64(statement_, column);
}

// The text is fetched before its length because fetching it may convert the value and change the
// byte count. NULL reads as an empty string; IsNull tells the two apart.
std::string Statement::Text(int column) const {
    const unsigned char* text = sqlite3_column_text(statement_, column);
    int bytes = sqlite3_column_bytes(statement_, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes))
                : std::string{};
}

bool Statement::IsNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

// sqlite3_reset repeats the error of the last step, which Step has already thrown, so its result
// is ignored. Resetting keeps bound values, hence the separate clearing.
void Statement::Reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

std::unique_ptr<Connection> Connection::Open(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    int code = sqlite3_open_v2(file.c_str(), &db,
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite usually hands out a handle even when opening fails. The message is read from it
    // first, and then it still has to be closed.
    if (code != SQLITE_OK) {
        std::string what =
            "opening " + file.string() + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
        sqlite3_close(db);
        throw Error(code, what);
    }
    sqlite3_extended_result_codes(db, 1);
    return std::unique_ptr<Connection>(new Connection(db));
}

// The statements must be finalized first: sqlite3_close refuses to close a connection that still
// has some.
Connection::~Connection() {
    statements_.clear();
    sqlite3_close(db_);
}

void Connection::Exec(const char* sql) {
    char* message = nullptr;
    int code = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (code != SQLITE_OK) {
        std::string what =
            std::string("running \"") + sql + "\": " + (message ? message : sqlite3_errstr(code));
        sqlite3_free(message);
        throw Error(code, what);
    }
}

// Two live queries with the same `sql` would share one statement and disturb each other, so let
// the first go out of scope before asking again.
Query Connection::Prepare(const char* sql) {
    auto& slot = statements_[sql];
    if (!slot) slot = std::make_unique<Statement>(db_, sql);
    return Query(*slot);
}

int64_t Connection::Changes() const {
    return sqlite3_changes64(db_);
}

int64_t Connection::LastInsertRowid() const {
    return sqlite3_last_insert_rowid(db_);
}

// SQLite turns autocommit off between BEGIN and the end of the transaction.
bool Connection::InTransaction() const {
    return sqlite3_get_autocommit(db_) == 0;
}

void Connection::OnCommit(std::function<void(int pages)> hook) {
    onCommit_ = std::move(hook);
    // SQLite keeps the raw `this`, so the connection must stay at the same address while the hook
    // is set.
    sqlite3_wal_hook(db_, &Connection::CommitHook, this);
}

int Connection::CommitHook(void* self, sqlite3*, const char*, int pages) {
    auto* connection = static_cast<Connection*>(self);
    if (connection->onCommit_) connection->onCommit_(pages);
    return SQLITE_OK;
}

}  // namespace korvex::backend::sqlite
