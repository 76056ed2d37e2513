/*
 * Reads result cells leniently, nests transactions through savepoints and upgrades the schema of a
 * store. Transactions on one connection share its `depth_` counter, which decides whether a new
 * one is a real transaction or a savepoint, so they must end in the reverse order of their start.
 * A migration runs its steps and records the version inside one such transaction, so both take
 * effect together or not at all.
 */
#include "platform/services/sql/SqlDatabase.h"

#include <charconv>

namespace hv::sql {

int64_t SqlRow::integer(size_t column) const {
    if (column >= values.size()) return 0;
    const SqlValue& v = values[column];
    if (const auto* i = std::get_if<int64_t>(&v)) return *i;
    if (const auto* s = std::get_if<std::string>(&v)) {
        int64_t out = 0;
        auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), out);
        // The whole text must be a number: "42" gives 42, while "42.5" or a value too large for 64
        // bits gives 0. Callers that must tell NULL from a real 0 use isNull.
        if (ec == std::errc() && end == s->data() + s->size()) return out;
    }
    return 0;
}

std::string SqlRow::text(size_t column) const {
    if (column >= values.size()) return {};
    const SqlValue& v = values[column];
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    return {};
}

bool SqlRow::isNull(size_t column) const {
    return column >= values.size() || std::holds_alternative<std::nullptr_t>(values[column]);
}

// `kind` matters only for the outermost transaction; a nested one works within whatever the outer
// one began.
SqlTransaction::SqlTransaction(SqlDatabase& db, Kind kind) : db_(db), outermost_(db.depth_ == 0) {
    if (outermost_)
        db_.beginOutermost(kind == Kind::Write);
    else
        db_.script("SAVEPOINT hv");
    // Raised only after the begin succeeded: if it throws, no destructor runs to lower the count
    // again.
    ++db_.depth_;
}

SqlTransaction::~SqlTransaction() {
    if (done_) return;
    --db_.depth_;
    // A failure here leaves nothing to do: the connection is gone or the transaction is already over.
    try {
        if (outermost_) {
            db_.script("ROLLBACK");
        } else {
            // Rolling back to a savepoint leaves it in place, so it is released too. Nested levels
            // share one name, which refers to the newest, and a leftover would hide the outer
            // level's savepoint.
            db_.script("ROLLBACK TO SAVEPOINT hv");
            db_.script("RELEASE SAVEPOINT hv");
        }
    } catch (const SqlError&) {
    }
}

void SqlTransaction::commit() {
    // If this throws, `done_` is still false and the level still counted, so the destructor rolls
    // back.
    db_.script(outermost_ ? "COMMIT" : "RELEASE SAVEPOINT hv");
    --db_.depth_;
    done_ = true;
}

namespace {

constexpr std::string_view kVersionsTable =
    "CREATE TABLE IF NOT EXISTS schema_versions(store TEXT PRIMARY KEY, version BIGINT NOT NULL)";

bool versionsTableExists(SqlDatabase& db) {
    return db.run(db.dialect() == Dialect::Sqlite
                      ? "SELECT COUNT(*) FROM sqlite_schema WHERE type = 'table' AND name = 'schema_versions'"
                      : "SELECT COUNT(*) FROM information_schema.tables WHERE table_name = 'schema_versions'"
                        " AND table_schema = current_schema()")
               .single() > 0;
}

}  // namespace

int32_t schemaVersion(SqlDatabase& db, std::string_view store) {
    // Asked first because selecting from a missing table is an error, and in PostgreSQL an error
    // aborts the surrounding transaction.
    if (!versionsTableExists(db)) return 0;
    return static_cast<int32_t>(
        db.run("SELECT version FROM schema_versions WHERE store = ?", {store}).single());
}

void migrate(SqlDatabase& db, std::string_view store, std::span<const Migration> steps) {
    SqlTransaction tx(db, SqlTransaction::Kind::Write);
    // Read under the write lock, so of two processes starting together the second sees the version
    // the first recorded and skips its steps.
    const int32_t current = schemaVersion(db, store);
    const int32_t latest = steps.empty() ? 0 : steps.back().version;
    if (current > latest)
        throw std::runtime_error("the " + std::string(store) + " schema of " + db.describe() +
                                 " is version " + std::to_string(current) +
                                 ", written by a newer version (this one knows " + std::to_string(latest) +
                                 ")");
    for (const Migration& m : steps) {
        // With version 2 recorded and steps 1 to 4 given, steps 3 and 4 run and 4 is recorded.
        if (m.version <= current) continue;
        db.script(db.dialect() == Dialect::Sqlite ? m.sqlite : m.postgres);
    }
    // Made after the store's own tables, so that a new file's first pages hold the store's data.
    db.script(kVersionsTable);
    if (latest != current)
        db.run(
            "INSERT INTO schema_versions(store, version) VALUES(?, ?) ON CONFLICT(store) DO UPDATE SET "
            "version = excluded.version",
            {store, int64_t{latest}});
    tx.commit();
}

}  // namespace hv::sql
