// The clock that leases kept in a shared store run on: the rows a server renews (its rooms, its
// players) and the moment another server takes them for lapsed.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/services/sql/SqlDatabase.h"

namespace hv::server {

// Seconds since the epoch on this machine's system clock.
int64_t systemSeconds();

// Seconds since the epoch on the clock every server of `db` shares: on PostgreSQL the database's, so
// that servers whose clocks disagree neither drop each other's rows early nor keep them late; on
// SQLite, whose file only the processes of one machine share, `local` (the system clock when empty).
// Throws sql::SqlError.
int64_t leaseSeconds(sql::SqlDatabase& db, const std::function<int64_t()>& local = {});

}  // namespace hv::server
