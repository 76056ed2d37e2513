// The stores' SQL layer on both databases: bound parameters, transactions and savepoints, constraint
// errors told apart, and schema migrations recorded once per store.
#include <gtest/gtest.h>

#include "platform/TestSupport.h"
#include "platform/services/sql/SqliteDatabase.h"
#include "server/store/PgDatabase.h"
#include "server/store/ReconnectingDatabase.h"
#include "support/PgCluster.h"
#include "support/StoreBackends.h"

namespace hv {
namespace {

using sql::Migration;
using sql::SqlDatabase;
using sql::SqlError;
using sql::SqlErrorKind;
using sql::SqlTransaction;

class SqlLayer : public test::StoreBackendTest {};

HV_ON_BOTH_STORE_BACKENDS(SqlLayer);

constexpr Migration kSteps[] = {
    {1, "CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT NOT NULL UNIQUE, n INTEGER)",
     "CREATE TABLE notes(id BIGINT PRIMARY KEY, body TEXT NOT NULL UNIQUE, n BIGINT)"},
    {2, "ALTER TABLE notes ADD COLUMN tag TEXT NOT NULL DEFAULT 'none'",
     "ALTER TABLE notes ADD COLUMN tag TEXT NOT NULL DEFAULT 'none'"},
};

TEST_P(SqlLayer, ParametersAreBoundNeverSpliced) {
    auto db = connect();
    sql::migrate(*db, "notes", kSteps);
    // Texts that would break a statement built by hand arrive as they are.
    const std::vector<std::string> bodies = {"it's", "a ? b", "'); DROP TABLE notes; --", "한국어 \"quoted\"",
                                             ""};
    int64_t id = 0;
    for (const auto& body : bodies)
        db->run("INSERT INTO notes(id, body, n) VALUES(?, ?, ?)", {++id, body, id * -1'000'000'000'000});
    auto all = db->run("SELECT body, n, tag FROM notes WHERE id >= ? ORDER BY id", {int64_t{1}});
    ASSERT_EQ(all.rows.size(), bodies.size());
    for (size_t i = 0; i < bodies.size(); ++i) {
        EXPECT_EQ(all.rows[i].text(0), bodies[i]);
        EXPECT_EQ(all.rows[i].integer(1), static_cast<int64_t>(i + 1) * -1'000'000'000'000);
        EXPECT_EQ(all.rows[i].text(2), "none");
    }
    db->run("INSERT INTO notes(id, body, n) VALUES(?, ?, ?)", {int64_t{99}, "null n", nullptr});
    auto nullRow = db->run("SELECT n FROM notes WHERE id = ?", {int64_t{99}});
    ASSERT_EQ(nullRow.rows.size(), 1u);
    EXPECT_TRUE(nullRow.rows[0].isNull(0));
    EXPECT_EQ(db->run("UPDATE notes SET n = n + ? WHERE id <= ?", {int64_t{1}, int64_t{3}}).changes, 3);
}

TEST_P(SqlLayer, ErrorsAreToldApart) {
    auto db = connect();
    sql::migrate(*db, "notes", kSteps);
    db->run("INSERT INTO notes(id, body) VALUES(?, ?)", {int64_t{1}, "same"});
    struct Case {
        const char* sql;
        SqlErrorKind kind;
    };
    const Case cases[] = {
        {"INSERT INTO notes(id, body) VALUES(2, 'same')", SqlErrorKind::Constraint},
        {"INSERT INTO notes(id, body) VALUES(1, 'other')", SqlErrorKind::Constraint},
        {"SELECT nothing FROM nowhere", SqlErrorKind::Other},
    };
    for (const auto& c : cases) {
        try {
            db->run(c.sql);
            ADD_FAILURE() << c.sql << " did not fail";
        } catch (const SqlError& e) {
            EXPECT_EQ(e.kind, c.kind) << c.sql << ": " << e.what();
            EXPECT_NE(std::string(e.what()), "") << c.sql;
        }
    }
    // The connection goes on after each failure.
    EXPECT_EQ(db->run("SELECT COUNT(*) FROM notes").single(), 1);
}

TEST_P(SqlLayer, SavepointsRollBackAloneAndTheOuterTransactionDecides) {
    auto db = connect();
    sql::migrate(*db, "notes", kSteps);
    {
        SqlTransaction outer(*db);
        EXPECT_TRUE(db->inTransaction());
        db->run("INSERT INTO notes(id, body) VALUES(?, ?)", {int64_t{1}, "kept"});
        {
            SqlTransaction inner(*db);
            db->run("INSERT INTO notes(id, body) VALUES(?, ?)", {int64_t{2}, "dropped"});
        }  // not committed: only the inner insert goes
        {
            SqlTransaction inner(*db);
            db->run("INSERT INTO notes(id, body) VALUES(?, ?)", {int64_t{3}, "joined"});
            inner.commit();
        }
        outer.commit();
    }
    EXPECT_FALSE(db->inTransaction());
    auto rows = db->run("SELECT body FROM notes ORDER BY id");
    ASSERT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows.rows[0].text(0), "kept");
    EXPECT_EQ(rows.rows[1].text(0), "joined");
    {
        SqlTransaction abandoned(*db);
        db->run("DELETE FROM notes");
    }
    EXPECT_EQ(db->run("SELECT COUNT(*) FROM notes").single(), 2);
}

TEST_P(SqlLayer, MigrationsRunOnceInOrderAndANewerSchemaIsRefused) {
    {
        auto db = connect();
        sql::migrate(*db, "notes", std::span(kSteps, 1));
        EXPECT_EQ(sql::schemaVersion(*db, "notes"), 1);
        db->run("INSERT INTO notes(id, body) VALUES(?, ?)", {int64_t{1}, "from version 1"});
    }
    auto db = connect();
    sql::migrate(*db, "notes", kSteps);  // 1 -> 2 keeps the rows
    sql::migrate(*db, "notes", kSteps);  // already current: nothing runs (ADD COLUMN twice would fail)
    EXPECT_EQ(sql::schemaVersion(*db, "notes"), 2);
    EXPECT_EQ(sql::schemaVersion(*db, "other"), 0);
    EXPECT_EQ(db->run("SELECT tag FROM notes WHERE id = ?", {int64_t{1}}).rows.at(0).text(0), "none");
    try {
        sql::migrate(*db, "notes", std::span(kSteps, 1));
        ADD_FAILURE() << "an older program accepted a newer schema";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(db->inTransaction());
}

TEST(ReconnectingDatabase, TheStatementAfterARestartOfTheServerConnectsAgain) {
    test::PgCluster cluster;
    HV_REQUIRE_PG_CLUSTER(cluster);
    const std::string uri = cluster.freshDatabase();
    int connections = 0;
    server::ReconnectingDatabase db(
        [&] {
            ++connections;
            return server::PgDatabase::connect(uri);
        },
        sql::Dialect::Postgres);
    sql::migrate(db, "notes", kSteps);
    db.run("INSERT INTO notes(id, body) VALUES(?, ?)", {int64_t{1}, "before"});
    ASSERT_TRUE(cluster.restart()) << cluster.failure();
    // The statement that finds the connection gone fails as a lost connection...
    bool failed = false;
    try {
        db.run("SELECT COUNT(*) FROM notes");
    } catch (const SqlError& e) {
        failed = true;
        EXPECT_EQ(e.kind, SqlErrorKind::Connection) << e.what();
    }
    EXPECT_TRUE(failed);
    // ... and the next one is served on a new connection, transactions and all.
    {
        SqlTransaction tx(db);
        db.run("INSERT INTO notes(id, body) VALUES(?, ?)", {int64_t{2}, "after"});
        tx.commit();
    }
    EXPECT_EQ(db.run("SELECT COUNT(*) FROM notes").single(), 2);
    EXPECT_EQ(connections, 2);
    EXPECT_FALSE(db.inTransaction());
}

TEST(PgDatabase, PlaceholdersAreNumberedOutsideQuotes) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"SELECT ?", "SELECT $1"},
        {"UPDATE t SET a=? WHERE b=? AND c=?", "UPDATE t SET a=$1 WHERE b=$2 AND c=$3"},
        {"SELECT '?', \"?\", ?", "SELECT '?', \"?\", $1"},
        {"SELECT 'it''s ?', ?", "SELECT 'it''s ?', $1"},
        {"SELECT 1", "SELECT 1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(server::PgDatabase::numberedPlaceholders(c.in), c.out) << c.in;
}

TEST(PgDatabase, TheRedactedAddressKeepsEverythingButThePassword) {
    const struct {
        const char* uri;
        const char* shown;
    } cases[] = {
        {"postgresql://game:s3cret@db.example:5433/halvicor", "postgresql://game@db.example:5433/halvicor"},
        {"postgresql://game@/halvicor?host=%2Frun%2Fpg&password=s3cret",
         "postgresql://game@/halvicor?host=/run/pg"},
        {"postgresql:///halvicor", "postgresql:///halvicor"},
        {"postgres://u:p%40ss@h/d", "postgresql://u@h/d"},
        {"postgresql://[bad", ""},
    };
    for (const auto& c : cases) {
        const std::string shown = server::PgDatabase::redacted(c.uri);
        EXPECT_EQ(shown, c.shown) << c.uri;
        EXPECT_EQ(shown.find("s3cret"), std::string::npos);
        EXPECT_EQ(shown.find("p%40ss"), std::string::npos);
        EXPECT_EQ(shown.find("p@ss"), std::string::npos);
    }
}

TEST(PgDatabase, AFailedConnectionSaysWhereWithoutThePassword) {
    test::TempFolder folder;
    const std::string uri =
        "postgresql://game:s3cret@/nowhere?host=" + folder.path().string() + "&connect_timeout=2";
    try {
        server::PgDatabase::connect(uri);
        ADD_FAILURE() << "connected to a folder without a server";
    } catch (const SqlError& e) {
        EXPECT_EQ(e.kind, SqlErrorKind::Connection);
        const std::string m = e.what();
        EXPECT_EQ(m.find("s3cret"), std::string::npos) << m;
        EXPECT_NE(m.find("nowhere"), std::string::npos) << m;
    }
}

}  // namespace
}  // namespace hv
