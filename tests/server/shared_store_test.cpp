// halvicor-server processes on their store: the chat's channel history kept across a restart (in the
// data folder's SQLite or in PostgreSQL), and two servers on one PostgreSQL sharing accounts and
// passing each other's chat lines and private messages, with the store's password never in their logs.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/TestSupport.h"
#include "platform/multiplayer_recorder.h"
#include "platform/services/ChatService.h"
#include "platform/services/NetworkMultiplayerClient.h"
#include "platform/services/net/ChatWire.h"
#include "platform/services/net/ServiceConnection.h"
#include "support/PgCluster.h"
#include "support/RawChat.h"
#include "support/ServerProcess.h"
#include "support/ServiceMessages.h"
#include "support/StoreBackends.h"

namespace hv {
namespace {

using net::ServiceKind;
using net::ServiceMessage;
using test::RawChat;
using test::ServerProcess;
using test::serviceRequest;

constexpr const char* kChannel = "Channel 001";

// A new account's session token, signed up through `server`.
std::string signUp(const ServerProcess& server, const std::string& email) {
    net::ServiceConnection client(server.endpoint());
    auto up = client.call(serviceRequest(ServiceKind::SignUp, {email, std::string("secret-1")}));
    EXPECT_TRUE(up.ok) << up.error;
    return up.ok ? up.answer.text(5) : std::string();
}

// A chat connection of the session's user, subscribed to the public channel with its history.
std::unique_ptr<RawChat> chatAs(const ServerProcess& server, const std::string& token,
                                const std::string& user) {
    auto chat = std::make_unique<RawChat>(server.endpoint());
    EXPECT_EQ(chat->send(serviceRequest(ServiceKind::ChatHello,
                                        {token, std::string("app"), std::string("1.0"), user})),
              1);
    EXPECT_EQ(chat->send(serviceRequest(ServiceKind::ChatSubscribe, {int64_t{10}, std::string(kChannel)})),
              1);
    return chat;
}

// The lines (sender: text) the connection has heard on the channel, in order.
std::vector<std::string> linesHeard(const RawChat& chat) {
    return chat.linesHeard(kChannel);
}

class ServerStore : public test::StoreBackendTest {};

HV_ON_BOTH_STORE_BACKENDS(ServerStore);

TEST_P(ServerStore, TheChannelsLastLinesOutliveARestart) {
    const auto data = folder_.path() / "data";
    std::string token;
    std::vector<std::string> sent;
    {
        ServerProcess server(data, folder_.path() / "first.log", store());
        ASSERT_NE(server.port(), 0u) << server.logText();
        token = signUp(server, "keep@example.com");
        const std::string other = signUp(server, "also@example.com");
        // Twelve lines from two players, each under the flood limit of 8 in 10 s.
        auto keep = chatAs(server, token, "keep@example.com");
        auto also = chatAs(server, other, "also@example.com");
        for (int i = 1; i <= 12; ++i) {
            RawChat& by = i % 2 ? *keep : *also;
            const std::string text = "line " + std::to_string(i);
            ASSERT_EQ(by.send(serviceRequest(ServiceKind::ChatPublish, {std::string(kChannel), text})), 1)
                << text;
            sent.push_back((i % 2 ? "keep" : "also") + std::string("@example.com: ") + text);
        }
        server.stop();
    }
    ServerProcess again(data, folder_.path() / "second.log", store());
    ASSERT_NE(again.port(), 0u) << again.logText();
    auto chat = chatAs(again, token, "keep@example.com");
    EXPECT_EQ(linesHeard(*chat), std::vector<std::string>(sent.end() - 10, sent.end()));
}

TEST(SharedServerStore, TwoServersOnOnePostgresShareAccountsAndChat) {
    test::PgCluster cluster;
    HV_REQUIRE_PG_CLUSTER(cluster);
    test::TempFolder folder;
    std::string uri = cluster.freshDatabase();
    // The cluster trusts its socket, so a password in the address is accepted and unused: it must
    // appear in no log line.
    const std::string secret = "Pa55-word-in-the-uri";
    const std::string withPassword = "postgresql://hv:" + secret + "@" + uri.substr(uri.find("@") + 1);
    ServerProcess a(folder.path() / "a", folder.path() / "a.log", withPassword);
    ServerProcess b(folder.path() / "b", folder.path() / "b.log", uri);
    ASSERT_NE(a.port(), 0u) << a.logText();
    ASSERT_NE(b.port(), 0u) << b.logText();

    // Signed up on one server, the account chats on the other.
    const std::string alice = signUp(a, "alice@example.com");
    const std::string bob = signUp(b, "bob@example.com");
    auto bobOnB = chatAs(b, bob, "bob@example.com");
    auto aliceOnB = chatAs(b, alice, "alice@example.com");
    auto aliceOnA = chatAs(a, alice, "alice@example.com");
    ASSERT_EQ(aliceOnA->send(
                  serviceRequest(ServiceKind::ChatPublish, {std::string(kChannel), std::string("from A")})),
              1);
    const std::vector<std::string> expected = {"alice@example.com: from A"};
    // The line crosses through the store: bounded wait, a ping at a time.
    for (int i = 0; i < 100 && linesHeard(*bobOnB) != expected; ++i) {
        bobOnB->send(serviceRequest(ServiceKind::ChatPing, {}));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(linesHeard(*bobOnB), expected);
    EXPECT_EQ(linesHeard(*aliceOnA), expected) << "the sender's own server delivers it once";
    ASSERT_EQ(bobOnB->send(
                  serviceRequest(ServiceKind::ChatPublish, {std::string(kChannel), std::string("from B")})),
              1);
    const std::vector<std::string> both = {"alice@example.com: from A", "bob@example.com: from B"};
    for (int i = 0; i < 100 && linesHeard(*aliceOnA) != both; ++i) {
        aliceOnA->send(serviceRequest(ServiceKind::ChatPing, {}));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(linesHeard(*aliceOnA), both);
    aliceOnB->send(serviceRequest(ServiceKind::ChatPing, {}));
    EXPECT_EQ(linesHeard(*aliceOnB), both) << "each line once on the listener's server";

    // A private line to a player on the other server reaches them there, and its sender is not told
    // that they are offline.
    auto privateFromAlice = [](const RawChat& chat) {
        for (const auto& e : chat.events)
            if (e.number(0) == static_cast<int64_t>(net::ChatEventType::Private) &&
                e.text(3) == "alice@example.com")
                return e.text(4);
        return std::string();
    };
    const std::size_t aliceEvents = aliceOnA->events.size();
    ASSERT_EQ(aliceOnA->send(serviceRequest(ServiceKind::ChatPrivate,
                                            {std::string("bob@example.com"), std::string("psst")})),
              1);
    for (int i = 0; i < 100 && privateFromAlice(*bobOnB).empty(); ++i) {
        bobOnB->send(serviceRequest(ServiceKind::ChatPing, {}));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(privateFromAlice(*bobOnB), "psst");
    for (std::size_t i = aliceEvents; i < aliceOnA->events.size(); ++i)
        EXPECT_NE(aliceOnA->events[i].number(0), static_cast<int64_t>(net::ChatEventType::Debug))
            << aliceOnA->events[i].text(4);

    a.stop();
    b.stop();
    for (const ServerProcess* s : {&a, &b})
        EXPECT_EQ(s->logText().find(secret), std::string::npos) << s->logText();
    EXPECT_NE(a.logText().find("\"store\":\"postgresql://hv@/"), std::string::npos) << a.logText();
}

// The last status of `user` that the connection has heard (net::ChatEventType::Status), or -1.
int64_t statusHeard(const RawChat& chat, const std::string& user) {
    int64_t status = -1;
    for (const auto& e : chat.events)
        if (e.number(0) == static_cast<int64_t>(net::ChatEventType::Status) && e.text(3) == user)
            status = e.number(1);
    return status;
}

// Pings until the connection has heard `want` as the user's status, for at most `seconds`.
int64_t waitForStatus(RawChat& chat, const std::string& user, int64_t want, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (statusHeard(chat, user) != want && std::chrono::steady_clock::now() < end) {
        if (chat.send(serviceRequest(ServiceKind::ChatPing, {})) != 1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return statusHeard(chat, user);
}

TEST(SharedServerStore, AFriendOnTheOtherServerIsOnlineUntilTheyLeaveOrTheirServerStopsOrDies) {
    test::PgCluster cluster;
    HV_REQUIRE_PG_CLUSTER(cluster);
    test::TempFolder folder;
    const std::string uri = cluster.freshDatabase();
    const std::vector<std::string> shortLease = {"--presence-lease", "2"};
    ServerProcess a(folder.path() / "a", folder.path() / "a.log", uri, shortLease);
    auto b = std::make_unique<ServerProcess>(folder.path() / "b", folder.path() / "b.log", uri, shortLease);
    ASSERT_NE(a.port(), 0u) << a.logText();
    ASSERT_NE(b->port(), 0u) << b->logText();
    const std::string bobId = "bob@example.com";
    const std::string alice = signUp(a, "alice@example.com");
    const std::string bob = signUp(*b, bobId);
    auto aliceOnA = chatAs(a, alice, "alice@example.com");
    ASSERT_EQ(aliceOnA->send(serviceRequest(ServiceKind::ChatAddFriends, {bobId})), 1);
    EXPECT_EQ(statusHeard(*aliceOnA, bobId), chat_status::Offline) << "not signed in anywhere yet";

    // Signed in on B: online for a friend on A, and offline again once he leaves the chat.
    auto bobOnB = chatAs(*b, bob, bobId);
    EXPECT_EQ(waitForStatus(*aliceOnA, bobId, chat_status::Online, 10), chat_status::Online);
    ASSERT_EQ(bobOnB->send(serviceRequest(ServiceKind::ChatBye, {})), 1);
    bobOnB.reset();
    EXPECT_EQ(waitForStatus(*aliceOnA, bobId, chat_status::Offline, 10), chat_status::Offline);

    // A friend added while he is online on B is told so at once.
    bobOnB = chatAs(*b, bob, bobId);
    auto aliceAgain = chatAs(a, alice, "alice@example.com");
    EXPECT_EQ(waitForStatus(*aliceOnA, bobId, chat_status::Online, 10), chat_status::Online);
    ASSERT_EQ(aliceAgain->send(serviceRequest(ServiceKind::ChatAddFriends, {bobId})), 1);
    EXPECT_EQ(statusHeard(*aliceAgain, bobId), chat_status::Online);

    // B is killed: no goodbye reaches anyone, and his row lapses with its 2 s lease.
    b->kill();
    EXPECT_EQ(waitForStatus(*aliceOnA, bobId, chat_status::Offline, 15), chat_status::Offline) << a.logText();

    // A clean stop withdraws its players at once, long before their lease (10 s here) would lapse.
    ServerProcess c(folder.path() / "c", folder.path() / "c.log", uri);
    ASSERT_NE(c.port(), 0u) << c.logText();
    auto bobOnC = chatAs(c, bob, bobId);
    EXPECT_EQ(waitForStatus(*aliceOnA, bobId, chat_status::Online, 10), chat_status::Online);
    const auto stopping = std::chrono::steady_clock::now();
    c.stop();
    EXPECT_EQ(waitForStatus(*aliceOnA, bobId, chat_status::Offline, 8), chat_status::Offline);
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(8));
    a.stop();
}

TEST(SharedServerStore, RanksCountTheRecordsOfEveryServer) {
    test::PgCluster cluster;
    HV_REQUIRE_PG_CLUSTER(cluster);
    test::TempFolder folder;
    const std::string uri = cluster.freshDatabase();
    ServerProcess a(folder.path() / "a", folder.path() / "a.log", uri);
    ServerProcess b(folder.path() / "b", folder.path() / "b.log", uri);
    ASSERT_NE(a.port(), 0u) << a.logText();
    ASSERT_NE(b.port(), 0u) << b.logText();
    struct Player {
        const char* email;
        const ServerProcess* via;
        int64_t score;
        int64_t rank;  // once all four have recorded
    };
    const std::vector<Player> players = {
        {"p1@example.com", &a, 3'000'000, 3},
        {"p2@example.com", &b, 5'000'000, 1},
        {"p3@example.com", &a, 4'000'000, 2},
        {"p4@example.com", &b, 1'000'000, 4},
    };
    std::vector<std::string> tokens;
    for (const auto& p : players) {
        tokens.push_back(signUp(*p.via, p.email));
        net::ServiceConnection client(p.via->endpoint());
        auto r = client.call(serviceRequest(
            ServiceKind::RecordScore,
            {tokens.back(), std::string("P"), std::string("board-level"), p.score, std::string("GaunYu")}));
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.answer.text(0), "success") << r.answer.text(1);
        // Each server is asked for a rank between the other's records, so ranks kept by one server
        // alone would go stale.
        auto rank =
            client.call(serviceRequest(ServiceKind::OwnRank, {tokens.back(), std::string("board-level")}));
        ASSERT_TRUE(rank.ok) << rank.error;
    }
    for (const ServerProcess* server : {&a, &b}) {
        net::ServiceConnection client(server->endpoint());
        for (std::size_t i = 0; i < players.size(); ++i) {
            auto r =
                client.call(serviceRequest(ServiceKind::OwnRank, {tokens[i], std::string("board-level")}));
            ASSERT_TRUE(r.ok) << r.error;
            EXPECT_EQ(r.answer.number(3), players[i].rank)
                << players[i].email << " through " << server->port();
            EXPECT_EQ(r.answer.number(4), players[i].score) << players[i].email;
        }
    }
}

TEST(ServerHealth, TheAnswerCountsRoomsAndChatLines) {
    test::TempFolder folder;
    ServerProcess server(folder.path() / "data", folder.path() / "server.log");
    ASSERT_NE(server.port(), 0u) << server.logText();
    const std::string token = signUp(server, "count@example.com");
    auto chat = chatAs(server, token, "count@example.com");
    for (const char* text : {"one", "two"})
        ASSERT_EQ(
            chat->send(serviceRequest(ServiceKind::ChatPublish, {std::string(kChannel), std::string(text)})),
            1);
    ASSERT_EQ(chat->send(serviceRequest(ServiceKind::ChatPublish,
                                        {std::string("not subscribed"), std::string("x")})),
              0);

    NetworkMultiplayerClient player({"127.0.0.1", server.relayPort()});
    mptest::Recorder heard;
    ASSERT_TRUE(player.connect({"halvicor", "eu"}, "1"));
    player.createRoom("counted", {});
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!player.inRoom() && std::chrono::steady_clock::now() < end) {
        player.pump(heard);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(player.inRoom());

    net::ServiceConnection client(server.endpoint());
    auto health = client.call(serviceRequest(ServiceKind::Health, {}));
    ASSERT_TRUE(health.ok) << health.error;
    std::map<std::string, int64_t> counters;
    for (std::size_t i = 0; i < health.answer.groupCount(); ++i)
        counters[health.answer.text(1 + 2 * i)] = health.answer.number(2 + 2 * i);
    EXPECT_EQ(counters["rooms"], 1);
    EXPECT_EQ(counters["chat_lines"], 2) << "only the accepted lines";
    EXPECT_EQ(counters["chat_lines_delivered"], 2) << "each to its one listener";
    player.close();
}

}  // namespace
}  // namespace hv
