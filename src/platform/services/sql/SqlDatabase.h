// A small interface to an SQL database shared by the services' stores: statements are constant texts
// with `?` placeholders and bound parameters (never SQL built from input), each prepared once per
// connection; nested transactions; and a table of schema versions per store with the migrations that
// bring an older database up to date. One object is one connection and is used by one thread at a
// time (the stores hold their own lock).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace hv::sql {

enum class Dialect { Sqlite, Postgres };

enum class SqlErrorKind {
    Other,
    Constraint,  // a UNIQUE, PRIMARY KEY or CHECK constraint refused the change
    Busy,        // another connection holds a lock it did not give up in time
    Damaged,     // the database file is damaged or is not a database
    Connection,  // the connection to the database server is lost or was refused
};

struct SqlError : std::runtime_error {
    SqlError(SqlErrorKind k, const std::string& message) : std::runtime_error(message), kind(k) {}
    SqlErrorKind kind;
};

using SqlValue = std::variant<std::nullptr_t, int64_t, std::string>;

// One parameter: integers of any width and texts convert implicitly.
struct SqlParam {
    SqlParam(std::nullptr_t) {}
    SqlParam(int64_t v) : value(v) {}
    SqlParam(int32_t v) : value(int64_t{v}) {}
    SqlParam(std::string_view v) : value(std::string(v)) {}
    SqlParam(const std::string& v) : value(v) {}
    SqlParam(const char* v) : value(std::string(v)) {}
    SqlValue value;
};

using SqlParams = std::initializer_list<SqlParam>;

struct SqlRow {
    std::vector<SqlValue> values;

    // 0 for NULL; a text that is a decimal integer (as NUMERIC sums arrive) is read as one.
    int64_t integer(size_t column) const;
    // "" for NULL.
    std::string text(size_t column) const;
    bool isNull(size_t column) const;
};

struct SqlResult {
    std::vector<SqlRow> rows;
    int64_t changes = 0;  // rows inserted, updated or deleted

    bool empty() const { return rows.empty(); }
    // The first column of the first row, 0 when there is none.
    int64_t single() const { return rows.empty() ? 0 : rows.front().integer(0); }
};

class SqlDatabase {
public:
    virtual ~SqlDatabase() = default;

    virtual Dialect dialect() const = 0;
    // Runs one statement with its parameters bound in order; throws SqlError.
    virtual SqlResult run(std::string_view sql, std::span<const SqlParam> params) = 0;
    SqlResult run(std::string_view sql, SqlParams params = {}) {
        return run(sql, std::span<const SqlParam>(params.begin(), params.size()));
    }
    // Runs several statements of a constant text without parameters (schema definitions).
    virtual void script(std::string_view sql) = 0;
    // True while a transaction begun through SqlTransaction is open on this connection.
    bool inTransaction() const { return depth_ > 0; }
    // A short description for messages: the file, or the server with its password left out.
    virtual std::string describe() const = 0;

    // Begins the outermost transaction of the connection (SqlTransaction calls it; a wrapper passes it
    // on to the connection it wraps): a write transaction takes the database's write lock at once
    // (SQLite: BEGIN IMMEDIATE; PostgreSQL: a transaction-scoped advisory lock), so writers of several
    // processes queue instead of failing half-way; a read transaction reads one snapshot of the
    // database, whatever other connections commit meanwhile (SQLite: BEGIN, whose first read fixes
    // the snapshot of a WAL database; PostgreSQL: REPEATABLE READ, READ ONLY).
    virtual void beginOutermost(bool write) = 0;

protected:
    friend class SqlTransaction;
    int depth_ = 0;
};

// A transaction, or a savepoint inside one when the connection already has one open; rolled back
// unless committed.
class SqlTransaction {
public:
    enum class Kind { Read, Write };
    explicit SqlTransaction(SqlDatabase& db, Kind kind = Kind::Write);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;

    void commit();

private:
    SqlDatabase& db_;
    bool outermost_;
    bool done_ = false;
};

// One step of a store's schema: the statements that bring version - 1 to `version`, in each dialect.
struct Migration {
    int32_t version;
    std::string_view sqlite;
    std::string_view postgres;
};

// The version of `store` recorded in the database (0 when none is).
int32_t schemaVersion(SqlDatabase& db, std::string_view store);

// Brings the schema of `store` up to the last of `steps` (in ascending order), in one write
// transaction, and records the version in the table `schema_versions`. Throws SqlError, and a
// std::runtime_error when the database was written by a newer version.
void migrate(SqlDatabase& db, std::string_view store, std::span<const Migration> steps);

}  // namespace hv::sql
