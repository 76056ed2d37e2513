/*
 * Writes this server's rooms to a shared table and keeps a snapshot of the other servers' rooms in
 * memory. The thread begun by start calls publish in rounds, and each round rewrites this server's
 * rows, then replaces the snapshot. find and lists answer from the snapshot under mutex_ and do
 * not touch the database.
 */
#include "server/store/RoomDirectory.h"

#include "server/store/LeaseClock.h"

#include <algorithm>
#include <chrono>

namespace hv::server {

namespace {

// The step holds its SQL twice, the second time with BIGINT, because INTEGER is only 32 bits wide
// in PostgreSQL. The primary key allows a server one row per realm and room name.
constexpr sql::Migration kMigrations[] = {
    {1,
     "CREATE TABLE IF NOT EXISTS room_directory(server TEXT NOT NULL, address TEXT NOT NULL, realm TEXT NOT "
     "NULL,"
     " room TEXT NOT NULL, players INTEGER NOT NULL, capacity INTEGER NOT NULL, expires INTEGER NOT NULL,"
     " PRIMARY KEY(server, realm, room));"
     "CREATE INDEX IF NOT EXISTS room_directory_by_realm ON room_directory(realm, expires);",
     "CREATE TABLE IF NOT EXISTS room_directory(server TEXT NOT NULL, address TEXT NOT NULL, realm TEXT NOT "
     "NULL,"
     " room TEXT NOT NULL, players BIGINT NOT NULL, capacity BIGINT NOT NULL, expires BIGINT NOT NULL,"
     " PRIMARY KEY(server, realm, room));"
     "CREATE INDEX IF NOT EXISTS room_directory_by_realm ON room_directory(realm, expires);"},
};

}  // namespace

RoomDirectory::RoomDirectory(std::unique_ptr<sql::SqlDatabase> db, std::string server, std::string address,
                             Clock clock)
    : db_(std::move(db)), server_(std::move(server)), address_(std::move(address)), clock_(std::move(clock)) {
    sql::migrate(*db_, "room_directory", kMigrations);
}

int64_t RoomDirectory::now() {
    return leaseSeconds(*db_, clock_);
}

void RoomDirectory::publish(const std::vector<DirectoryRoom>& rooms) {
    int64_t now = 0;
    {
        // Deleting and inserting in one transaction keeps other servers from seeing this one
        // without rooms in between.
        sql::SqlTransaction tx(*db_);
        now = this->now();
        // Lapsed rows of any server go too, so a killed server's rows are cleared by whichever
        // server publishes next. A row written at 100 expires at 110 and is deleted from 110 on.
        db_->run("DELETE FROM room_directory WHERE server = ? OR expires <= ?", {server_, now});
        for (const DirectoryRoom& r : rooms) {
            // A capacity of 0 or less counts as no limit: 5 players of 5 is left out, 5 of 0 is
            // published.
            if (r.capacity > 0 && r.players >= r.capacity) continue;
            db_->run(
                "INSERT INTO room_directory(server, address, realm, room, players, capacity, expires)"
                " VALUES(?, ?, ?, ?, ?, ?, ?)",
                {server_, address_, r.realm, r.name, int64_t{r.players}, int64_t{r.capacity},
                 now + kLeaseSeconds});
        }
        tx.commit();
    }
    // The fullest room comes first, which find relies on when it returns the first match for a
    // realm.
    auto rows = db_->run(
        "SELECT realm, address, room, players FROM room_directory WHERE server <> ? AND expires > ?"
        " ORDER BY players DESC, room",
        {server_, now});
    std::vector<Listed> others;
    for (const auto& row : rows.rows)
        others.push_back({row.text(0), {row.text(1), row.text(2)}, static_cast<int32_t>(row.integer(3))});
    // Locked only for the swap, so find and lists do not wait for the database.
    std::lock_guard lock(mutex_);
    others_ = std::move(others);
}

void RoomDirectory::withdraw() {
    db_->run("DELETE FROM room_directory WHERE server = ?", {server_});
}

std::optional<DirectoryPlace> RoomDirectory::find(const std::string& realm) const {
    std::lock_guard lock(mutex_);
    for (const Listed& l : others_)
        if (l.realm == realm) return l.place;
    return std::nullopt;
}

bool RoomDirectory::lists(const std::string& address) const {
    std::lock_guard lock(mutex_);
    return std::any_of(others_.begin(), others_.end(),
                       [&](const Listed& l) { return l.place.address == address; });
}

RoomDirectory::~RoomDirectory() {
    stop();
}

void RoomDirectory::start(std::function<std::vector<DirectoryRoom>()> rooms,
                          std::function<void(const std::string&)> problem) {
    thread_ = std::thread([this, rooms = std::move(rooms), problem = std::move(problem)] {
        std::unique_lock lock(wakeMutex_);
        while (!stopping_) {
            // Released during the round so that stop can set its flag meanwhile; its join still
            // waits for the round to end.
            lock.unlock();
            try {
                publish(rooms());
            } catch (const std::exception& e) {
                if (problem) problem(e.what());
            }
            lock.lock();
            // The predicate ends the wait at once on a stop, even one signalled during the round.
            // Otherwise the next round begins 2 seconds after this one ended, well inside the 10
            // second lease.
            wake_.wait_for(lock, std::chrono::seconds(kRenewSeconds), [this] { return stopping_; });
        }
    });
}

void RoomDirectory::stop() {
    {
        std::lock_guard lock(wakeMutex_);
        // A later call, such as the destructor's after an explicit stop, ends here.
        if (stopping_) return;
        stopping_ = true;
    }
    wake_.notify_all();
    // Must come before withdraw, or a round still running could insert the rows again after they
    // were deleted.
    if (thread_.joinable()) thread_.join();
    try {
        withdraw();
    } catch (const std::exception&) {
        // The rows lapse with their lease.
    }
}

}  // namespace hv::server
