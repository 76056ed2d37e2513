/*
 * Writes short lines to a log of small capacity and checks which of them can still be read, in
 * what order and with what level. Two helpers turn the log's lines into plain lists of text, one
 * for all kept lines and one for those after a given sequence number. The capacity is set before
 * the first line is written, so each expected list follows from the capacity and the number of
 * lines alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Log.h"

namespace hv {
namespace {

std::vector<std::string> kept(const Log& log) {
    std::vector<std::string> out;
    for (const LogLine& l : log.lines())
        out.push_back(l.text);
    return out;
}

// Here n is a count of lines already written, so the first line handed over is number n + 1 or, if
// that one is gone, the oldest still kept.
std::vector<std::string> since(const Log& log, uint64_t n) {
    std::vector<std::string> out;
    log.forEachSince(n, [&](const LogLine& l) { out.push_back(l.text); });
    return out;
}

// The ring of kept lines, through filling, wrapping and clearing: the newest lines stay, oldest
// first, and the sequence numbers go on counting every line written.
TEST(Log, KeepsTheNewestLinesOldestFirstThroughItsRing) {
    struct Case {
        const char* what;
        size_t capacity;
        std::vector<std::string> written;
        bool clearAfterFirstTwo;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"not full", 4, {"a", "b", "c"}, false, {"a", "b", "c"}},
        {"exactly full", 3, {"a", "b", "c"}, false, {"a", "b", "c"}},
        {"wrapped once", 3, {"a", "b", "c", "d"}, false, {"b", "c", "d"}},
        {"wrapped more than once", 2, {"a", "b", "c", "d", "e"}, false, {"d", "e"}},
        {"a capacity of 0 keeps one", 0, {"a", "b"}, false, {"b"}},
        {"cleared before full", 4, {"a", "b", "c"}, true, {"c"}},
        {"cleared, then wrapped", 2, {"a", "b", "c", "d", "e"}, true, {"d", "e"}},
        // Lines longer than the memory a reused place had.
        {"longer lines in reused places",
         2,
         {"x", "y", std::string(300, 'l'), std::string(40, 'm')},
         false,
         {std::string(300, 'l'), std::string(40, 'm')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log log("T", false);
        log.setCapacity(c.capacity);
        for (size_t i = 0; i < c.written.size(); ++i) {
            // Clears between the second and third line. With "a", "b", "c" and room for 4, only
            // "c" is left, yet written() still says 3.
            if (c.clearAfterFirstTwo && i == 2) log.clear();
            log.info(c.written[i]);
        }
        EXPECT_EQ(kept(log), c.expected);
        EXPECT_EQ(log.lines().size(), c.expected.size());
        // back() needs a line to be there; every row expects at least one.
        EXPECT_EQ(log.lines().back().text, c.expected.back());
        EXPECT_EQ(log.written(), c.written.size());
    }
}

TEST(Log, ReadersAskingForNewLinesGetThoseStillKept) {
    Log log("T", false);
    log.setCapacity(3);
    log.info("a");
    log.info("b");
    // The mark is 2 here, so "c" is the first line that is new to this reader.
    const uint64_t mark = log.written();
    log.info("c");
    EXPECT_EQ(since(log, mark), (std::vector<std::string>{"c"}));
    log.info("d");
    log.info("e");
    log.info("f");  // "c", new to the reader, is gone with "a" and "b"
    EXPECT_EQ(since(log, mark), (std::vector<std::string>{"d", "e", "f"}));
    // Six lines are written by now, so asking from 5 gives the sixth alone.
    EXPECT_EQ(since(log, log.written() - 1), (std::vector<std::string>{"f"}));
    EXPECT_EQ(since(log, 0), (std::vector<std::string>{"d", "e", "f"}));
    EXPECT_TRUE(log.contains("d"));
    EXPECT_FALSE(log.contains("c"));
}

// The error is pushed out by the third line but still counted: the count covers what was written,
// not what is kept.
TEST(Log, LevelsAndErrorsAreKeptWithTheirLines) {
    Log log("T", false);
    log.setCapacity(2);
    log.error("first");
    log.warning("second");
    log.info("third");
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Warning);
    EXPECT_EQ(log.lines()[1].level, LogLevel::Info);
    EXPECT_EQ(log.countErrors(), 1u);
}

}  // namespace
}  // namespace hv
