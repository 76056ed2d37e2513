// The rooms shared between server processes: the directory's rows and their lease, and two servers on
// one PostgreSQL where random joins from a client of each meet in one room.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/TestSupport.h"
#include "platform/multiplayer_recorder.h"
#include "platform/services/NetworkMultiplayerClient.h"
#include "platform/services/sql/SqliteDatabase.h"
#include "server/store/PgDatabase.h"
#include "server/store/RoomDirectory.h"
#include "support/PgCluster.h"
#include "support/ServerProcess.h"

namespace hv {
namespace server {

void PrintTo(const DirectoryPlace& p, std::ostream* os) {
    *os << "room \"" << p.room << "\" at " << p.address;
}

}  // namespace server

namespace {

using server::DirectoryPlace;
using server::DirectoryRoom;
using server::RoomDirectory;

TEST(RoomDirectory, OtherServersRoomsWithAPlaceAreFoundUntilTheirLeaseLapses) {
    test::TempFolder folder;
    const std::string file = (folder.path() / "directory.sqlite").string();
    // One machine's processes share the file, and its clock.
    const int64_t t = 1'000'000;
    int64_t clock = t;
    RoomDirectory here(sql::SqliteDatabase::open(file), "here", "10.0.0.1:27015", [&clock] { return clock; });
    RoomDirectory there(sql::SqliteDatabase::open(file), "there", "10.0.0.2:27015",
                        [&clock] { return clock; });
    there.publish({{"app\n1", "waiting", 1, 2},
                   {"app\n1", "full", 2, 2},
                   {"app\n2", "other-version", 1, 2},
                   {"app\n1", "busier", 3, 4}});
    here.publish({{"app\n1", "mine", 1, 2}});

    // The fullest room with a place first; never a full one, one of another version or one's own.
    EXPECT_EQ(here.find("app\n1"), (DirectoryPlace{"10.0.0.2:27015", "busier"}));
    EXPECT_EQ(here.find("app\n2"), (DirectoryPlace{"10.0.0.2:27015", "other-version"}));
    EXPECT_EQ(here.find("app\n3"), std::nullopt);
    EXPECT_TRUE(here.lists("10.0.0.2:27015"));
    EXPECT_FALSE(here.lists("10.0.0.1:27015"));
    there.publish({});
    EXPECT_EQ(there.find("app\n1"), (DirectoryPlace{"10.0.0.1:27015", "mine"}));

    // A new round replaces the server's rows: a room that went is gone from the others' next look.
    clock = t + 1;
    there.publish({{"app\n1", "waiting", 1, 2}});
    here.publish({{"app\n1", "mine", 1, 2}});
    EXPECT_EQ(here.find("app\n1"), (DirectoryPlace{"10.0.0.2:27015", "waiting"}));

    // A server that stops renewing (killed) drops out when its lease ends.
    clock = t + RoomDirectory::kLeaseSeconds;
    here.publish({});
    EXPECT_TRUE(here.find("app\n1"));
    clock = t + 1 + RoomDirectory::kLeaseSeconds;
    here.publish({});
    EXPECT_EQ(here.find("app\n1"), std::nullopt);

    // A clean stop withdraws at once.
    clock = t + 20;
    here.publish({{"app\n1", "mine", 1, 2}});
    here.withdraw();
    there.publish({});
    EXPECT_EQ(there.find("app\n1"), std::nullopt);
}

int64_t wallSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Two servers of one PostgreSQL, one an hour behind the real time and one an hour ahead: on their own
// clocks each would take the other's fresh rows for long lapsed, and the one behind would keep the
// rows of a server killed a while ago; on the database's clock they agree.
TEST(RoomDirectory, LeasesRunOnTheDatabasesClockWhateverTheServersClocksSay) {
    test::PgCluster cluster;
    HV_REQUIRE_PG_CLUSTER(cluster);
    const std::string uri = cluster.freshDatabase();
    constexpr int64_t kHour = 3600;
    RoomDirectory behind(server::PgDatabase::connect(uri), "behind", "10.0.0.1:27015",
                         [] { return wallSeconds() - kHour; });
    RoomDirectory ahead(server::PgDatabase::connect(uri), "ahead", "10.0.0.2:27015",
                        [] { return wallSeconds() + kHour; });
    behind.publish({{"app\n1", "slow", 1, 2}});
    ahead.publish({{"app\n1", "fast", 1, 2}});
    behind.publish({{"app\n1", "slow", 1, 2}});
    EXPECT_EQ(ahead.find("app\n1"), (DirectoryPlace{"10.0.0.1:27015", "slow"}));
    EXPECT_EQ(behind.find("app\n1"), (DirectoryPlace{"10.0.0.2:27015", "fast"}));

    // A server that stopped renewing a second ago, by the database's clock.
    auto db = server::PgDatabase::connect(uri);
    db->run(
        "INSERT INTO room_directory(server, address, realm, room, players, capacity, expires)"
        " VALUES(?, ?, ?, ?, ?, ?, CAST(FLOOR(EXTRACT(EPOCH FROM now())) AS BIGINT) - 1)",
        {"gone", "10.0.0.3:27015", "app\n1", "lapsed", int64_t{3}, int64_t{4}});
    behind.publish({{"app\n1", "slow", 1, 2}});
    EXPECT_FALSE(behind.lists("10.0.0.3:27015"));
    EXPECT_EQ(behind.find("app\n1"), (DirectoryPlace{"10.0.0.2:27015", "fast"}));
}

// Delivers what waits until `want` is heard, for at most `seconds`; the lines heard.
std::vector<std::string> pumpUntil(NetworkMultiplayerClient& client, mptest::Recorder& heard,
                                   const std::vector<std::string>& want, double seconds = 5) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::vector<std::string> all;
    while (std::chrono::steady_clock::now() < end) {
        client.pump(heard);
        for (auto& l : heard.take())
            all.push_back(std::move(l));
        for (const auto& w : want)
            if (std::find(all.begin(), all.end(), w) != all.end()) return all;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return all;
}

bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(SharedRooms, RandomJoinsThroughTwoServersMeetInOneRoom) {
    test::PgCluster cluster;
    HV_REQUIRE_PG_CLUSTER(cluster);
    test::TempFolder folder;
    const std::string uri = cluster.freshDatabase();
    test::ServerProcess first(folder.path() / "a", folder.path() / "a.log", uri);
    test::ServerProcess second(folder.path() / "b", folder.path() / "b.log", uri);
    ASSERT_NE(first.relayPort(), 0u) << first.logText();
    ASSERT_NE(second.relayPort(), 0u) << second.logText();

    const ConnectionSettings settings{"halvicor", "eu"};
    NetworkMultiplayerClient alice({"127.0.0.1", first.relayPort()});
    NetworkMultiplayerClient bob({"127.0.0.1", second.relayPort()});
    alice.setUserId("alice");
    bob.setUserId("bob");
    mptest::Recorder aliceHeard, bobHeard;
    ASSERT_TRUE(alice.connect(settings, "1"));
    ASSERT_TRUE(bob.connect(settings, "1"));
    ASSERT_TRUE(has(pumpUntil(alice, aliceHeard, {"connected"}), "connected"));
    ASSERT_TRUE(has(pumpUntil(bob, bobHeard, {"connected"}), "connected"));

    // As the lobby does: a random join, and a room of two when there is none anywhere.
    alice.joinRandomRoom();
    ASSERT_TRUE(
        has(pumpUntil(alice, aliceHeard, {"random-failed NoMatchingRoom"}), "random-failed NoMatchingRoom"));
    RoomOptions two;
    two.maxPlayers = 2;
    alice.createRoom("", two);
    ASSERT_TRUE(has(pumpUntil(alice, aliceHeard, {"joined"}), "joined"));

    // Bob's server has no room; once the directory lists Alice's (it is renewed every 2 s), his
    // random join moves him to her server. Bounded: 20 tries.
    bool joined = false;
    for (int attempt = 0; attempt < 20 && !joined; ++attempt) {
        bob.joinRandomRoom();
        auto lines = pumpUntil(bob, bobHeard, {"joined", "random-failed NoMatchingRoom"});
        joined = has(lines, "joined");
        for (const auto& l : lines)
            ASSERT_NE(l.rfind("disconnected", 0), 0u) << "the game heard the move as a disconnection: " << l;
        if (!joined) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    ASSERT_TRUE(joined) << second.logText();
    EXPECT_EQ(bob.roomName(), alice.roomName());
    EXPECT_EQ(bob.playerCount(), 2);
    EXPECT_FALSE(bob.isMasterClient());
    EXPECT_TRUE(bob.isConnected());
    EXPECT_TRUE(has(pumpUntil(alice, aliceHeard, {"entered 2"}), "entered 2"));
    EXPECT_EQ(alice.playerCount(), 2);
    alice.close();
    bob.close();
}

}  // namespace
}  // namespace hv
