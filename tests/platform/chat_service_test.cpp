// The chat service, in-process and over halvicor-server on loopback: connection, the public channel and
// its history, private messages, friends' status, and the bounds on what a client may send.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/TestSupport.h"
#include "platform/services/InProcessChat.h"
#include "platform/services/NetworkChat.h"
#include "support/LoopbackServices.h"

namespace hv {
namespace {

// Writes every listener call as one line, so a test compares what a device would have seen.
struct Recorder : ChatListener {
    std::vector<std::string> lines;
    std::vector<std::string> warnings;

    void debugReturn(int32_t level, const std::string& message) override {
        // Only levels up to Warning are kept; chattier ones have larger numbers and would upset
        // the tests that count warnings.
        if (level <= chat_level::Warning) warnings.push_back(message);
    }
    void onDisconnected(ChatDisconnectCause cause) override {
        lines.push_back("disconnected " + std::string(chatDisconnectCauseName(cause)));
    }
    void onConnected() override { lines.push_back("connected"); }
    void onGetMessages(const std::string& channel, const std::vector<std::string>& senders,
                       const std::vector<std::string>& messages) override {
        // One call gives one entry however many messages it carries, so a test can tell two lines
        // in one batch from two batches.
        std::string line = "messages " + channel + ":";
        for (size_t i = 0; i < senders.size(); ++i)
            line += " [" + senders[i] + " : " + messages[i] + "]";
        lines.push_back(line);
    }
    void onPrivateMessage(const std::string& sender, const std::string& message,
                          const std::string&) override {
        lines.push_back("private " + sender + " : " + message);
    }
    void onSubscribed(const std::vector<std::string>& channels, const std::vector<bool>&) override {
        // Only the first channel is written, which is enough because these tests subscribe to one
        // channel at a time.
        lines.push_back("subscribed " + channels.at(0));
    }
    void onStatusUpdate(const std::string& user, int32_t status, bool, const std::string&) override {
        lines.push_back("status " + user + " " + std::to_string(status));
    }
    // Hands over what was recorded and starts afresh, so each comparison covers just the calls
    // since the last take(). Warnings are left alone and pile up.
    std::vector<std::string> take() { return std::exchange(lines, {}); }
};

constexpr const char* kChannel = "Channel 001";

// The parameter of the suite: the same expectations are run against both ways of reaching a hub.
enum class Transport { InProcess, Network };

// The test's sessions over the network: a user's token names the user (the server's own sessions are
// tested with the accounts).
std::string testToken(const std::string& user) {
    // The server fixture strips this same prefix to find the user, so both sides depend on this
    // one function.
    return "session " + user;
}

// A network client whose service() first waits until the server has sent what it had for it, so a
// test reads the same moment as with the in-process hub.
class SettledClient final : public ChatClient {
public:
    explicit SettledClient(std::unique_ptr<NetworkChatClient> inner) : inner_(std::move(inner)) {}
    bool connect(std::string_view a, std::string_view v, std::string_view u) override {
        return inner_->connect(a, v, u);
    }
    std::size_t service() override {
        // A timeout is recorded as a failure but does not stop the call: whatever has arrived is
        // still delivered, and the test goes on to its own comparisons.
        EXPECT_TRUE(inner_->waitForServer(10'000)) << "the server did not answer";
        return inner_->service();
    }
    void disconnect(ChatDisconnectCause cause) override { inner_->disconnect(cause); }
    bool subscribe(const std::vector<std::string>& c, int32_t h) override { return inner_->subscribe(c, h); }
    bool unsubscribe(const std::vector<std::string>& c) override { return inner_->unsubscribe(c); }
    bool publishMessage(std::string_view c, std::string_view m) override {
        return inner_->publishMessage(c, m);
    }
    bool sendPrivateMessage(std::string_view t, std::string_view m) override {
        return inner_->sendPrivateMessage(t, m);
    }
    bool addFriends(const std::vector<std::string>& ids) override { return inner_->addFriends(ids); }
    bool removeFriends(const std::vector<std::string>& ids) override { return inner_->removeFriends(ids); }
    ChatState state() const override { return inner_->state(); }
    const std::string& userId() const override { return inner_->userId(); }

private:
    std::unique_ptr<NetworkChatClient> inner_;
};

// Offers the network client through the same interface as the in-process service, so a test body
// never needs to know which transport it runs on.
class SettledService final : public ChatService {
public:
    explicit SettledService(net::ServiceEndpoint endpoint) : endpoint_(std::move(endpoint)) {}
    std::unique_ptr<ChatClient> newClient(ChatListener& listener) override {
        // The token function itself is handed over, not a token, because the user is not known
        // until connect().
        return std::make_unique<SettledClient>(
            std::make_unique<NetworkChatClient>(endpoint_, testToken, listener));
    }

private:
    net::ServiceEndpoint endpoint_;
};

// The members below build on each other in the order declared: clock and folder, then the server,
// its hub, the transport and the reference to it. Destruction runs the other way, so the transport
// goes before the server it speaks to. Moving a member breaks one or the other.
class ChatServiceTest : public ::testing::TestWithParam<Transport> {
protected:
    // The hub's clock, in seconds. It stands still unless a test moves it, which makes the flood
    // limit predictable.
    double now = 1000.0;
    test::TempFolder folder;
    std::unique_ptr<test::LoopbackServices> server =
        GetParam() == Transport::Network ? std::make_unique<test::LoopbackServices>(
                                               std::make_shared<AccountStore>(":memory:"),
                                               folder.path() / "server", std::map<std::string, std::string>{},
                                               server::ServiceRequests::Clock{}, [this] { return now; },
                                               [](const std::string& token) -> std::optional<std::string> {
                                                   // The prefix is the token of an empty name. "session
                                                   // b" gives back "b", and a token that does not start
                                                   // with the prefix names no user.
                                                   const std::string prefix = testToken("");
                                                   if (token.rfind(prefix, 0) != 0) return std::nullopt;
                                                   return token.substr(prefix.size());
                                               })
                                         : nullptr;
    // Over the network this is the server's own hub, so a test that sets the presence or shuts the
    // hub down acts on the very hub its clients are connected to.
    std::shared_ptr<InProcessChatHub> hub =
        server ? server->chat().hub() : std::make_shared<InProcessChatHub>([this] { return now; });
    std::unique_ptr<ChatService> transport =
        server ? std::unique_ptr<ChatService>(std::make_unique<SettledService>(server->endpoint()))
               : std::make_unique<InProcessChatService>(hub);
    ChatService& service = *transport;

    // The listener comes first so that it outlives the client, which may still report to it while
    // being destroyed.
    struct Device {
        Recorder listener;
        std::unique_ptr<ChatClient> client;
    };

    // A device connected and subscribed to the public channel, its greeting already read.
    std::unique_ptr<Device> online(const std::string& user, int32_t history = 10) {
        auto d = std::make_unique<Device>();
        d->client = service.newClient(d->listener);
        EXPECT_TRUE(d->client->connect("app", "1.0", user));
        // Connecting is finished only by service(), and canChat() must hold before the
        // subscription is sent.
        d->client->service();
        EXPECT_TRUE(d->client->canChat());
        EXPECT_TRUE(d->client->subscribe({kChannel}, history));
        // Reads the confirmation of the subscription and any history, which take() then throws
        // away; tests that care about the greeting build their client by hand.
        d->client->service();
        d->listener.take();
        return d;
    }
};

TEST_P(ChatServiceTest, ConnectingReportsTheStatesThenConnectedAndRefusesABadUserId) {
    // Also records the state changes, which Recorder does not write, so that their order can be
    // compared on its own.
    struct States : Recorder {
        std::vector<ChatState> seen;
        void onChatStateChange(ChatState s) override { seen.push_back(s); }
    } states;
    auto client = service.newClient(states);
    EXPECT_TRUE(client->connect("app", "1.0", "Guest42"));
    EXPECT_FALSE(client->canChat()) << "nothing happens before service()";
    EXPECT_FALSE(client->publishMessage(kChannel, "too early"));
    client->service();
    EXPECT_EQ(states.seen,
              (std::vector<ChatState>{ChatState::ConnectingToNameServer, ChatState::Authenticating,
                                      ChatState::ConnectedToFrontEnd}));
    EXPECT_EQ(states.take(), std::vector<std::string>{"connected"});
    EXPECT_FALSE(client->connect("app", "1.0", "Guest42")) << "a client connects once";

    // The three bad names are an empty one, one a byte over the limit, and one that is not UTF-8,
    // where the byte 0xff never occurs. connect() still returns true for them: the refusal comes
    // as a disconnection at the next service().
    for (const std::string& bad :
         {std::string(), std::string(kMaxChatUserIdBytes + 1, 'x'), std::string("\xff")}) {
        Recorder r;
        auto c = service.newClient(r);
        EXPECT_TRUE(c->connect("app", "1.0", bad));
        c->service();
        EXPECT_EQ(r.take(), std::vector<std::string>{"disconnected InvalidUserId"});
        EXPECT_FALSE(r.warnings.empty());
        EXPECT_EQ(c->state(), ChatState::Disconnected);
    }
}

// Neither device calls service() between the two sends, so each finds both lines waiting and gets
// them in a single batch. A service() in between would split it.
TEST_P(ChatServiceTest, PublicLinesReachEverySubscriberTheSenderToo) {
    auto a = online("a@example.org");
    auto b = online("Guest42");
    ASSERT_TRUE(a->client->publishMessage(kChannel, "hello"));
    ASSERT_TRUE(b->client->publishMessage(kChannel, "안녕"));
    a->client->service();
    b->client->service();
    const std::vector<std::string> batch{"messages Channel 001: [a@example.org : hello] [Guest42 : 안녕]"};
    EXPECT_EQ(a->listener.take(), batch) << "two lines in one batch, in the order sent";
    EXPECT_EQ(b->listener.take(), batch);
    // The return value tells of this refusal at once, with no service() needed, because the client
    // has not subscribed to that channel.
    EXPECT_FALSE(a->client->publishMessage("Channel 002", "not subscribed"));
}

TEST_P(ChatServiceTest, ALateSubscriberGetsTheLastLinesInOrder) {
    auto a = online("a");
    for (int i = 1; i <= 12; ++i) {
        now += 2.0;  // inside the flood limit
        ASSERT_TRUE(a->client->publishMessage(kChannel, "line " + std::to_string(i)));
    }
    // Set up without online(), which would discard the greeting and the history that are compared
    // here.
    Recorder r;
    auto late = service.newClient(r);
    late->connect("app", "1.0", "late");
    late->service();
    late->subscribe({kChannel}, 10);
    late->service();
    std::string expected = "messages Channel 001:";
    for (int i = 3; i <= 12; ++i)
        expected += " [a : line " + std::to_string(i) + "]";
    EXPECT_EQ(r.take(), (std::vector<std::string>{"connected", "subscribed Channel 001", expected}));

    Recorder other;
    auto elsewhere = service.newClient(other);
    // The user and channel names are the same as above and only the application differs, so the
    // missing history can come from nothing else.
    elsewhere->connect("another app", "1.0", "late");
    elsewhere->service();
    elsewhere->subscribe({kChannel}, 10);
    elsewhere->service();
    EXPECT_EQ(other.take(), (std::vector<std::string>{"connected", "subscribed Channel 001"}))
        << "another application's channel of the same name is another channel";
}

TEST_P(ChatServiceTest, PrivateMessagesReachTheAddresseeAndACopyTheSender) {
    auto a = online("a");
    auto b = online("b");
    auto c = online("c");
    ASSERT_TRUE(a->client->sendPrivateMessage("b", "psst"));
    a->client->service();
    b->client->service();
    c->client->service();
    // The sender's copy bears the sender's own name and not that of the addressee, so both sides
    // record the same entry.
    EXPECT_EQ(a->listener.take(), std::vector<std::string>{"private a : psst"});
    EXPECT_EQ(b->listener.take(), std::vector<std::string>{"private a : psst"});
    EXPECT_TRUE(c->listener.take().empty());

    // A message to someone absent is still accepted and copied back to its sender; that it reached
    // nobody is told by a warning alone.
    ASSERT_TRUE(a->client->sendPrivateMessage("nobody", "hello?"));
    a->client->service();
    EXPECT_EQ(a->listener.take(), std::vector<std::string>{"private a : hello?"});
    ASSERT_FALSE(a->listener.warnings.empty());
    EXPECT_NE(a->listener.warnings.back().find("not online"), std::string::npos);
}

TEST_P(ChatServiceTest, AFriendsStatusFollowsItsConnections) {
    auto a = online("a");
    ASSERT_TRUE(a->client->addFriends({"b"}));
    a->client->service();
    // Adding a friend brings the present status at once, without waiting for a change. In these
    // tests 0 stands for offline and 2 for online.
    EXPECT_EQ(a->listener.take(), std::vector<std::string>{"status b 0"});

    auto b = online("b");
    a->client->service();
    EXPECT_EQ(a->listener.take(), std::vector<std::string>{"status b 2"});

    auto second = online("b");  // the same player on a second device: still online when one leaves
    b->client->disconnect();
    a->client->service();
    EXPECT_TRUE(a->listener.take().empty());
    // Destroying the client without disconnect() must count as leaving too. This was the last
    // connection of the player, so now the status changes.
    second.reset();
    a->client->service();
    EXPECT_EQ(a->listener.take(), std::vector<std::string>{"status b 0"});
}

// The other hubs of a deployment as one hub sees them: who is online there, and what it told them.
struct OtherHubs : ChatPresence {
    // Guards both the set and the list, which the hub and the test each reach. It is mutable
    // because onlineElsewhere() is const and has to lock it as well.
    mutable std::mutex mutex;
    std::set<std::string> online;
    std::vector<std::string> told;

    void changed(const std::string&, const std::string& user, bool isOnline) override {
        std::lock_guard lock(mutex);
        told.push_back(user + (isOnline ? " online" : " offline"));
    }
    bool onlineElsewhere(const std::string&, const std::string& user) const override {
        std::lock_guard lock(mutex);
        return online.count(user) > 0;
    }
    void set(const std::string& user, bool isOnline) {
        std::lock_guard lock(mutex);
        if (isOnline)
            online.insert(user);
        else
            online.erase(user);
    }
    // Empties the list under the lock, so an entry added at that moment is either returned now or
    // kept for the next call.
    std::vector<std::string> heard() {
        std::lock_guard lock(mutex);
        return std::exchange(told, {});
    }
};

TEST_P(ChatServiceTest, AFriendOnlineOnAnotherServerCountsAsOnline) {
    auto others = std::make_shared<OtherHubs>();
    // Has to come before the friend is added, since the status reported then is worked out from
    // who is online elsewhere.
    others->set("b", true);
    hub->setPresence(others);
    auto a = online("a");
    EXPECT_EQ(others->heard(), std::vector<std::string>{"a online"});
    ASSERT_TRUE(a->client->addFriends({"b"}));
    a->client->service();
    EXPECT_EQ(a->listener.take(), std::vector<std::string>{"status b 2"});

    // Here as well: nothing changes for his friends; gone from the other server meanwhile, he is
    // still online here.
    auto b = online("b");
    // The set is changed before the hub is told, so the hub finds the new state if it asks back
    // while handling the notice.
    others->set("b", false);
    hub->presenceFromElsewhere("app\n1.0", "b", false);
    a->client->service();
    EXPECT_TRUE(a->listener.take().empty());
    b.reset();
    a->client->service();
    // With the other server's entry gone, this was the last place he was online, so only now do
    // his friends hear of it.
    EXPECT_EQ(a->listener.take(), std::vector<std::string>{"status b 0"});
    // Other servers are told about the connections on this one alone. They hear of both the
    // arrival and the departure, though his friend here heard nothing of the arrival.
    EXPECT_EQ(others->heard(), (std::vector<std::string>{"b online", "b offline"}));

    // Back on the other server; leaving here while he is there keeps him online.
    others->set("b", true);
    hub->presenceFromElsewhere("app\n1.0", "b", true);
    a->client->service();
    EXPECT_EQ(a->listener.take(), std::vector<std::string>{"status b 2"});
    // He joins and leaves here while the other server still has him. At no point is he offline, so
    // the friend must hear nothing.
    b = online("b");
    b.reset();
    a->client->service();
    EXPECT_TRUE(a->listener.take().empty());
    // Another game version's chat is another chat.
    hub->presenceFromElsewhere("app\n2.0", "b", false);
    // The notice above is for version 2.0 of the application, while the friend is connected to
    // version 1.0.
    a->client->service();
    EXPECT_TRUE(a->listener.take().empty());
}

TEST_P(ChatServiceTest, LongLinesAndFloodsAreRefusedWithAReason) {
    auto a = online("a");
    struct Case {
        std::string text;
        bool sent;
    };
    std::string korean;
    for (size_t i = 0; i < kMaxChatMessageCharacters; ++i)
        korean += "가";  // three bytes each: the bound counts characters
    const std::vector<Case> cases = {
        {std::string(kMaxChatMessageCharacters, 'x'), true},
        {korean, true},
        {std::string(kMaxChatMessageCharacters + 1, 'x'), false},
        {"broken \xe0\x80", false},
    };
    for (const auto& c : cases) {
        // Time passes between the rows, so a refusal is due to the text of that row and not to the
        // flood limit.
        now += 5.0;
        EXPECT_EQ(a->client->publishMessage(kChannel, c.text), c.sent) << c.text.size() << " bytes";
    }
    a->client->service();
    // One warning for each of the two refused rows: the overlong line and the one with a broken
    // UTF-8 sequence.
    EXPECT_EQ(a->listener.warnings.size(), 2u);

    // Leaves the sends above far behind, so that the loop below has the whole allowance to itself.
    now += 100.0;
    for (int i = 0; i < kChatFloodMessages; ++i)
        EXPECT_TRUE(a->client->publishMessage(kChannel, "spam")) << i;
    EXPECT_FALSE(a->client->publishMessage(kChannel, "one too many"));
    // Public and private messages draw on the same allowance, so changing over to private ones
    // does not get a sender past it.
    EXPECT_FALSE(a->client->sendPrivateMessage("a", "private counts too"));
    a->client->service();
    EXPECT_NE(a->listener.warnings.back().find("wait"), std::string::npos);
    // The clock stood still during the burst, so moving it by exactly the window must free the
    // allowance; the end of the window is no longer part of it.
    now += kChatFloodWindowSeconds;
    EXPECT_TRUE(a->client->publishMessage(kChannel, "after the window"));
}

TEST_P(ChatServiceTest, DisconnectionsAreDeliveredAndEndTheClient) {
    auto a = online("a");
    a->client->disconnect();
    // Sending is refused straight away, before service() has told the listener of the
    // disconnection.
    EXPECT_FALSE(a->client->publishMessage(kChannel, "gone"));
    a->client->service();
    EXPECT_EQ(a->listener.take(), std::vector<std::string>{"disconnected DisconnectByClientLogic"});

    auto b = online("b");
    // The hub ends the connection from its side; the client learns of it at its next service(),
    // with a cause that differs from leaving by itself.
    hub->shutDown();
    b->client->service();
    EXPECT_EQ(b->listener.take(), std::vector<std::string>{"disconnected ServerShutdown"});
    // Counts both clients: the first left by itself and the second was dropped by the shutdown.
    EXPECT_EQ(hub->connectedClients(), 0);
}

INSTANTIATE_TEST_SUITE_P(Transports, ChatServiceTest,
                         ::testing::Values(Transport::InProcess, Transport::Network), [](const auto& info) {
                             // Gives the two runs readable names in the test output in place of
                             // the numbers 0 and 1.
                             return info.param == Transport::InProcess ? "InProcess" : "Network";
                         });

}  // namespace
}  // namespace hv
