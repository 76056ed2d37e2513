/*
 * Statements run through guarded, which takes the held connection, or opens one if there is none,
 * and hands it to the call. A connection error drops that connection and is still thrown, so
 * nothing is retried here.
 */
#include "server/store/ReconnectingDatabase.h"

namespace hv::server {

ReconnectingDatabase::ReconnectingDatabase(Connector connect, sql::Dialect dialect)
    : connect_(std::move(connect)), dialect_(dialect) {
    conn_ = connect_();
    // Kept as a copy so that describe() can answer while no connection is held.
    description_ = conn_->describe();
}

sql::SqlDatabase& ReconnectingDatabase::connection() {
    if (!conn_) conn_ = connect_();
    return *conn_;
}

template <class F>
auto ReconnectingDatabase::guarded(F&& f) -> decltype(f(std::declval<sql::SqlDatabase&>())) {
    try {
        return f(connection());
    } catch (const sql::SqlError& e) {
        // Other kinds of error, such as a bad statement, keep the connection open.
        if (e.kind == sql::SqlErrorKind::Connection) conn_.reset();
        throw;
    }
}

sql::SqlResult ReconnectingDatabase::run(std::string_view sql, std::span<const sql::SqlParam> params) {
    return guarded([&](sql::SqlDatabase& db) { return db.run(sql, params); });
}

void ReconnectingDatabase::script(std::string_view sql) {
    guarded([&](sql::SqlDatabase& db) { db.script(sql); });
}

void ReconnectingDatabase::beginOutermost(bool write) {
    guarded([&](sql::SqlDatabase& db) { db.beginOutermost(write); });
}

}  // namespace hv::server
