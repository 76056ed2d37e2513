// A PostgreSQL connection that comes back: the statement that finds the connection lost fails (a
// transaction under way is lost with it), and the next statement connects again. For the server's
// long-lived stores, so that a restart of the database server costs the requests made meanwhile and
// nothing after.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/services/sql/SqlDatabase.h"

namespace hv::server {

class ReconnectingDatabase final : public sql::SqlDatabase {
public:
    using Connector = std::function<std::unique_ptr<sql::SqlDatabase>()>;

    // Connects at once (throws sql::SqlError when it cannot), then again after each loss.
    ReconnectingDatabase(Connector connect, sql::Dialect dialect);

    sql::Dialect dialect() const override { return dialect_; }
    using SqlDatabase::run;
    sql::SqlResult run(std::string_view sql, std::span<const sql::SqlParam> params) override;
    void script(std::string_view sql) override;
    void beginOutermost(bool write) override;
    std::string describe() const override { return description_; }

private:
    sql::SqlDatabase& connection();
    template <class F>
    auto guarded(F&& f) -> decltype(f(std::declval<sql::SqlDatabase&>()));

    Connector connect_;
    sql::Dialect dialect_;
    std::string description_;
    std::unique_ptr<sql::SqlDatabase> conn_;
};

}  // namespace hv::server
