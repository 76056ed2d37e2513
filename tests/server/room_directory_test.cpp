// The rooms shared between server processes: the directory's rows and their lease, and two servers on
// one PostgreSQL where random joins from a client of each meet in one room, a player sent on to the
// other server comes back there after a drop, and two game processes play a battle.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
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

// Two server processes on one fresh PostgreSQL database, started by the tests that need them.
class SharedRooms : public testing::Test {
protected:
    void SetUp() override {
        HV_REQUIRE_PG_CLUSTER(cluster_);
        uri_ = cluster_.freshDatabase();
    }

    void startTwoServers() {
        first_.emplace(folder_.path() / "a", folder_.path() / "a.log", uri_);
        second_.emplace(folder_.path() / "b", folder_.path() / "b.log", uri_);
        ASSERT_NE(first_->relayPort(), 0u) << first_->logText();
        ASSERT_NE(second_->relayPort(), 0u) << second_->logText();
    }

    // Connects as the lobby does and waits for the answer.
    static bool connected(NetworkMultiplayerClient& client, mptest::Recorder& heard) {
        return client.connect({"halvicor", "eu"}, "1") &&
               has(pumpUntil(client, heard, {"connected"}), "connected");
    }

    // Creates a room of two and waits until the client is in it.
    static bool createdRoomOfTwo(NetworkMultiplayerClient& client, mptest::Recorder& heard,
                                 const std::string& name) {
        RoomOptions two;
        two.maxPlayers = 2;
        client.createRoom(name, two);
        return has(pumpUntil(client, heard, {"joined"}), "joined");
    }

    test::PgCluster cluster_;
    test::TempFolder folder_;
    std::string uri_;
    std::optional<test::ServerProcess> first_;
    std::optional<test::ServerProcess> second_;
};

TEST_F(SharedRooms, RandomJoinsThroughTwoServersMeetInOneRoom) {
    ASSERT_NO_FATAL_FAILURE(startTwoServers());
    auto& first = *first_;
    auto& second = *second_;

    NetworkMultiplayerClient alice({"127.0.0.1", first.relayPort()});
    NetworkMultiplayerClient bob({"127.0.0.1", second.relayPort()});
    alice.setUserId("alice");
    bob.setUserId("bob");
    mptest::Recorder aliceHeard, bobHeard;
    ASSERT_TRUE(connected(alice, aliceHeard));
    ASSERT_TRUE(connected(bob, bobHeard));

    // As the lobby does: a random join, and a room of two when there is none anywhere.
    alice.joinRandomRoom();
    ASSERT_TRUE(
        has(pumpUntil(alice, aliceHeard, {"random-failed NoMatchingRoom"}), "random-failed NoMatchingRoom"));
    ASSERT_TRUE(createdRoomOfTwo(alice, aliceHeard, ""));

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

// Random joins until one is placed, bounded: the directory lists a new room within a renewal (2 s).
bool randomJoin(NetworkMultiplayerClient& client, mptest::Recorder& heard, std::vector<std::string>* lines) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        client.joinRandomRoom();
        auto got = pumpUntil(client, heard, {"joined", "random-failed NoMatchingRoom"});
        if (lines) lines->insert(lines->end(), got.begin(), got.end());
        if (has(got, "joined")) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return false;
}

