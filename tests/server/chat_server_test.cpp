// halvicor-server's chat connections: who may speak for a user id (and for how long: a signed-out
// session's connection is closed), the bounds the server keeps when a client does not check them
// itself, and a client that loses its connection and comes back.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/TestSupport.h"
#include "platform/services/NetworkChat.h"
#include "platform/services/net/ChatWire.h"
#include "platform/services/net/TlsStream.h"
#include "support/LoopbackServices.h"
#include "support/RawChat.h"
#include "support/ServiceMessages.h"

namespace hv {
namespace {

using net::ServiceKind;
using net::ServiceMessage;
using test::serviceRequest;
using test::TempFolder;

constexpr const char* kChannel = "Channel 001";

using test::RawChat;

ServiceMessage hello(const std::string& token, const std::string& user) {
    return serviceRequest(ServiceKind::ChatHello, {token, std::string("app"), std::string("1.0"), user});
}

struct ChatServer : ::testing::Test {
    TempFolder folder;
    std::shared_ptr<AccountStore> accounts =
        std::make_shared<AccountStore>((folder.path() / AccountStore::kDatabaseFile).string());
    double now = 1000.0;
    test::LoopbackServices server{
        accounts, folder.path() / "server", {}, server::ServiceRequests::Clock{}, [this] { return now; }};

