// What the server lets in: the handshake's checks of the first message, and the per-peer message
// and byte rates.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "server/Handshake.h"
#include "server/PeerRateLimit.h"

namespace hv::server {
namespace {

TEST(ServerHandshake, OnlyAHelloForTheServedApplicationAndVersionGoesOn) {
    // An empty version list serves any version, but the hello must still name one: the "no
    // version" case is refused under these rules too.
    const Handshake any({.appId = "halvicor", .gameVersions = {}});
    const Handshake pinned({.appId = "halvicor", .gameVersions = {"1.0", "1.1"}});
    struct Case {
        const char* name;
        // Held by reference, so both rule sets are declared before the table and outlive it.
        const Handshake& rules;
        net::Message first;
        const char* refusal;  // part of the reason; nullptr when accepted
    };
    const std::vector<Case> cases = {
        {"any version", any, net::Hello{"halvicor", "eu", "0.9", "u", "n"}, nullptr},
        {"a served version", pinned, net::Hello{"halvicor", "eu", "1.1", "u", "n"}, nullptr},
        {"a version not served", pinned, net::Hello{"halvicor", "eu", "1.2", "u", "n"},
         "game version \"1.2\""},
        {"no version", any, net::Hello{"halvicor", "eu", "", "u", "n"}, "no game version"},
        {"another application", any, net::Hello{"other", "eu", "1.0", "u", "n"}, "application id \"other\""},
        {"no application", any, net::Hello{"", "eu", "1.0", "u", "n"}, "application id \"\""},
        {"not a hello", any, net::JoinRandom{}, "must be Hello, not JoinRandom"},
        {"a server message", any, net::Welcome{}, "must be Hello, not Welcome"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> refusal = c.rules.check(c.first);
        if (!c.refusal) {
            // The streamed text is evaluated only when the expectation fails, so an empty optional
            // is not dereferenced here.
            EXPECT_FALSE(refusal) << *refusal;
        } else {
            // Fatal, because the next line dereferences the refusal; it ends the whole test, so
            // later cases do not run.
            ASSERT_TRUE(refusal);
            EXPECT_NE(refusal->find(c.refusal), std::string::npos) << *refusal;
        }
    }
}

TEST(ServerRateLimit, BurstsOfASecondPassAndFloodsAreStoppedWithTheirReason) {
    struct Send {
        double at;
        std::size_t bytes;
        bool admitted;
    };
    struct Case {
        const char* name;
        RateLimits limits;
        std::vector<Send> sends;
        const char* reason;  // of the last refusal
    };
    // Both budgets start full, refill in proportion to the time passed and hold at most one
    // second's worth. With 3 messages a second, 0.34 s gives back 1.02 messages: one passes, the
    // next does not. In the bytes case 60 of 100 leaves 40; the refused 41 takes nothing, so 40
    // still fits, and half a second later exactly 50 are back. When the clock goes from 5 to 1,
    // the reference time must stay at 5: at 5.5 only half a message has returned, whereas counting
    // from 1 would admit it.
    const std::vector<Case> cases = {
        {"three messages a second",
         {3, 1000},
         {{0, 1, true}, {0, 1, true}, {0, 1, true}, {0, 1, false}, {0.34, 1, true}, {0.34, 1, false}},
         "more than 3 messages per second"},
        {"bytes",
         {100, 100},
         {{0, 60, true}, {0, 41, false}, {0, 40, true}, {0.5, 50, true}, {0.5, 1, false}},
         "more than 100 bytes per second"},
        {"a message bigger than a second's bytes never passes",
         {100, 100},
         {{0, 101, false}, {10, 101, false}},
         "more than 100 bytes per second"},
        {"a long pause refills no more than a second",
         {2, 1000},
         {{0, 1, true}, {100, 1, true}, {100, 1, true}, {100, 1, false}},
         "messages per second"},
        {"a clock going back refills nothing",
         {1, 1000},
         {{5, 1, true}, {1, 1, false}, {5.5, 1, false}},
         "messages per second"},
        {"a clock that is not a number refills nothing",
         {1, 1000},
         {{0, 1, true}, {std::numeric_limits<double>::quiet_NaN(), 1, false}},
         "messages per second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh limiter for each case, so no budget carries over from the one before.
        PeerRateLimit limit(c.limits);
        for (std::size_t i = 0; i < c.sends.size(); ++i) {
            const Send& s = c.sends[i];
            EXPECT_EQ(limit.admit(s.bytes, s.at), s.admitted) << "send " << i;
        }
        // Read after the last send, which is a refused one in every case of the table.
        EXPECT_EQ(limit.reason().find(c.reason) != std::string::npos, true) << limit.reason();
    }
}

}  // namespace
}  // namespace hv::server
