// The in-process chat hub on a store (its backplane): a published line reaches the channel only once
// the store has kept it, in the order sent; a line the store cannot keep is refused and heard by
// nobody; numbered lines from other servers are heard once.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/InProcessChat.h"

namespace hv {
namespace {

using namespace std::chrono_literals;

constexpr const char* kChannel = "Channel 001";

// Holds the lines published until the test settles them, as the store's writer does after a commit.
struct HeldBackplane final : ChatBackplane {
    // A line waiting for the store's verdict, with the callback through which the hub learns it.
    struct Held {
        ChatLine line;
        Settled settled;
    };
    std::vector<ChatLine> kept;  // the channel's history in the store
    std::vector<Held> held;
    bool stopping = false;
    // The first line kept gets number 101, well clear of the small numbers that a test gives its
    // own lines.
    int64_t lastId = 100;

    std::vector<ChatLine> history(const std::string&, const std::string&, int) override { return kept; }
    // False refuses the line on the spot and its callback is never run. True takes the callback
    // over, and the hub hears nothing more until settle() runs it.
    bool published(const std::string&, const std::string&, const ChatLine& line, Settled settled) override {
        if (stopping) return false;
        held.push_back({line, std::move(settled)});
        return true;
    }
    bool sentPrivately(const std::string&, const std::string&, const ChatLine&) override { return false; }
    // Settles every line held, in order: kept (numbered from lastId + 1) or refused.
    void settle(bool keep) {
        // The list is emptied before the first callback runs, so a line published from inside a
        // callback waits for the next settle() and does not grow the vector being walked.
        for (auto& h : std::exchange(held, {})) {
            // The line joins the history before its callback runs, so a reader of history() that
            // acts on the verdict already finds it there.
            if (keep) kept.push_back({h.line.sender, h.line.text, ++lastId});
            // A refused line carries the number 0, which is also what a line without a number has.
            h.settled(keep, keep ? lastId : 0);
        }
    }
};

struct Heard : ChatListener {
    std::vector<std::string> lines, warnings;
    void debugReturn(int32_t level, const std::string& message) override {
        if (level <= chat_level::Warning) warnings.push_back(message);
    }
    void onGetMessages(const std::string&, const std::vector<std::string>& senders,
                       const std::vector<std::string>& messages) override {
        for (size_t i = 0; i < senders.size(); ++i)
            lines.push_back(senders[i] + ": " + messages[i]);
    }
};

class ChatOnAStore : public ::testing::Test {
protected:
    // The listener is declared before the client, so it is destroyed after the client that reports
    // to it. Devices are held by pointer, which keeps the listener at one address.
    struct Device {
        Heard heard;
        std::unique_ptr<InProcessChatClient> client;
        std::vector<std::string> take() {
            client->service();
            return std::exchange(heard.lines, {});
        }
    };
    // The first service() completes the connection, without which subscribing would be refused.
    // What the subscription brings is left unread until the test calls take().
    std::unique_ptr<Device> online(const std::string& user, int32_t history = 0) {
        auto d = std::make_unique<Device>();
        d->client = std::make_unique<InProcessChatClient>(hub, d->heard);
        EXPECT_TRUE(d->client->connect("app", "1.0", user));
        d->client->service();
        EXPECT_TRUE(d->client->subscribe({kChannel}, history));
        return d;
    }