    // A session of a new account with this e-mail.
    std::string session(const std::string& email) {
        auto made = accounts->createAccount(email, "correct horse");
        EXPECT_TRUE(made.user) << made.message;
        return made.user ? accounts->newSession(made.user->userId) : std::string();
    }
};

TEST_F(ChatServer, OnlyTheSessionsOwnUserIdMayConnectAndNoLineNamesItsSender) {
    const std::string alice = session("alice@example.org");
    session("bob@example.org");
    struct Case {
        std::string token;
        std::string user;
        int64_t accepted;
    };
    const std::vector<Case> cases = {
        {alice, "bob@example.org", 0},                 // another player's id with one's own session
        {"0123456789abcdef", "alice@example.org", 0},  // a token the server never gave
        {"", "alice@example.org", 0},
        {alice, "alice@example.org", 1},
    };
    for (const auto& c : cases) {
        RawChat raw(server.endpoint());
        EXPECT_EQ(raw.send(hello(c.token, c.user)), c.accepted) << c.user;
    }

    RawChat listener(server.endpoint());
    ASSERT_EQ(listener.send(hello(alice, "alice@example.org")), 1);
    ASSERT_EQ(listener.send(serviceRequest(ServiceKind::ChatSubscribe, {int64_t{10}, std::string(kChannel)})),
              1);
    ASSERT_EQ(
        listener.send(serviceRequest(ServiceKind::ChatPublish, {std::string(kChannel), std::string("hi")})),
        1);
    ASSERT_FALSE(listener.events.empty());
    const ServiceMessage& line = listener.events.back();
    EXPECT_EQ(line.number(0), static_cast<int64_t>(net::ChatEventType::Messages));
    EXPECT_EQ(line.text(line.fixedCount()), "alice@example.org") << "the session's user is the sender";

    // A publish that carries a sender of its own does not fit the request's layout: refused, closed.
    ServiceMessage forged =
        serviceRequest(ServiceKind::ChatPublish, {std::string(kChannel), std::string("hi")});
    std::string frame = net::encodeService(forged);
    const std::string extra = std::string("\x01\x0f\x00", 3) + "bob@example.org";
    frame += extra;
    const uint32_t body = static_cast<uint32_t>(frame.size() - net::kFrameHeaderBytes);
    for (int i = 0; i < 4; ++i)
        frame[static_cast<std::size_t>(i)] = static_cast<char>(body >> (8 * i));
    ASSERT_TRUE(listener.writeRaw(frame));
    EXPECT_NE(listener.send(serviceRequest(ServiceKind::ChatPing, {})), 1) << "the connection is closed";
}

TEST_F(ChatServer, AConnectionWhoseSessionIsSignedOutIsClosed) {
    const std::string alice = session("alice@example.org");
    const std::string bob = session("bob@example.org");
    RawChat signedOut(server.endpoint());
    RawChat stays(server.endpoint());
    ASSERT_EQ(signedOut.send(hello(alice, "alice@example.org")), 1);
    ASSERT_EQ(stays.send(hello(bob, "bob@example.org")), 1);

    const net::ServiceCall call = server.connection()->call(serviceRequest(ServiceKind::SignOut, {alice}));
    ASSERT_TRUE(call.ok) << call.error;
    // The connection is told within a few seconds and closed; pings until then are answered.
    int64_t answer = 1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (answer == 1 && std::chrono::steady_clock::now() < deadline) {
        answer = signedOut.send(serviceRequest(ServiceKind::ChatPing, {}));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_NE(answer, 1) << "the signed-out session still speaks in the chat";
    EXPECT_EQ(signedOut.send(serviceRequest(ServiceKind::ChatPing, {})), -1) << "the connection is closed";
    EXPECT_EQ(stays.send(serviceRequest(ServiceKind::ChatPing, {})), 1) << "the other player's session holds";
}

TEST_F(ChatServer, TheServerKeepsTheBoundsAClientSkips) {
    const std::string alice = session("alice@example.org");
    RawChat raw(server.endpoint());
    ASSERT_EQ(raw.send(hello(alice, "alice@example.org")), 1);
    ASSERT_EQ(raw.send(serviceRequest(ServiceKind::ChatSubscribe, {int64_t{10}, std::string(kChannel)})), 1);
    auto publish = [&](std::string text) {
        return raw.send(serviceRequest(ServiceKind::ChatPublish, {std::string(kChannel), std::move(text)}));
    };
    auto lastWarning = [&] {
        for (auto it = raw.events.rbegin(); it != raw.events.rend(); ++it)
            if (it->number(0) == static_cast<int64_t>(net::ChatEventType::Debug)) return it->text(4);
        return std::string();
    };
    EXPECT_EQ(publish(std::string(kMaxChatMessageCharacters + 1, 'x')), 0);
    EXPECT_NE(lastWarning().find("characters"), std::string::npos);
    EXPECT_EQ(
        raw.send(serviceRequest(ServiceKind::ChatPublish, {std::string("Channel 002"), std::string("x")})), 0)
        << "not subscribed";

    now += 100.0;
    for (int i = 0; i < kChatFloodMessages; ++i)
        EXPECT_EQ(publish("spam"), 1) << i;
    EXPECT_EQ(publish("one too many"), 0);
    EXPECT_NE(lastWarning().find("wait"), std::string::npos);
    EXPECT_EQ(raw.send(serviceRequest(ServiceKind::ChatPrivate,
                                      {std::string("alice@example.org"), std::string("x")})),
              0)
        << "private lines count too";
    now += kChatFloodWindowSeconds;
    EXPECT_EQ(publish("after the window"), 1);

    // A chat request on a connection that did not begin with a hello.
    RawChat stranger(server.endpoint());
    EXPECT_NE(
        stranger.send(serviceRequest(ServiceKind::ChatPublish, {std::string(kChannel), std::string("x")})),
        1);
}

struct Lines : ChatListener {
    std::vector<std::string> lines;
    void onGetMessages(const std::string&, const std::vector<std::string>& senders,
                       const std::vector<std::string>& messages) override {
        for (std::size_t i = 0; i < messages.size(); ++i)
            lines.push_back(senders[i] + ": " + messages[i]);
    }
};

TEST_F(ChatServer, AClientThatLosesItsConnectionComesBackWithItsChannels) {
    const std::string alice = session("alice@example.org");
    const std::string bob = session("bob@example.org");
    auto tokens = [&](const std::string& user) { return user == "alice@example.org" ? alice : bob; };
    Lines aliceLines, bobLines;
    NetworkChatClient a(server.endpoint(), tokens, aliceLines), b(server.endpoint(), tokens, bobLines);
    for (auto* c : {&a, &b}) {
        ASSERT_TRUE(c->connect("app", "1.0", c == &a ? "alice@example.org" : "bob@example.org"));
        ASSERT_TRUE(c->waitForServer(10'000));
        c->service();
        ASSERT_TRUE(c->subscribe({kChannel}, 0));
    }
    a.dropConnection();
    bool lost = false, back = false;
    for (int i = 0; i < 500 && !back; ++i) {  // at most 5 s
        a.waitForServer(100);
        a.service();
        lost = lost || a.state() == ChatState::ConnectingToNameServer;
        back = lost && a.canChat();
        if (!back) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(back) << "connected again";
    ASSERT_TRUE(b.publishMessage(kChannel, "still there?"));
    ASSERT_TRUE(a.waitForServer(10'000));
    a.service();
    EXPECT_EQ(aliceLines.lines, std::vector<std::string>{"bob@example.org: still there?"})
        << "the channel was joined again";
}

TEST(ChatReconnectDelayTest, FirstAtOnceThenDoublingToTheCapShortenedByTheJitter) {
    struct Case {
        double unit;
        std::vector<double> delays;
    };
    const std::vector<Case> cases = {
        {0.0, {0.0, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0, 30.0, 30.0}},
        {1.0, {0.0, 0.375, 0.75, 1.5, 3.0, 6.0, 12.0, 22.5, 22.5}},
    };
    for (const auto& c : cases) {
        ChatReconnectDelay delay;
        for (double expected : c.delays)
            EXPECT_DOUBLE_EQ(delay.next(c.unit), expected) << "unit " << c.unit;
        delay.reset();
        EXPECT_DOUBLE_EQ(delay.next(c.unit), 0.0) << "a success starts again";
    }
}

}  // namespace
}  // namespace hv
