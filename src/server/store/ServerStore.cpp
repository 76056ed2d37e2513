/*
 * Opens the server's stores on one of two backends, which each method picks by asking shared().
 * The object holds just the folder and the URI, no connection, so its methods can be const and
 * each call makes a new store or connection.
 */
#include "server/store/ServerStore.h"

#include "platform/services/sql/SqliteDatabase.h"
#include "server/store/PgDatabase.h"
#include "server/store/ReconnectingDatabase.h"

namespace hv::server {

ServerStore::ServerStore(std::filesystem::path folder, std::string uri)
    : folder_(std::move(folder)), uri_(std::move(uri)) {}

std::string ServerStore::describe() const {
    return shared() ? PgDatabase::redacted(uri_) : folder_.string();
}

std::shared_ptr<AccountStore> ServerStore::accounts() const {
    if (!shared()) return std::make_shared<AccountStore>((folder_ / AccountStore::kDatabaseFile).string());
    // The connector captures this copy rather than the object, because it may be called to
    // reconnect after this ServerStore is gone.
    const std::string uri = uri_;
    return std::make_shared<AccountStore>(std::make_unique<ReconnectingDatabase>(
        [uri] { return PgDatabase::connect(uri); }, sql::Dialect::Postgres));
}

std::shared_ptr<LeaderboardStore> ServerStore::leaderboards(LeaderboardStore::Logger logger,
                                                            LeaderboardStore::Options options) const {
    if (!shared())
        return std::make_shared<LeaderboardStore>((folder_ / "backend.sqlite").string(), std::move(logger),
                                                  options);
    const std::string uri = uri_;
    // This store is handed the connector itself, where accounts() wraps it in a
    // ReconnectingDatabase.
    return std::make_shared<LeaderboardStore>([uri] { return PgDatabase::connect(uri); },
                                              PgDatabase::redacted(uri), std::move(logger), options);
}

std::shared_ptr<LeaderboardStore> ServerStore::leaderboardReader(const LeaderboardStore& writer) const {
    LeaderboardStore::Options options;
    options.checkPagesOnOpen = false;  // the writer checked the file
    // With SQLite the path comes from the writer, so both open the same file. With PostgreSQL the
    // writer is not consulted, and the reader connects by the same URI.
    if (!shared())
        return std::make_shared<LeaderboardStore>(writer.path(), LeaderboardStore::Logger{}, options);
    const std::string uri = uri_;
    return std::make_shared<LeaderboardStore>([uri] { return PgDatabase::connect(uri); },
                                              PgDatabase::redacted(uri), LeaderboardStore::Logger{}, options);
}

// The file name matters only for SQLite; with PostgreSQL it is ignored and the stores share one
// database.
std::unique_ptr<sql::SqlDatabase> ServerStore::connect(const std::string& sqliteFile) const {
    if (shared()) {
        const std::string uri = uri_;
        return std::make_unique<ReconnectingDatabase>([uri] { return PgDatabase::connect(uri); },
                                                      sql::Dialect::Postgres);
    }
    auto db = sql::SqliteDatabase::open((folder_ / sqliteFile).string());
    // WAL lets readers carry on while another connection writes, and FULL syncs the log at each
    // commit. The synchronous setting belongs to the connection, not the file, so it has to be set
    // on each open.
    db->script("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
    return db;
}

}  // namespace hv::server
