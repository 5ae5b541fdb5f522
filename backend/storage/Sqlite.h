#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace korvex::backend::sqlite {

/// A failed SQLite call. Thrown inside the storage engine only; its public calls turn it into
/// an error value.
class Error : public std::runtime_error {
public:
    Error(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

/// A prepared statement, kept by its connection and reused. Use it through Query.
class Statement {
public:
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    /// Parameters count from 1.
    void Bind(int index, int64_t value);
    void Bind(int index, std::string_view text);
    void BindNull(int index);
    /// True while there is a row to read.
    bool Step();
    /// Columns count from 0.
    int64_t Int(int column) const;
    std::string Text(int column) const;
    bool IsNull(int column) const;
    void Reset();

private:
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

/// A statement in use; unbound and reset when it goes out of scope, so it is ready for the next.
class Query {
public:
    explicit Query(Statement& statement) : statement_(statement) {}
    ~Query() { statement_.Reset(); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    template <typename... Args>
    Query& Bind(Args&&... args) {
        int index = 1;
        (BindOne(index++, std::forward<Args>(args)), ...);
        return *this;
    }
    bool Step() { return statement_.Step(); }
    /// Steps to the end, for statements that return no rows.
    void Run() {
        while (statement_.Step()) {
        }
    }
    int64_t Int(int column) const { return statement_.Int(column); }
    std::string Text(int column) const { return statement_.Text(column); }
    bool IsNull(int column) const { return statement_.IsNull(column); }

private:
    void BindOne(int index, int64_t value) { statement_.Bind(index, value); }
    void BindOne(int index, int value) { statement_.Bind(index, static_cast<int64_t>(value)); }
    void BindOne(int index, std::string_view text) { statement_.Bind(index, text); }
    void BindOne(int index, const std::string& text) { statement_.Bind(index, std::string_view(text)); }
    void BindOne(int index, const char* text) { statement_.Bind(index, std::string_view(text)); }
    void BindOne(int index, std::nullptr_t) { statement_.BindNull(index); }

    Statement& statement_;
};

/// One connection, used by one thread at a time.
class Connection {
public:
    static std::unique_ptr<Connection> Open(const std::filesystem::path& file);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    /// Runs SQL text that may hold several statements and returns no rows.
    void Exec(const char* sql);
    /// The statement for `sql`, prepared once per connection. `sql` must be a string literal:
    /// statements are cached by its address.
    Query Prepare(const char* sql);
    int64_t Changes() const;
    int64_t LastInsertRowid() const;
    /// False once SQLite ended a transaction on its own after an error.
    bool InTransaction() const;
    /// Called after every commit with the number of pages in the write-ahead log. Replaces
    /// SQLite's own checkpointing after commits, so checkpoints are the caller's to run.
    void OnCommit(std::function<void(int pages)> hook);

private:
    explicit Connection(sqlite3* db) : db_(db) {}
    static int CommitHook(void* self, sqlite3* db, const char* name, int pages);

    sqlite3* db_;
    std::function<void(int)> onCommit_;
    std::unordered_map<const char*, std::unique_ptr<Statement>> statements_;
};

}  // namespace korvex::backend::sqlite
