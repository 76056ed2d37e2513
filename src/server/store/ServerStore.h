// Where the server keeps its durable state: SQLite files in the data folder (the default), or one
// PostgreSQL database shared by several server processes (`--store postgresql://...`). Makes the
// accounts and leaderboard stores on it, and connections for the other stores of the server.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/services/AccountStore.h"
#include "platform/services/LeaderboardStore.h"
#include "platform/services/sql/SqlDatabase.h"

namespace hv::server {

class ServerStore {
public:
    // `uri` empty: SQLite in `folder`. Otherwise a PostgreSQL connection string; nothing is
    // connected yet.
    ServerStore(std::filesystem::path folder, std::string uri);

    bool shared() const { return !uri_.empty(); }
    // For logs: the folder, or the server's address without the password.
    std::string describe() const;

    // Each throws std::runtime_error (or sql::SqlError) with the reason when the store cannot be opened.
    std::shared_ptr<AccountStore> accounts() const;
    std::shared_ptr<LeaderboardStore> leaderboards(LeaderboardStore::Logger logger,
                                                   LeaderboardStore::Options options) const;
    // A reader beside the writer returned by `leaderboards`.
    std::shared_ptr<LeaderboardStore> leaderboardReader(const LeaderboardStore& writer) const;
    // A new connection to the store's database for another of the server's stores; for SQLite the
    // file `sqliteFile` in the folder.
    std::unique_ptr<sql::SqlDatabase> connect(const std::string& sqliteFile) const;

private:
    std::filesystem::path folder_;
    std::string uri_;
};

}  // namespace hv::server
