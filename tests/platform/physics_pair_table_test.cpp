#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>

#include "platform/physics/PairTable.h"

namespace hv {
namespace {

// Adds and drops pairs at random against a std::map, with keys drawn from a small range so that
// many land in the same run of the table and every removal has to pull later entries back.
TEST(PairTable, AgreesWithAMapThroughAddsAndRemovals) {
    PairTable table;
    std::map<std::pair<uint64_t, uint64_t>, uint32_t> want;
    std::mt19937 rng(3);
    std::uniform_int_distribution<uint64_t> serial(1, 40);
    for (uint32_t round = 0; round < 20000; ++round) {
        uint64_t a = serial(rng), b = serial(rng);
        if (a > b) std::swap(a, b);
        auto it = want.find({a, b});
        if (it == want.end()) {
            ASSERT_EQ(table.find(a, b), PairTable::kMissing);
            table.insert(a, b, round);
            want[{a, b}] = round;
        } else if (round % 3 == 0) {
            ASSERT_EQ(table.find(a, b), it->second);
        } else {
            ASSERT_TRUE(table.erase(a, b));
            ASSERT_FALSE(table.erase(a, b));
            want.erase(it);
        }
        ASSERT_EQ(table.size(), want.size());
    }
    for (const auto& [key, value] : want)
        EXPECT_EQ(table.find(key.first, key.second), value);
    // (a, b) and (b, a) are different keys: the world always puts the older volume first.
    PairTable order;
    order.insert(1, 2, 7);
    EXPECT_EQ(order.find(2, 1), PairTable::kMissing);
    EXPECT_FALSE(order.erase(2, 1));
    EXPECT_EQ(order.find(1, 2), 7u);
}

}  // namespace
}  // namespace hv
