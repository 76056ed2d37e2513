// The rooms of every server process of a deployment, shared through the store: each server
// publishes its open, visible rooms that have a place (name, players, capacity and the public address
// players reach it at) under a lease it renews; the rows of a server that stops renewing (killed)
// lapse with the lease, and a clean stop withdraws them. Random join consults the other servers'
// rooms when this one has none to offer.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/sql/SqlDatabase.h"

namespace hv::server {

struct DirectoryRoom {
    std::string realm;  // application id and game version: players meet only their own
    std::string name;
    int32_t players = 0;
    int32_t capacity = 0;
};

struct DirectoryPlace {
    std::string address;  // HOST:PORT of the server holding the room
    std::string room;
    bool operator==(const DirectoryPlace&) const = default;
};

class RoomDirectory {
public:
    static constexpr int64_t kLeaseSeconds = 10;

    // Seconds of the wall clock.
    using Clock = std::function<int64_t()>;

    // `server` names this process (unique within the deployment), `address` is where players reach
    // it. Makes or migrates the schema on `db` (throws sql::SqlError or std::runtime_error). Leases
    // run on one clock for every server: on PostgreSQL the database's, so that servers whose clocks
    // disagree neither drop each other's rooms early nor keep them late; on SQLite, whose file only
    // the processes of one machine share, `clock` (the system's by default), the one clock they have.
    RoomDirectory(std::unique_ptr<sql::SqlDatabase> db, std::string server, std::string address,
                  Clock clock = {});

    // Replaces this server's rows with `rooms` (those full, closed or hidden are left out), their
    // lease running from now; then reads the other servers' live rooms into the snapshot that `find`
    // answers from. Throws sql::SqlError.
    void publish(const std::vector<DirectoryRoom>& rooms);
    // Removes every row of this server.
    void withdraw();

    // A room of another server with a place for a player of `realm`, from the last snapshot; the one
    // with the most players first (it fills up and starts a battle soonest).
    std::optional<DirectoryPlace> find(const std::string& realm) const;
    // Whether `address` is a server of the deployment as the last snapshot has it.
    bool lists(const std::string& address) const;

    const std::string& address() const { return address_; }

    // Publishes `rooms()` every `kRenewSeconds` on a thread of its own until stop(), which withdraws
    // this server's rows. `problem` hears a failed round (the next one tries again).
    static constexpr int64_t kRenewSeconds = 2;
    void start(std::function<std::vector<DirectoryRoom>()> rooms,
               std::function<void(const std::string&)> problem);
    void stop();
    ~RoomDirectory();

private:
    struct Listed {
        std::string realm;
        DirectoryPlace place;
        int32_t players = 0;
    };

    // The lease clock's time, read inside the publishing transaction.
    int64_t now();

    std::unique_ptr<sql::SqlDatabase> db_;
    const std::string server_, address_;
    Clock clock_;
    mutable std::mutex mutex_;  // the snapshot; the connection is used by publish's caller alone
    std::vector<Listed> others_;
    std::thread thread_;
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
};

}  // namespace hv::server
