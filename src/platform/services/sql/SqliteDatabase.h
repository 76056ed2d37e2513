// The SQLite connection of the services' stores: one database file (or ":memory:"), each distinct
// statement text prepared once and kept.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/services/sql/SqlDatabase.h"

struct sqlite3;
struct sqlite3_stmt;

namespace hv::sql {

class SqliteDatabase final : public SqlDatabase {
public:
    struct Options {
        bool noFollow = false;  // refuse a path that is a symbolic link
        int busyTimeoutMs = 5000;
    };

    // Opens (creating) the file; throws SqlError.
    static std::unique_ptr<SqliteDatabase> open(const std::string& path, Options options);
    static std::unique_ptr<SqliteDatabase> open(const std::string& path) { return open(path, Options{}); }
    ~SqliteDatabase() override;

    Dialect dialect() const override { return Dialect::Sqlite; }
    using SqlDatabase::run;
    SqlResult run(std::string_view sql, std::span<const SqlParam> params) override;
    void script(std::string_view sql) override;
    void beginOutermost(bool write) override;
    std::string describe() const override { return path_; }

private:
    SqliteDatabase(sqlite3* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    [[noreturn]] void fail(int rc) const;

    sqlite3* handle_;
    std::string path_;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace hv::sql
