/*
 * Runs SQL on one SQLite connection and turns failing result codes into SqlError. Parameterised
 * statements are compiled on first use, kept in `statements_` under their text and reset after
 * each run; scripts and transaction starts are executed directly and not kept. The connection is
 * opened without SQLite's own mutex, so callers must keep to one thread at a time.
 */
#include "platform/services/sql/SqliteDatabase.h"

#include <sqlite3.h>

namespace hv::sql {

namespace {

SqlErrorKind kindOf(int rc) {
    // The low byte of an extended code is its primary code: a UNIQUE violation, 2067, becomes 19,
    // SQLITE_CONSTRAINT.
    switch (rc & 0xff) {
        case SQLITE_CONSTRAINT:
            return SqlErrorKind::Constraint;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return SqlErrorKind::Busy;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return SqlErrorKind::Damaged;
        default:
            return SqlErrorKind::Other;
    }
}

}  // namespace

std::unique_ptr<SqliteDatabase> SqliteDatabase::open(const std::string& path, Options options) {
    sqlite3* h = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (options.noFollow) flags |= SQLITE_OPEN_NOFOLLOW;
    int rc = sqlite3_open_v2(path.c_str(), &h, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and must be closed.
        // The message is copied before the close; closing null is harmless.
        std::string m = h ? sqlite3_errmsg(h) : sqlite3_errstr(rc);
        sqlite3_close_v2(h);
        throw SqlError(kindOf(rc), m);
    }
    sqlite3_extended_result_codes(h, 1);
    sqlite3_busy_timeout(h, options.busyTimeoutMs);
    return std::unique_ptr<SqliteDatabase>(new SqliteDatabase(h, path));
}

SqliteDatabase::~SqliteDatabase() {
    // Statements are finalized first, since sqlite3_close_v2 keeps the connection alive while any
    // remain.
    for (auto& [text, s] : statements_)
        sqlite3_finalize(s);
    sqlite3_close_v2(handle_);
}

// The message belongs to the handle's latest call, so this must run directly after the one that
// failed.
void SqliteDatabase::fail(int rc) const {
    throw SqlError(kindOf(rc), sqlite3_errmsg(handle_));
}

SqlResult SqliteDatabase::run(std::string_view sql, std::span<const SqlParam> params) {
    auto found = statements_.find(std::string(sql));
    if (found == statements_.end()) {
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v3(handle_, sql.data(), static_cast<int>(sql.size()),
                                    SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        if (rc != SQLITE_OK) fail(rc);
        found = statements_.emplace(std::string(sql), s).first;
    }
    sqlite3_stmt* s = found->second;
    // Runs on every exit, including a throw. A statement left unreset could keep its lock or
    // snapshot, and resetting alone would keep the old parameter values for the next call.
    struct Reset {
        sqlite3_stmt* s;
        ~Reset() {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        }
    } reset{s};
    // SQLite numbers parameters from 1, so the index is raised before each bind. Texts are bound
    // as SQLITE_TRANSIENT, which makes SQLite take its own copy.
    int index = 0;
    for (const SqlParam& p : params) {
        ++index;
        int rc = SQLITE_OK;
        if (const auto* i = std::get_if<int64_t>(&p.value))
            rc = sqlite3_bind_int64(s, index, *i);
        else if (const auto* t = std::get_if<std::string>(&p.value))
            rc = sqlite3_bind_text64(s, index, t->data(), t->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        else
            rc = sqlite3_bind_null(s, index);
        if (rc != SQLITE_OK) fail(rc);
    }
    SqlResult out;
    const int columns = sqlite3_column_count(s);
    for (;;) {
        int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) fail(rc);
        SqlRow row;
        row.values.reserve(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(s, c)) {
                case SQLITE_NULL:
                    row.values.emplace_back(nullptr);
                    break;
                case SQLITE_INTEGER:
                    row.values.emplace_back(static_cast<int64_t>(sqlite3_column_int64(s, c)));
                    break;
                // Floating-point values and blobs also arrive here and are read as text. The text
                // is fetched before its byte count because the conversion can change the count.
                default: {
                    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
                    row.values.emplace_back(
                        p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(s, c))) : std::string());
                }
            }
        }
        out.rows.push_back(std::move(row));
    }
    out.changes = sqlite3_changes64(handle_);
    return out;
}

void SqliteDatabase::script(std::string_view sql) {
    // sqlite3_exec needs a terminating zero, which a string_view does not promise. It stops at the
    // first failing statement, and earlier ones stay applied unless a surrounding transaction is
    // rolled back.
    const std::string text(sql);
    int rc = sqlite3_exec(handle_, text.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) fail(rc);
}

// The immediate form waits for the write lock up to the busy timeout set in open, then fails as
// Busy.
void SqliteDatabase::beginOutermost(bool write) {
    script(write ? "BEGIN IMMEDIATE" : "BEGIN");
}

}  // namespace hv::sql
