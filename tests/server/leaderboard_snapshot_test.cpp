// A leaderboard read that takes several statements, on a database that other connections write to
// (the servers of a shared PostgreSQL, or a second connection to the SQLite file): a record committed
// between the statements is seen whole or not at all, never half.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/services/LeaderboardStore.h"
#include "support/StoreBackends.h"

namespace hv {
namespace {

// A connection that runs a hook once, just before the first statement that begins with a given text.
class HookedDatabase final : public sql::SqlDatabase {
public:
    explicit HookedDatabase(std::unique_ptr<sql::SqlDatabase> inner) : inner_(std::move(inner)) {}

    void before(std::string statement, std::function<void()> hook) {
        statement_ = std::move(statement);
        hook_ = std::move(hook);
    }

    sql::Dialect dialect() const override { return inner_->dialect(); }
    using SqlDatabase::run;
    sql::SqlResult run(std::string_view text, std::span<const sql::SqlParam> params) override {
        if (hook_ && text.starts_with(statement_)) std::exchange(hook_, {})();
        return inner_->run(text, params);
    }
    void script(std::string_view text) override { inner_->script(text); }
    void beginOutermost(bool write) override { inner_->beginOutermost(write); }
    std::string describe() const override { return inner_->describe(); }

private:
    std::unique_ptr<sql::SqlDatabase> inner_;
    std::string statement_;
    std::function<void()> hook_;
};

class LeaderboardSnapshot : public test::StoreBackendTest {};

HV_ON_BOTH_STORE_BACKENDS(LeaderboardSnapshot);

TEST_P(LeaderboardSnapshot, ARecordBetweenTheStatementsOfARankIsSeenWholeOrNotAtAll) {
    LeaderboardStore writer([this] { return connect(); }, "writer", {}, {});
    HookedDatabase* hooked = nullptr;
    LeaderboardStore reader(
        [&] {
            auto db = std::make_unique<HookedDatabase>(connect());
            hooked = db.get();
            return db;
        },
        "reader", {}, {});
    ASSERT_TRUE(writer.open().ok);
    ASSERT_TRUE(reader.open().ok);
    ASSERT_NE(hooked, nullptr);

    // Each read finds the player's entry first, then counts the places ahead of it: between the two,
    // the player records a better score through the writer.
    struct Answer {
        StoreStatus status;
        int64_t rank = 0;
        std::optional<int32_t> score;  // when the read gives it
    };
    struct Case {
        const char* name;
        const char* statementAfterTheEntry;
        std::function<Answer(const std::string& board)> read;
    };
    auto rankOnly = [](const StoreResult<int64_t>& r) { return Answer{r, r.value, std::nullopt}; };
    const Case cases[] = {
        {"own entry with its rank", "SELECT COALESCE(SUM(count), 0) FROM blocks",
         [&](const std::string& b) {
             auto r = reader.entryOf(b, "p", true);
             return Answer{r, r.value.ranking, r.value.score};
         }},
        {"rank", "SELECT COUNT(*) FROM entries WHERE board=? AND ord>=?",
         [&](const std::string& b) { return rankOnly(reader.rankOf(b, "p")); }},
        {"rank by counting", "SELECT COUNT(*) FROM entries WHERE board=? AND ord<?",
         [&](const std::string& b) { return rankOnly(reader.rankByCounting(b, "p")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string board = std::string("board ") + c.name;
        for (auto [who, score] : {std::pair{"a", 300}, {"b", 200}, {"p", 100}})
            ASSERT_TRUE(writer.record(board, who, who, score, "d").ok);
        bool hookRan = false;
        hooked->before(c.statementAfterTheEntry,
                       [&] { hookRan = writer.record(board, "p", "p", 400, "d").ok; });
        const Answer got = c.read(board);
        ASSERT_TRUE(got.status.ok) << got.status.message;
        ASSERT_TRUE(hookRan) << "the record did not fall between the statements";
        // Before the record: third with 100; after it: first with 400.
        const bool before = got.rank == 3 && got.score.value_or(100) == 100;
        const bool after = got.rank == 1 && got.score.value_or(400) == 400;
        EXPECT_TRUE(before || after) << "rank " << got.rank << " with score " << got.score.value_or(-1)
                                     << " on a board of three";
        // The next read sees the record.
        EXPECT_EQ(reader.rankOf(board, "p").value, 1);
    }
}

}  // namespace
}  // namespace hv