// Pumps until the client is back from a dropped connection (or gave up), for at most 10 s.
std::vector<std::string> pumpWhileResuming(NetworkMultiplayerClient& client, mptest::Recorder& heard) {
    std::vector<std::string> all;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (client.resuming() && std::chrono::steady_clock::now() < end) {
        auto got = pumpUntil(client, heard, {}, 0.05);
        all.insert(all.end(), got.begin(), got.end());
    }
    auto rest = pumpUntil(client, heard, {}, 0.2);
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

TEST_F(SharedRooms, APlayerMovedToAnotherServerComesBackThereAfterADropAndIsStillSentOn) {
    ASSERT_NO_FATAL_FAILURE(startTwoServers());
    auto& first = *first_;
    auto& second = *second_;

    NetworkMultiplayerClient alice({"127.0.0.1", first.relayPort()});
    NetworkMultiplayerClient bob({"127.0.0.1", second.relayPort()});
    NetworkMultiplayerClient carol({"127.0.0.1", second.relayPort()});
    mptest::Recorder aliceHeard, bobHeard, carolHeard;
    ASSERT_TRUE(connected(alice, aliceHeard));
    ASSERT_TRUE(connected(bob, bobHeard));
    ASSERT_TRUE(connected(carol, carolHeard));
    ASSERT_TRUE(createdRoomOfTwo(alice, aliceHeard, "alices"));
    ASSERT_TRUE(randomJoin(bob, bobHeard, nullptr)) << second.logText();
    ASSERT_EQ(bob.roomName(), "alices");
    const ActorNumber actor = bob.actorNumber();
    ASSERT_TRUE(has(pumpUntil(alice, aliceHeard, {"entered " + std::to_string(actor)}),
                    "entered " + std::to_string(actor)));

    // His connection to the first server drops: he resumes there, in his room, as the same actor,
    // and the room never sees him leave.
    bob.interruptConnection();
    ASSERT_TRUE(bob.resuming());
    const auto back = pumpWhileResuming(bob, bobHeard);
    EXPECT_FALSE(bob.resuming());
    EXPECT_TRUE(bob.inRoom()) << testing::PrintToString(back) << first.logText();
    EXPECT_EQ(bob.roomName(), "alices");
    EXPECT_EQ(bob.actorNumber(), actor);
    EXPECT_EQ(bob.playerCount(), 2);
    for (const auto& l : back)
        EXPECT_TRUE(l != "left" && l.rfind("disconnected", 0) != 0) << l;
    EXPECT_NE(first.logText().find("came back to \"alices\" as actor " + std::to_string(actor)),
              std::string::npos)
        << first.logText();
    for (const auto& l : pumpUntil(alice, aliceHeard, {}, 0.5))
        EXPECT_NE(l, "player-left " + std::to_string(actor));

    // The seat he took back is still sent to other servers' rooms: with the first server's room
    // gone, his next random join goes to Carol's on the second.
    alice.leaveRoom();
    ASSERT_TRUE(has(pumpUntil(alice, aliceHeard, {"left"}), "left"));
    bob.leaveRoom();
    ASSERT_TRUE(has(pumpUntil(bob, bobHeard, {"left"}), "left"));
    ASSERT_TRUE(createdRoomOfTwo(carol, carolHeard, "carols"));
    std::vector<std::string> lines;
    EXPECT_TRUE(randomJoin(bob, bobHeard, &lines)) << testing::PrintToString(lines) << first.logText();
    EXPECT_EQ(bob.roomName(), "carols");
    alice.close();
    bob.close();
    carol.close();
}

TEST_F(SharedRooms, ANewConnectionAfterARedirectGoesToTheServerTheGameWasGiven) {
    ASSERT_NO_FATAL_FAILURE(startTwoServers());
    auto& first = *first_;
    auto& second = *second_;
    NetworkMultiplayerClient alice({"127.0.0.1", first.relayPort()});
    NetworkMultiplayerClient bob({"127.0.0.1", second.relayPort()});
    mptest::Recorder aliceHeard, bobHeard;
    ASSERT_TRUE(connected(alice, aliceHeard));
    ASSERT_TRUE(connected(bob, bobHeard));
    ASSERT_TRUE(createdRoomOfTwo(alice, aliceHeard, "alices"));
    ASSERT_TRUE(randomJoin(bob, bobHeard, nullptr)) << second.logText();

    // The server he was sent to stops; the lobby connects again, to the server it was given.
    std::thread stopping([&first] { first.stop(); });
    const auto stopped = pumpUntil(bob, bobHeard, {"disconnected ServerShutdown"}, 10);
    stopping.join();
    ASSERT_TRUE(has(stopped, "disconnected ServerShutdown")) << testing::PrintToString(stopped);
    ASSERT_TRUE(bob.connect({"halvicor", "eu"}, "1"));
    const auto again = pumpUntil(bob, bobHeard, {"connected", "disconnected ConnectionLost"}, 15);
    EXPECT_TRUE(has(again, "connected")) << testing::PrintToString(again);
    EXPECT_TRUE(createdRoomOfTwo(bob, bobHeard, "bobs"));
    bob.close();
    alice.close();
}

// The driver of two game processes (tests/server/two_processes_test.sh) with two servers on one
// store: each process is given its own server, the guest's random join is sent on to the master's
// room, and the battle starts there. The driver bounds every wait and stops what it started.
TEST_F(SharedRooms, TwoGameProcessesGivenDifferentServersMeetAndBattle) {
    const std::string output = (folder_.path() / "driver.out").string();
    const std::string source = HALVICOR_SOURCE_DIR;
    auto quoted = [](const std::string& s) { return "'" + s + "'"; };
    const std::string command = quoted(source + "/tests/server/two_processes_test.sh") + " " +
                                quoted(HALVICOR_SERVER_BINARY) + " " + quoted(HALVICOR_GAME_BINARY) + " " +
                                quoted(source + "/assets") + " " + quoted(source + "/tests/server/scripts") +
                                " two_servers '\"two servers\"' " + quoted(uri_) + " >" + quoted(output) +
                                " 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(output);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(status, 0) << said;
}

}  // namespace
}  // namespace hv
