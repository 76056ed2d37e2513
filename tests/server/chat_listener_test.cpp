// Two halvicor-server processes on one PostgreSQL pass each other's chat lines by notifications: lines
// kept while a server's listening connection is being made again are read from the store once it
// listens again, and every line reaches every listener once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/TestSupport.h"
#include "platform/services/net/ServiceConnection.h"
#include "server/store/PgDatabase.h"
#include "support/PgCluster.h"
#include "support/RawChat.h"
#include "support/ServerProcess.h"
#include "support/ServiceMessages.h"

namespace hv {
namespace {

using net::ServiceKind;
using net::ServiceMessage;
using test::RawChat;
using test::ServerProcess;
using test::serviceRequest;

constexpr const char* kChannel = "Channel 001";

std::unique_ptr<RawChat> chatAs(const ServerProcess& server, const std::string& email) {
    net::ServiceConnection client(server.endpoint());
    auto up = client.call(serviceRequest(ServiceKind::SignUp, {email, std::string("secret-1")}));
    EXPECT_TRUE(up.ok) << up.error;
    auto chat = std::make_unique<RawChat>(server.endpoint());
    EXPECT_EQ(chat->send(serviceRequest(ServiceKind::ChatHello,
                                        {up.answer.text(5), std::string("app"), std::string("1.0"), email})),
              1);
    EXPECT_EQ(chat->send(serviceRequest(ServiceKind::ChatSubscribe, {int64_t{0}, std::string(kChannel)})), 1);
    return chat;
}

bool publish(RawChat& chat, const std::string& text) {
    return chat.send(serviceRequest(ServiceKind::ChatPublish, {std::string(kChannel), text})) == 1;
}

// Pings until the connection has heard every line of `want`; bounded by `seconds`.
bool hearsAll(RawChat& chat, const std::vector<std::string>& want, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        const auto heard = chat.linesHeard(kChannel);
        if (std::all_of(want.begin(), want.end(), [&](const std::string& line) {
                return std::find(heard.begin(), heard.end(), line) != heard.end();
            }))
            return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        chat.send(serviceRequest(ServiceKind::ChatPing, {}));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool logSays(const ServerProcess& server, const std::string& text, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (server.logText().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

TEST(SharedChat, LinesKeptWhileTheListenersReconnectAreDeliveredOnce) {
    test::PgCluster cluster;
    HV_REQUIRE_PG_CLUSTER(cluster);
    test::TempFolder folder;
    const std::string uri = cluster.freshDatabase();
    // The database's name, made by the cluster (never input): between "@/" and "?".
    const std::size_t at = uri.find("@/") + 2;
    const std::string database = uri.substr(at, uri.find('?') - at);
    ServerProcess a(folder.path() / "a", folder.path() / "a.log", uri);
    ServerProcess b(folder.path() / "b", folder.path() / "b.log", uri);
    ASSERT_NE(a.port(), 0u) << a.logText();
    ASSERT_NE(b.port(), 0u) << b.logText();
    auto alice = chatAs(a, "alice@example.com");
    auto bob = chatAs(b, "bob@example.com");
    ASSERT_TRUE(publish(*alice, "before"));
    ASSERT_TRUE(hearsAll(*bob, {"alice@example.com: before"}, 10)) << b.logText();

    // Both servers lose their listening connection, and cannot make a new one for a while: the
    // connections they hold already go on, so lines are kept meanwhile.
    auto admin = server::PgDatabase::connect(cluster.uri("postgres"));
    admin->script("ALTER DATABASE " + database + " WITH ALLOW_CONNECTIONS false");
    EXPECT_EQ(admin
                  ->run("SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity"
                        " WHERE datname = ? AND query = 'LISTEN hv_chat'",
                        {database})
                  .single(),
              2);
    for (const ServerProcess* s : {&a, &b})
        ASSERT_TRUE(logSays(*s, "lost the notification connection", 10)) << s->logText();
    for (const char* text : {"gap 1", "gap 2", "gap 3"})
        ASSERT_TRUE(publish(*alice, text)) << a.logText();
    ASSERT_TRUE(publish(*bob, "gap from b")) << b.logText();
    admin->script("ALTER DATABASE " + database + " WITH ALLOW_CONNECTIONS true");

    const std::vector<std::string> gap = {"alice@example.com: gap 1", "alice@example.com: gap 2",
                                          "alice@example.com: gap 3", "bob@example.com: gap from b"};
    EXPECT_TRUE(hearsAll(*bob, gap, 30)) << b.logText();
    EXPECT_TRUE(hearsAll(*alice, gap, 30)) << a.logText();
    // Listening again: a line after the gap comes by notification, and nothing comes twice.
    ASSERT_TRUE(publish(*bob, "after"));
    EXPECT_TRUE(hearsAll(*alice, {"bob@example.com: after"}, 10)) << a.logText();
    EXPECT_TRUE(hearsAll(*bob, {"bob@example.com: after"}, 10));
    std::vector<std::string> all = gap;
    all.insert(all.end(), {"alice@example.com: before", "bob@example.com: after"});
    for (RawChat* chat : {alice.get(), bob.get()}) {
        const auto heard = chat->linesHeard(kChannel);
        for (const auto& line : all)
            EXPECT_EQ(std::count(heard.begin(), heard.end(), line), 1) << line;
        EXPECT_EQ(heard.size(), all.size());
    }
}

}  // namespace
}  // namespace hv