    double now = 1000.0;
    std::shared_ptr<HeldBackplane> store = std::make_shared<HeldBackplane>();
    // This initializer needs the clock and the store, so both have to stay declared above it. The
    // backplane is set before any client connects.
    std::shared_ptr<InProcessChatHub> hub = [this] {
        auto h = std::make_shared<InProcessChatHub>([this] { return now; });
        h->setBackplane(store);
        return h;
    }();
};

TEST_F(ChatOnAStore, ALineIsHeardOnlyOnceKeptInTheOrderSent) {
    auto ann = online("ann"), bo = online("bo");
    // Two senders take turns, so the order checked later is that of the channel and not just that
    // of one sender.
    ASSERT_TRUE(ann->client->publishMessage(kChannel, "one"));
    ASSERT_TRUE(bo->client->publishMessage(kChannel, "two"));
    ASSERT_TRUE(ann->client->publishMessage(kChannel, "three"));
    EXPECT_EQ(bo->take(), std::vector<std::string>{}) << "heard before it was kept";
    EXPECT_FALSE(ann->client->waitUntilKept(1ms));
    // A third device subscribes while the lines are still held: its history is empty now, and it
    // must receive all three as live lines once they are settled.
    auto late = online("cy", 10);
    EXPECT_EQ(late->take(), std::vector<std::string>{}) << "in the history before it was kept";

    store->settle(true);
    EXPECT_TRUE(ann->client->waitUntilKept(1ms));
    EXPECT_TRUE(bo->client->waitUntilKept(1ms));
    const std::vector<std::string> all = {"ann: one", "bo: two", "ann: three"};
    for (Device* d : {ann.get(), bo.get(), late.get()})
        EXPECT_EQ(d->take(), all);
    // This device arrives after the settling, so it can know the lines only from the history.
    auto again = online("di", 10);
    EXPECT_EQ(again->take(), all) << "the kept lines are the channel's history";
}

TEST_F(ChatOnAStore, ALineTheStoreCannotKeepIsRefusedAndHeardByNobody) {
    auto ann = online("ann"), bo = online("bo");
    ASSERT_TRUE(ann->client->publishMessage(kChannel, "lost"));
    store->settle(false);
    EXPECT_FALSE(ann->client->waitUntilKept(1ms));
    EXPECT_EQ(ann->take(), std::vector<std::string>{});
    EXPECT_EQ(bo->take(), std::vector<std::string>{});
    // The warning was delivered by the service() inside the sender's take() above; without that
    // call the list would still be empty.
    ASSERT_EQ(ann->heard.warnings.size(), 1u);
    EXPECT_NE(ann->heard.warnings[0].find("could not keep"), std::string::npos) << ann->heard.warnings[0];
    // The refusal is told once: the next line is judged on its own.
    ASSERT_TRUE(ann->client->publishMessage(kChannel, "kept"));
    store->settle(true);
    EXPECT_TRUE(ann->client->waitUntilKept(1ms));
    EXPECT_EQ(bo->take(), std::vector<std::string>{"ann: kept"});

    store->stopping = true;
    EXPECT_FALSE(ann->client->publishMessage(kChannel, "too late"));
    // Called only for its service(), which brings the warning of the refusal to the listener.
    ann->take();
    EXPECT_NE(ann->heard.warnings.back().find("stopping"), std::string::npos) << ann->heard.warnings.back();
    EXPECT_TRUE(ann->client->waitUntilKept(1ms)) << "a line refused at once leaves nothing to wait for";
}

TEST_F(ChatOnAStore, NumberedLinesFromOtherServersAreHeardOnce) {
    // The stored line is put in place before anyone subscribes, so that the hub knows number 7
    // when the same line comes in from elsewhere.
    store->kept = {{"old", "from the store", 7}};
    auto ann = online("ann");
    ann->take();
    struct Case {
        const char* what;
        ChatLine line;
        bool heard;
    };
    const Case cases[] = {
        {"a new line", {"far", "hello", 9}, true},
        {"the same line again", {"far", "hello", 9}, false},
        {"a line the history read from the store holds", {"old", "from the store", 7}, false},
        {"a line missed meanwhile, older than the last heard", {"far", "late", 8}, true},
        {"a line of a server that numbers none", {"far", "plain", 0}, true},
    };
    for (const Case& c : cases) {
        // A chat is named by the application and its version joined by a line break, matching what
        // online() passes to connect().
        hub->deliverFromElsewhere("app\n1.0", kChannel, c.line);
        EXPECT_EQ(ann->take().size(), c.heard ? 1u : 0u) << c.what;
    }
    EXPECT_EQ(online("bo", 10)->take(),
              (std::vector<std::string>{"old: from the store", "far: late", "far: hello", "far: plain"}))
        << "the history keeps the numbered lines in their order";
}

}  // namespace
}  // namespace hv
