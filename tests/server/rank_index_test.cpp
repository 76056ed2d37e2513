// The leaderboards' ranks in memory: what is read from the store and when, a store that fails, and
// records that move a remembered player.
#include <gtest/gtest.h>

#include <map>

#include "server/services/RankIndex.h"

namespace hv::server {
namespace {

// A board in the store: order keys by player; counts the reads.
struct FakeStore {
    std::map<std::string, RankIndex::Entry> entries;
    int keyReads = 0, entryReads = 0;
    bool failing = false;
    std::mutex writer;

    RankIndex::KeysLoader keys() {
        return [this](const std::string&, std::vector<int64_t>& out, std::string& error) {
            ++keyReads;
            if (failing) return error = "disk gone", false;
            for (auto& [player, e] : entries)
                out.push_back(e.orderKey);
            return true;
        };
    }
    RankIndex::EntryLoader entry() {
        return [this](const std::string&, const std::string& player, std::optional<RankIndex::Entry>& out,
                      std::string& error) {
            ++entryReads;
            if (failing) return error = "disk gone", false;
            if (auto it = entries.find(player); it != entries.end()) out = it->second;
            return true;
        };
    }
    RankIndex::Place ask(RankIndex& index, const std::string& player) {
        return index.placeOf("board", player, keys(), entry(), writer);
    }
};

TEST(RankIndex, EachBoardAndPlayerIsReadOnceThenAnsweredFromMemory) {
    FakeStore store;
    store.entries = {{"a", {10, 300, "GaunYu"}}, {"b", {20, 200, "RyuBi"}}, {"c", {30, 100, "ZhangBi"}}};
    RankIndex index;
    const struct {
        const char* player;
        int64_t rank;
        int32_t score;
        const char* data;
        int entryReads;  // after this ask
    } cases[] = {
        {"b", 2, 200, "RyuBi", 1}, {"b", 2, 200, "RyuBi", 1}, {"a", 1, 300, "GaunYu", 2},
        {"nobody", -1, 0, "", 3},  {"nobody", -1, 0, "", 3},  {"c", 3, 100, "ZhangBi", 4},
    };
    for (const auto& c : cases) {
        RankIndex::Place p = store.ask(index, c.player);
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.rank, c.rank) << c.player;
        EXPECT_EQ(p.score, c.score) << c.player;
        EXPECT_EQ(p.data, c.data) << c.player;
        EXPECT_EQ(store.entryReads, c.entryReads) << c.player;
    }
    EXPECT_EQ(store.keyReads, 1);
}

TEST(RankIndex, RecordsMoveRememberedPlayersAndNewOnes) {
    FakeStore store;
    store.entries = {{"a", {10, 300, "GaunYu"}}, {"b", {20, 200, "RyuBi"}}};
    RankIndex index;
    ASSERT_EQ(store.ask(index, "b").rank, 2);
    ASSERT_EQ(store.ask(index, "nobody").rank, -1);
    // b passes a; the newcomer comes in last; a keeps its key with a new hero.
    index.moved("board", "b", 20, {5, 400, "CaoCao"});
    index.moved("board", "nobody", std::nullopt, {40, 50, "SuSu"});
    index.moved("board", "a", 10, {10, 300, "YuPo"});
    const int readsBefore = store.entryReads;
    const struct {
        const char* player;
        int64_t rank;
        int32_t score;
        const char* data;
    } cases[] = {{"b", 1, 400, "CaoCao"}, {"a", 2, 300, "YuPo"}, {"nobody", 3, 50, "SuSu"}};
    for (const auto& c : cases) {
        RankIndex::Place p = store.ask(index, c.player);
        EXPECT_EQ(p.rank, c.rank) << c.player;
        EXPECT_EQ(p.score, c.score) << c.player;
        EXPECT_EQ(p.data, c.data) << c.player;
    }
    EXPECT_EQ(store.entryReads, readsBefore) << "every answer came from memory";
}

TEST(RankIndex, AFailingStoreIsReportedAndReadAgainLater) {
    FakeStore store;
    store.entries = {{"a", {10, 300, "GaunYu"}}};
    RankIndex index;
    store.failing = true;
    RankIndex::Place p = store.ask(index, "a");
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.error, "disk gone");
    // A board not loaded is not kept up to date, and nothing false was remembered.
    index.moved("board", "a", 10, {1, 999, "x"});
    store.failing = false;
    p = store.ask(index, "a");
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.rank, 1);
    EXPECT_EQ(p.score, 300);
    // Forgetting a board reads it again.
    index.forget("board");
    store.entries["z"] = {5, 500, "z"};
    EXPECT_EQ(store.ask(index, "a").rank, 2);
    EXPECT_EQ(store.keyReads, 3);
}

}  // namespace
}  // namespace hv::server
