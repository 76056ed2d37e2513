// The PostgreSQL connection of the server's stores (libpq), for several server processes sharing
// accounts, leaderboards, chat and the room directory. Statements use `?` placeholders like the
// SQLite ones; each distinct text is prepared once on the connection.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/services/sql/SqlDatabase.h"

struct pg_conn;

namespace hv::server {

class PgDatabase final : public sql::SqlDatabase {
public:
    // `uri` is a libpq connection string or URI ("postgresql://user:password@host/db"); throws
    // sql::SqlError (kind Connection) when the server cannot be reached. Messages never hold the password.
    static std::unique_ptr<PgDatabase> connect(const std::string& uri);
    ~PgDatabase() override;

    // The connection string without its password (and without anything it does not understand), for
    // logs: "postgresql://user@host:port/db". Empty when `uri` is not a connection string.
    static std::string redacted(const std::string& uri);
    static bool isConnectionString(const std::string& text);

    sql::Dialect dialect() const override { return sql::Dialect::Postgres; }
    using SqlDatabase::run;
    sql::SqlResult run(std::string_view sql, std::span<const sql::SqlParam> params) override;
    void script(std::string_view sql) override;
    void beginOutermost(bool write) override;
    std::string describe() const override { return description_; }

    // `?` placeholders outside quotes become $1, $2, ...
    static std::string numberedPlaceholders(std::string_view sql);

private:
    PgDatabase(pg_conn* conn, std::string description) : conn_(conn), description_(std::move(description)) {}

    pg_conn* conn_;
    std::string description_;
    std::unordered_map<std::string, std::string> prepared_;  // statement text -> name
};

}  // namespace hv::server
