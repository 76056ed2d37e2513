#include "server/store/LeaseClock.h"

#include <chrono>

namespace hv::server {

int64_t systemSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int64_t leaseSeconds(sql::SqlDatabase& db, const std::function<int64_t()>& local) {
    if (db.dialect() != sql::Dialect::Postgres) return local ? local() : systemSeconds();
    return db.run("SELECT CAST(FLOOR(EXTRACT(EPOCH FROM now())) AS BIGINT)").single();
}

}  // namespace hv::server
