// The server's two stores for one test: a test of a suite derived from StoreBackendTest runs once on
// SQLite in a temporary folder and once on a new database of a throwaway PostgreSQL cluster (skipped,
// saying why, when PostgreSQL is not installed). Instantiate the suite with
// HV_ON_BOTH_STORE_BACKENDS(Suite).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "platform/TestSupport.h"
#include "platform/services/sql/SqliteDatabase.h"
#include "server/store/PgDatabase.h"
#include "support/PgCluster.h"

namespace hv::test {

enum class StoreBackend { Sqlite, Postgres };

class StoreBackendTest : public ::testing::TestWithParam<StoreBackend> {
protected:
    void SetUp() override {
        if (!postgres()) return;
        cluster_ = std::make_unique<PgCluster>();
        HV_REQUIRE_PG_CLUSTER(*cluster_);
        store_ = cluster_->freshDatabase();
        ASSERT_TRUE(cluster_->failure().empty()) << cluster_->failure();
    }

    bool postgres() const { return GetParam() == StoreBackend::Postgres; }
    // What a server is given as `--store`: empty for SQLite in its data folder, else the database's URI.
    const std::string& store() const { return store_; }
    // A new connection to the test's database: on SQLite the file `sqliteFile` of the temporary folder.
    std::unique_ptr<sql::SqlDatabase> connect(const std::string& sqliteFile = "store.sqlite") const {
        if (postgres()) return server::PgDatabase::connect(store_);
        auto db = sql::SqliteDatabase::open((folder_.path() / sqliteFile).string());
        db->script("PRAGMA journal_mode=WAL");
        return db;
    }
    PgCluster* cluster() const { return cluster_.get(); }

    TempFolder folder_;

private:
    std::unique_ptr<PgCluster> cluster_;
    std::string store_;
};

inline void PrintTo(StoreBackend b, std::ostream* os) {
    *os << (b == StoreBackend::Sqlite ? "SQLite" : "PostgreSQL");
}

inline std::string storeBackendName(const ::testing::TestParamInfo<StoreBackend>& info) {
    return info.param == StoreBackend::Sqlite ? "Sqlite" : "Postgres";
}

}  // namespace hv::test

#define HV_ON_BOTH_STORE_BACKENDS(Suite)                                                         \
    INSTANTIATE_TEST_SUITE_P(                                                                    \
        Backends, Suite,                                                                         \
        ::testing::Values(::hv::test::StoreBackend::Sqlite, ::hv::test::StoreBackend::Postgres), \
        ::hv::test::storeBackendName)
