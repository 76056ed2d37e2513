// The server's connection handling on loopback: the handshake, malformed messages and floods each
// disconnect only the peer at fault, with a Refused message saying why. Every wait is bounded.
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/multiplayer_recorder.h"
#include "platform/services/NetworkMultiplayerClient.h"
#include "server/RelayServer.h"

namespace hv::server {
namespace {

// A bare ENet peer of the test that sends raw bytes and keeps what the server sends back.
class RawPeer {
public:
    // Starts the connection and returns at once. ENet's handshake advances only while both ends
    // are serviced, so a test must wait for `connected` through until() or play() before it sends.
    // The null address makes a client host with room for one peer.
    explicit RawPeer(uint16_t port) {
        host_ = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = port;
        if (host_) peer_ = enet_host_connect(host_, &address, kChannelCount, 0);
    }
    // Destroying the host frees its peer too, without a goodbye to the server: ENet resets the
    // peers of a destroyed host silently.
    ~RawPeer() {
        if (host_) enet_host_destroy(host_);
    }
    // The host pointer is owned, and a copy would destroy it twice.
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    // Queues the bytes as one reliable packet, which leaves at the next service(). Messages on the
    // same channel arrive in the order they were sent, and several tests lean on that.
    void send(const std::string& bytes, uint8_t channel = kReliableChannel) {
        ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
        // ENet takes ownership of the packet when the send succeeds. When it fails, for example
        // because the peer is not connected yet, the packet is still ours to free, and the message
        // is silently lost.
        if (enet_peer_send(peer_, channel, p) != 0) enet_packet_destroy(p);
    }
    void service() {
        ENetEvent e;
        // The zero timeout makes this a drain: it takes every event that is ready and returns
        // without waiting. An error, which is negative, ends the loop as well.
        while (host_ && enet_host_service(host_, &e, 0) > 0) {
            if (e.type == ENET_EVENT_TYPE_CONNECT) connected = true;
            if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
                disconnected = true;
                // The 32-bit number the server attached to its disconnect, which the tests compare
                // with DisconnectReason.
                reason = e.data;
            }
            if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                // Copied with an explicit length, since the packet is freed next and encoded
                // messages may hold zero bytes.
                received.emplace_back(reinterpret_cast<const char*>(e.packet->data), e.packet->dataLength);
                enet_packet_destroy(e.packet);
            }
        }
    }
    // The Refused reason the server sent, if it sent one.
    std::optional<std::string> refusal() const {
        // Decodes everything received so far and returns the first Refused found; bytes that do
        // not decode are passed over.
        for (const std::string& bytes : received) {
            const net::DecodeResult r = net::decode(bytes);
            if (r && std::holds_alternative<net::Refused>(r.message))
                return std::get<net::Refused>(r.message).reason;
        }
        return std::nullopt;
    }
    bool welcomed() const {
        for (const std::string& bytes : received) {
            const net::DecodeResult r = net::decode(bytes);
            if (r && std::holds_alternative<net::Welcome>(r.message)) return true;
        }
        return false;
    }

    bool connected = false;
    bool disconnected = false;
    // Means something only once `disconnected` is true.
    uint32_t reason = 0;
    std::vector<std::string> received;

private:
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
};

// A hello that the settings in start() accept: the same application id, and a game version from
// the allowed list. The case tables spoil one part of it at a time.
const std::string kHello = net::encode(net::Hello{"halvicor", "eu", "1.0", "u-1", "A"});

// The server has no thread here: it runs on the test's own thread and moves only inside until()
// and play(). Between those calls nothing is received or answered, so a test can queue a whole
// burst before the server sees any of it.
class RelayServerTest : public ::testing::Test {
protected:
    // Tests that need another grace or a gathering server call start() again, which replaces this
    // server. Peers and players read the port when they are made, so they must be made after the
    // last start().
    void SetUp() override { start(20); }
    // A server with the given reconnect grace in seconds, waking at once or at most once per
    // `gatherMicroseconds`.
    void start(double grace, uint32_t gatherMicroseconds = 0) {
        ServerSettings settings;
        settings.handshake = {.appId = "halvicor", .gameVersions = {"1.0"}};
        // Low on purpose: a burst of 200 messages goes well over, while the ordinary traffic of a
        // test stays under 50 in a second.
        settings.rates = {.messagesPerSecond = 50, .bytesPerSecond = 16 * 1024};
        settings.reconnectGraceSeconds = grace;
        settings.gatherMicroseconds = gatherMicroseconds;
        server.reset();
        server.emplace(settings);
        ASSERT_TRUE(server->listening()) << server->error();
        ASSERT_NE(server->port(), 0);
    }
    // Runs after the peers and players of the test body are destroyed. A test may have stopped the
    // server already, so shutdown() is called twice there.
    void TearDown() override {
        if (server) server->shutdown(200);
    }

    // Services the server and the peers until done() holds, for at most two seconds.
    bool until(std::vector<RawPeer*> peers, const std::function<bool()>& done) {
        // The condition is looked at after each round, so at least one round runs even if it
        // already holds. A timeout gives false, which the callers usually turn into a failed
        // assertion.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end) {
            server->service(1);
            for (RawPeer* p : peers)
                p->service();
            if (done()) return true;
        }
        return false;
    }

    // A game's client with a recorder of what it hears.
    struct Player {
        // Keeps the address only; connecting waits for connect(), which meet() calls.
        explicit Player(uint16_t port) : client({"127.0.0.1", port}) {}
        NetworkMultiplayerClient client;
        mptest::Recorder heard;
    };
    // Held by pointer so that its address stays put while the helpers pass Player pointers around.
    // The user id is set before anything connects.
    std::unique_ptr<Player> player(const std::string& userId) {
        auto p = std::make_unique<Player>(server->port());
        p->client.setUserId(userId);
        return p;
    }
    // Services the server, the raw peers and the players (delivering what they hear) until done()
    // holds, for at most two seconds.
    bool play(std::vector<RawPeer*> peers, std::vector<Player*> players, const std::function<bool()>& done) {
        // The players are pumped inside the condition: in each round the server and the raw peers
        // go first, then the players hear what came, then done() looks at it. A player left out of
        // the list is not pumped, which is how a test keeps a device from coming back.
        return until(peers, [&] {
            for (Player* p : players)
                p->client.pump(p->heard);
            return done();
        });
    }
    // Matches a whole recorded line, such as "spawn <view> Hero by 1", not a part of one.
    bool hears(const Player& p, const std::string& line) const {
        return std::find(p.heard.lines.begin(), p.heard.lines.end(), line) != p.heard.lines.end();
    }
    // Connects the players into `room` in order: the first creates it and is actor 1.
    void meet(const std::string& room, std::vector<Player*> players) {
        // One at a time, each waiting until it is in the room before the next asks, so actor
        // numbers follow the list: with {a, b}, a is actor 1 and b is actor 2. The tests build
        // view ids and expected lines on these numbers.
        for (Player* p : players) {
            ASSERT_TRUE(p->client.connect({"halvicor", "eu"}, "1.0"));
            p->client.joinOrCreateRoom(room, {});
            ASSERT_TRUE(play({}, players, [&] { return p->client.inRoom(); }));
        }
        // The last one being in the room does not mean that the others have heard of it, so wait
        // until everyone counts everyone.
        ASSERT_TRUE(play({}, players, [&] {
            return std::all_of(players.begin(), players.end(), [&](Player* q) {
                return q->client.playerCount() == static_cast<int32_t>(players.size());
            });
        }));
        // Drops the lines about joining, so a test can compare exactly what is heard from here on.
        for (Player* p : players)
            p->heard.lines.clear();
    }
    // A raw peer welcomed and in `room`, which it joins last.
    void rawJoin(RawPeer& peer, const std::string& room, std::vector<Player*> players) {
        // `players` must hold at least one player already in the room, since the first one is
        // asked for the count.
        ASSERT_TRUE(until({&peer}, [&] { return peer.connected; }));
        peer.send(kHello);
        // Sent without waiting for the welcome: both go over the reliable channel, so the server
        // reads the hello first.
        peer.send(net::encode(net::JoinRoom{room}));
        // The join is seen through the eyes of the first player. With two players the count must
        // reach 3, and the raw peer is then actor 3, provided nobody left the room before.
        const auto count = static_cast<int32_t>(players.size()) + 1;
        ASSERT_TRUE(play({&peer}, players, [&] { return players[0]->client.playerCount() == count; }));
    }

    // Optional so that start() can build a new server in the middle of a test.
    std::optional<RelayServer> server;
};

TEST_F(RelayServerTest, FirstMessagesAreWelcomedOrRefusedWithTheirReason) {
    struct Case {
        const char* name;
        std::string first;
        const char* refusal;  // nullptr: welcomed
        // Compared with the data of the disconnect event; not read for the welcomed case.
        DisconnectReason reason;
    };
    // The reasons fall in two groups. A message that decodes but is not admitted (another version,
    // another application, a request too early) ends as Refused. Bytes that do not decode, and a
    // kind that only the server may send, end as Malformed.
    const std::vector<Case> cases = {
        {"a good hello", kHello, nullptr, {}},
        {"another version", net::encode(net::Hello{"halvicor", "eu", "2.0", "u", "n"}),
         "game version \"2.0\"", DisconnectReason::Refused},
        {"another application", net::encode(net::Hello{"x", "eu", "1.0", "u", "n"}), "application id",
         DisconnectReason::Refused},
        {"a request before the hello", net::encode(net::JoinRandom{}), "must be Hello",
         DisconnectReason::Refused},
        {"garbage", std::string("\x07\x07\x07", 3), "malformed message at byte 0",
         DisconnectReason::Malformed},
        {"a truncated hello", kHello.substr(0, kHello.size() - 1), "ends too soon",
         DisconnectReason::Malformed},
        {"a server message", net::encode(net::Welcome{}), "is the server's", DisconnectReason::Malformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new connection for each case, since a refusal ends the one it was sent on.
        RawPeer peer(server->port());
        ASSERT_TRUE(until({&peer}, [&] { return peer.connected; }));
        peer.send(c.first);
        if (!c.refusal) {
            ASSERT_TRUE(until({&peer}, [&] { return peer.welcomed(); }));
            // The good hello is the first case, so its peer is the only one the server can have
            // welcomed.
            EXPECT_EQ(server->welcomedCount(), 1u);
            continue;
        }
        // The refusal text comes as an ordinary message before the disconnect, so once the
        // disconnect is seen it must already be among the received bytes.
        ASSERT_TRUE(until({&peer}, [&] { return peer.disconnected; }));
        ASSERT_TRUE(peer.refusal());
        // The table holds only a telling part of the text, so this is a substring search.
        EXPECT_NE(peer.refusal()->find(c.refusal), std::string::npos) << *peer.refusal();
        EXPECT_EQ(peer.reason, static_cast<uint32_t>(c.reason));
    }
}

TEST_F(RelayServerTest, AFloodDisconnectsOnlyItsSender) {
    RawPeer calm(server->port());
    RawPeer flood(server->port());
    std::vector<RawPeer*> all = {&calm, &flood};
    ASSERT_TRUE(until(all, [&] { return calm.connected && flood.connected; }));
    for (RawPeer* p : all)
        p->send(kHello);
    // Both are welcomed before the flood starts, so the count of 2 can be compared with the count
    // of 1 at the end.
    ASSERT_TRUE(until(all, [&] { return server->welcomedCount() == 2; }));

    // Neither peer has joined a room, so what matters here is how many calls come, not where they
    // go.
    const std::string call = net::encode(net::Rpc{1, RpcTarget::All, "Hit", {1}});
    // All 200 are queued before the next service, so they arrive as one burst, four times the 50
    // allowed in a second. The refusal must name the message limit, not the byte limit.
    for (int i = 0; i < 200; ++i)
        flood.send(call);
    ASSERT_TRUE(until(all, [&] { return flood.disconnected; }));
    EXPECT_EQ(flood.reason, static_cast<uint32_t>(DisconnectReason::RateLimited));
    ASSERT_TRUE(flood.refusal());
    EXPECT_NE(flood.refusal()->find("more than 50 messages per second"), std::string::npos);

    // The calm peer stays, and can still talk; a packet over the size limit is dropped by the transport
    // before the server reads it, and costs its sender nothing else.
    calm.send(call);
    calm.send(std::string(kMaxPacketBytes + 1, '\x01'));
    calm.send(call);
    // The condition cannot hold, so this runs its full time and its false result is expected.
    until(all, [&] { return false; });  // two seconds for anything to go wrong
    EXPECT_FALSE(calm.disconnected);
    // Down from 2: the flooder is gone and the calm peer still counts as welcomed.
    EXPECT_EQ(server->welcomedCount(), 1u);
}

TEST_F(RelayServerTest, StoppingTellsEveryPeer) {
    RawPeer a(server->port());
    ASSERT_TRUE(until({&a}, [&] { return a.connected; }));
    a.send(kHello);
    ASSERT_TRUE(until({&a}, [&] { return a.welcomed(); }));
    // The peer shares this thread and cannot read anything during the call, so the farewell is
    // completed by the rounds after it, in which the stopping server is still serviced.
    server->shutdown(0);
    ASSERT_TRUE(until({&a}, [&] { return a.disconnected && server->peerCount() == 0; }));
    EXPECT_EQ(a.reason, static_cast<uint32_t>(DisconnectReason::Shutdown));
    ASSERT_TRUE(a.refusal());
    EXPECT_EQ(*a.refusal(), "the server stops");
    EXPECT_EQ(server->peerCount(), 0u);
}

TEST_F(RelayServerTest, ForgedRequestsAreNotRelayedAndEverySenderIsStamped) {
    auto owner = player("owner");
    auto guest = player("guest");
    // The owner becomes actor 1 and the guest actor 2; the forger, joining last, becomes actor 3.
    meet("r", {owner.get(), guest.get()});
    const ViewId hero = owner->client.instantiate("Hero", {}, {});
    ASSERT_TRUE(play({}, {guest.get()},
                     [&] { return hears(*guest, "spawn " + std::to_string(hero) + " Hero by 1"); }));

    RawPeer forger(server->port());
    rawJoin(forger, "r", {owner.get(), guest.get()});
    // Clears the lines about the forger's join, so the exact comparison below holds just what its
    // messages caused.
    owner->heard.lines.clear();
    guest->heard.lines.clear();
    // An id that belongs to the owner's range but is not in use, as opposed to `hero`, which is
    // taken. Both must be turned down when actor 3 spawns with them.
    const ViewId inOwnersRange = firstViewIdOf(1) + 50;
    const ViewId inOwnRange = firstViewIdOf(3);
    // The first six must reach nobody; the last two are within any actor's rights. Their place at
    // the end matters, as the wait below relies on it.
    const std::string forgeries[] = {
        net::encode(net::Stream{hero, {Value(1.0f)}}),
        net::encode(net::Destroy{hero}),
        net::encode(net::Instantiate{inOwnersRange, "Hero", {}, {}, {}}),
        net::encode(net::Instantiate{hero, "Hero", {}, {}, {}}),
        net::encode(net::SetRoomFlag{net::RoomFlag::Open, false}),
        net::encode(net::LoadLevel{"battlefield_original_2"}),
        // Relayed, with the forger's own actor number as the sender.
        net::encode(net::Rpc{hero, RpcTarget::Others, "OnDamage", {Value(5.0f)}}),
        net::encode(net::Instantiate{inOwnRange, "Bomb_Enemy", {}, {}, {}}),
    };
    for (const std::string& bytes : forgeries)
        forger.send(bytes);
    const std::string call = "call " + std::to_string(hero) + " OnDamage from 3 5.0";
    const std::string bomb = "spawn " + std::to_string(inOwnRange) + " Bomb_Enemy by 3";
    // The bomb was sent last on an ordered channel, so once both have heard it the server has
    // dealt with all the forgeries before it, and no extra delay is needed to show that they were
    // not relayed.
    ASSERT_TRUE(play({&forger}, {owner.get(), guest.get()},
                     [&] { return hears(*guest, bomb) && hears(*owner, bomb); }));
    // An exact comparison: a relayed forgery would show up as an extra line, and a wrong sender as
    // a different number than 3.
    for (const Player* p : {owner.get(), guest.get()})
        EXPECT_EQ(p->heard.lines, (std::vector<std::string>{call, bomb}));
    // A well-formed request without the right to it is dropped and costs no connection, unlike a
    // malformed one.
    EXPECT_FALSE(forger.disconnected);
    ASSERT_EQ(server->rooms().rooms().size(), 1u);
    EXPECT_TRUE(server->rooms().rooms()[0].isOpen);
    EXPECT_EQ(server->rooms().rooms()[0].scene, "");
}

TEST_F(RelayServerTest, AServerThatGathersItsWakeUpsRelaysEveryCallInOrder) {
    // Replaces the server from SetUp with one that wakes at most once per 1000 microseconds, so
    // several calls can wait for one wake-up.
    start(20, 1000);
    auto a = player("a");
    auto b = player("b");
    meet("r", {a.get(), b.get()});
    const ViewId hero = a->client.instantiate("Hero", {}, {});
    std::vector<std::string> expected;
    // Thirty calls, together with the joining and the spawn, stay under the 50 messages a second
    // of start().
    for (int i = 0; i < 30; ++i) {
        a->client.rpc(hero, "OnDamage", RpcTarget::Others, {Value(i)});
        expected.push_back("call " + std::to_string(hero) + " OnDamage from 1 " + std::to_string(i));
    }
    expected.insert(expected.begin(), "spawn " + std::to_string(hero) + " Hero by 1");
    // Waits for at least the expected number, so a duplicate or stray line fails in the comparison
    // that follows, where both lists are printed.
    ASSERT_TRUE(play({}, {a.get(), b.get()}, [&] { return b->heard.lines.size() >= expected.size(); }));
    EXPECT_EQ(b->heard.lines, expected);
}

TEST_F(RelayServerTest, ABrokenMessageRemovesOnlyItsSenderFromItsRoom) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* refusal;
    };
    // The first seven bytes are kept for the over-long case. The length written after them, 0x2c
    // 0x01, is 0x012c with the low byte first, which is 300 and matches the 300 letters that
    // follow.
    const std::string rpc = net::encode(net::Rpc{1, RpcTarget::All, "Hit", {Value(1)}});
    // A call whose method is 300 bytes long, over the 256 a string may hold: version, kind, view id
    // and target, then the method's length and bytes, then no values.
    const std::string overLong =
        rpc.substr(0, 7) + std::string("\x2c\x01", 2) + std::string(300, 'm') + std::string("\x00\x00", 2);
    // The second hello is well-formed by itself; it counts as malformed because rawJoin() has
    // already sent one on the same connection.
    const std::vector<Case> cases = {
        {"truncated", rpc.substr(0, rpc.size() - 2), "ends too soon"},
        {"trailing bytes", rpc + "x", "bytes left"},
        {"a string over its limit", overLong, "longer than"},
        {"an unknown kind", std::string("\x01\x3f", 2), "unknown message kind"},
        {"a second hello", kHello, "a second Hello"},
    };
    auto a = player("a");
    auto b = player("b");
    // Two rooms on one server: "r" takes the broken messages, with the host as its master, while
    // "calm" is there to show that nothing spills over.
    meet("calm", {a.get(), b.get()});
    auto host = player("host");
    meet("r", {host.get()});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawPeer bad(server->port());
        rawJoin(bad, "r", {host.get()});
        host->heard.lines.clear();
        bad.send(c.bytes);
        // The calm players are pumped here too, so anything that reached them by mistake would be
        // recorded and fail the comparisons at the end.
        ASSERT_TRUE(play({&bad}, {host.get(), a.get(), b.get()}, [&] { return bad.disconnected; }));
        EXPECT_EQ(bad.reason, static_cast<uint32_t>(DisconnectReason::Malformed));
        ASSERT_TRUE(bad.refusal());
        EXPECT_NE(bad.refusal()->find(c.refusal), std::string::npos) << *bad.refusal();
        // Also prepares the next case: rawJoin() waits for a count of 2, which would hold too
        // early if the last peer were still in the room.
        ASSERT_TRUE(play({}, {host.get()}, [&] { return host->client.playerCount() == 1; }));
        EXPECT_TRUE(host->client.isMasterClient());
    }
    // The other room never noticed.
    const ViewId v = a->client.instantiate("Soldier", {}, {});
    ASSERT_TRUE(play({}, {a.get(), b.get()},
                     [&] { return hears(*b, "spawn " + std::to_string(v) + " Soldier by 1"); }));
    EXPECT_EQ(b->heard.lines, std::vector<std::string>{"spawn " + std::to_string(v) + " Soldier by 1"});
    // A player does not hear its own spawn, so a has nothing to show.
    EXPECT_TRUE(a->heard.lines.empty());
}

TEST_F(RelayServerTest, AFloodEndsOnlyTheFloodersRoomPlace) {
    auto a = player("a");
    auto b = player("b");
    meet("calm", {a.get(), b.get()});
    const ViewId view = a->client.instantiate("Soldier", {}, {});
    RawPeer flood(server->port());
    ASSERT_TRUE(until({&flood}, [&] { return flood.connected; }));
    flood.send(kHello);
    // Queued right behind the hello; the reliable channel keeps them in order, so the flooder has
    // a room of its own before its calls are read.
    flood.send(net::encode(net::CreateRoom{"noisy", {}}));
    const std::string spam = net::encode(net::Rpc{1, RpcTarget::All, "Hit", {Value(1)}});
    // Calls of the calm room keep coming while the flood runs, well inside the rate (50 per second).
    constexpr int kCalls = 20;
    int sent = 0;
    // Counts only the call lines, because b also hears the spawn of the view.
    auto calmIsDone = [&] {
        return std::count_if(b->heard.lines.begin(), b->heard.lines.end(),
                             [](const std::string& l) { return l.starts_with("call "); }) == kCalls;
    };
    // Every tenth turn adds one calm call: i = 0, 10, ... 190 makes exactly 20, carrying the
    // values 0 to 19. The later loop that tops up `sent` has work only if these numbers change.
    for (int i = 0; i < 200; ++i) {
        flood.send(spam);
        if (i % 10 == 0 && sent < kCalls) a->client.rpc(view, "AddScore", RpcTarget::Others, {Value(sent++)});
    }
    ASSERT_TRUE(play({&flood}, {a.get(), b.get()}, [&] { return flood.disconnected; }));
    EXPECT_EQ(flood.reason, static_cast<uint32_t>(DisconnectReason::RateLimited));
    while (sent < kCalls)
        a->client.rpc(view, "AddScore", RpcTarget::Others, {Value(sent++)});
    // The flooder's end says nothing about calls still on their way to b, so they are waited for
    // separately.
    ASSERT_TRUE(play({}, {a.get(), b.get()}, calmIsDone));
    std::vector<std::string> calls;
    for (const std::string& l : b->heard.lines)
        if (l.starts_with("call ")) calls.push_back(l);
    // The values run from 0 to 19 in order, so a lost, repeated or swapped call shows at its own
    // place.
    for (int i = 0; i < kCalls; ++i)
        EXPECT_EQ(calls[i], "call " + std::to_string(view) + " AddScore from 1 " + std::to_string(i));
    EXPECT_TRUE(a->client.inRoom());
    EXPECT_TRUE(b->client.inRoom());
}

TEST_F(RelayServerTest, EachActorNumbersItsSpawnsInItsOwnRange) {
    auto a = player("a");
    auto b = player("b");
    meet("r", {a.get(), b.get()});
    std::vector<ViewId> ofA, ofB;
    // The spawns alternate and no round of the server runs between them, so each id comes from the
    // client alone. Separate ranges are what keep the two from choosing the same one.
    for (int i = 0; i < 3; ++i) {
        ofA.push_back(a->client.instantiate("Soldier", {}, {}));
        ofB.push_back(b->client.instantiate("Soldier", {}, {}));
    }
    EXPECT_EQ(ofA, (std::vector<ViewId>{firstViewIdOf(1), firstViewIdOf(1) + 1, firstViewIdOf(1) + 2}));
    EXPECT_EQ(ofB, (std::vector<ViewId>{firstViewIdOf(2), firstViewIdOf(2) + 1, firstViewIdOf(2) + 2}));
    // Each hears just the other's three spawns, so index 2 is the last of them.
    ASSERT_TRUE(play({}, {a.get(), b.get()},
                     [&] { return a->heard.lines.size() == 3 && b->heard.lines.size() == 3; }));
    EXPECT_EQ(a->heard.lines[2], "spawn " + std::to_string(ofB[2]) + " Soldier by 2");

    // A device that leaves and comes back is a new actor with a new range; its old ids stay unused.
    b->client.leaveRoom();
    // Being out of the room is not enough: the client must also be connected again before it asks
    // to join.
    ASSERT_TRUE(play({}, {a.get(), b.get()}, [&] { return !b->client.inRoom() && b->client.isConnected(); }));
    b->client.joinRoom("r");
    ASSERT_TRUE(play({}, {a.get(), b.get()}, [&] { return b->client.inRoom(); }));
    // The number 2 is free by now but is not given out again, so ids from the old range cannot be
    // mistaken for the new actor's.
    EXPECT_EQ(b->client.actorNumber(), 3);
    EXPECT_EQ(b->client.instantiate("Soldier", {}, {}), firstViewIdOf(3));
    // The edges: actor 0 and the first actor past the limit have no range, and the last id of the
    // highest range still fits in 32 signed bits. The sum is made in 64 bits so that the check
    // itself cannot overflow.
    EXPECT_EQ(firstViewIdOf(0), kNoView);
    EXPECT_EQ(firstViewIdOf(kMaxSpawningActor + 1), kNoView);
    EXPECT_LE(static_cast<int64_t>(firstViewIdOf(kMaxSpawningActor)) + kViewIdsPerActor - 1, INT32_MAX);
}

TEST_F(RelayServerTest, ADropInsideTheGraceKeepsThePlaceAndTheDeviceResumesIt) {
    // Longer than the two seconds play() waits, so the grace cannot lapse during the wait for b's
    // return.
    start(5);
    auto a = player("a");
    auto b = player("b");
    meet("r", {a.get(), b.get()});
    const ViewId hero = b->client.instantiate("Hero", {}, {});
    const std::string h = std::to_string(hero);
    ASSERT_TRUE(play({}, {a.get(), b.get()}, [&] { return hears(*a, "spawn " + h + " Hero by 2"); }));
    a->heard.lines.clear();
    b->heard.lines.clear();

    b->client.interruptConnection();
    ASSERT_TRUE(b->client.resuming());
    // The room goes on while b is away; what it says waits for b.
    ASSERT_TRUE(a->client.rpc(hero, "OnDamage", RpcTarget::Others, {Value(3.0f)}).sent());
    // Pumping b is what lets it reconnect; the call sent meanwhile is then delivered to it.
    ASSERT_TRUE(
        play({}, {a.get(), b.get()}, [&] { return hears(*b, "call " + h + " OnDamage from 1 3.0"); }));
    EXPECT_FALSE(b->client.resuming());
    // Just the missed call: no leaving, no joining and no repeated spawn. For a the absence left
    // no line at all.
    EXPECT_EQ(b->heard.lines, std::vector<std::string>{"call " + h + " OnDamage from 1 3.0"});
    EXPECT_EQ(b->client.actorNumber(), 2);
    EXPECT_EQ(a->client.playerCount(), 2);
    EXPECT_TRUE(a->heard.lines.empty());
    EXPECT_EQ(server->heldCount(), 0u);
    // Its objects are still its own.
    EXPECT_EQ(b->client.sendStream(hero, {Value(1.0f)}), SendStatus::Sent);
    ASSERT_TRUE(play({}, {a.get(), b.get()}, [&] { return hears(*a, "stream " + h + " from 2 1.0"); }));
}

TEST_F(RelayServerTest, ADropOutsideTheGraceIsALeaveForTheRoomAndTheDevice) {
    // Shorter than the two seconds play() waits, so the grace runs out inside the wait for "master
    // 2".
    start(0.3);
    auto a = player("a");
    auto b = player("b");
    meet("r", {b.get(), a.get()});  // b is actor 1, the master
    const ViewId hero = b->client.instantiate("Hero", {}, {});
    const std::string h = std::to_string(hero);
    ASSERT_TRUE(play({}, {a.get(), b.get()}, [&] { return hears(*a, "spawn " + h + " Hero by 1"); }));
    a->heard.lines.clear();
    b->heard.lines.clear();

    // b's client is not serviced: it cannot come back in time.
    b->client.interruptConnection();
    // Only a is pumped, so b stays away while the server holds its place.
    ASSERT_TRUE(play({}, {a.get()}, [&] { return server->heldCount() == 1; }));
    EXPECT_EQ(a->client.playerCount(), 2);  // present during the grace
    EXPECT_TRUE(a->heard.lines.empty());
    // The new master is announced last, so waiting for it means the two lines before it are in as
    // well: first the objects of the one who left, then the leaving, then the new master.
    ASSERT_TRUE(play({}, {a.get()}, [&] { return hears(*a, "master 2"); }));
    EXPECT_EQ(a->heard.lines,
              (std::vector<std::string>{"destroy " + h + " by 1", "player-left 1", "master 2"}));
    EXPECT_EQ(server->heldCount(), 0u);

    // Back too late: the place is gone, and the device hears that it left.
    ASSERT_TRUE(play({}, {b.get()}, [&] { return hears(*b, "disconnected ConnectionLost"); }));
    // The client reports leaving the room before the lost connection.
    EXPECT_EQ(b->heard.lines, (std::vector<std::string>{"left", "disconnected ConnectionLost"}));
    EXPECT_FALSE(b->client.inRoom());
    EXPECT_EQ(a->client.playerCount(), 1);
}

// Many connections from one ENet host of the test, in bursts larger than a service reads at once.
class Crowd {
public:
    // The host gets exactly `count` peer slots, one for each connection opened here. If it cannot
    // be created, the crowd stays empty and connected() gives 0.
    Crowd(uint16_t port, std::size_t count) : host_(enet_host_create(nullptr, count, kChannelCount, 0, 0)) {
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = port;
        for (std::size_t i = 0; host_ && i < count; ++i)
            peers_.push_back(enet_host_connect(host_, &address, kChannelCount, 0));
    }
    ~Crowd() {
        if (host_) enet_host_destroy(host_);
    }
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;

    void service() {
        ENetEvent e;
        // Connects and disconnects need no handling, because connected() reads the state that ENet
        // keeps in each peer. Packets must still be freed.
        while (host_ && enet_host_service(host_, &e, 0) > 0)
            if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
    }
    std::size_t connected() const {
        return static_cast<std::size_t>(std::count_if(peers_.begin(), peers_.end(), [](const ENetPeer* p) {
            return p->state == ENET_PEER_STATE_CONNECTED;
        }));
    }
    // Says goodbye on all but the first `keep` connections.
    void leave(std::size_t keep) {
        // Only asks for the disconnects; they finish while both ends are serviced. The pointers
        // stay in the list, since they are slots of the host and valid as long as it lives.
        for (std::size_t i = keep; i < peers_.size(); ++i)
            enet_peer_disconnect(peers_[i], 0);
    }
    // The connection opened last; the crowd must not be empty.
    ENetPeer* last() { return peers_.back(); }

private:
    ENetHost* host_;
    std::vector<ENetPeer*> peers_;
};

// The server keeps ENet's passes to the peer slots in use; every slot it was given stays usable.
TEST(RelayServerSlotsTest, BurstsOfConnectionsAllGetInUpToTheLimitAndTheLastSlotsWork) {
    ServerSettings settings;
    settings.maxPeers = 1300;
    settings.handshake = {.appId = "halvicor", .gameVersions = {"1.0"}};
    RelayServer server(settings);
    ASSERT_TRUE(server.listening()) << server.error();
    // Like the fixture's until(), for crowds and with a longer limit, as more than a thousand
    // handshakes have to finish on one thread.
    auto serve = [&](std::vector<Crowd*> crowds, const std::function<bool()>& done, int seconds = 15) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            server.service(1);
            for (Crowd* c : crowds)
                c->service();
            if (done()) return true;
        }
        return false;
    };

    Crowd first(server.port(), 1000);
    // Both ends are checked, since a handshake does not complete on the two sides at the same
    // moment.
    ASSERT_TRUE(serve({&first}, [&] { return server.peerCount() == 1000 && first.connected() == 1000; }));
    // All but the lowest 50 leave; a second burst fills the freed slots and goes beyond them.
    first.leave(50);
    ASSERT_TRUE(serve({&first}, [&] { return server.peerCount() == 50 && first.connected() == 50; }));
    Crowd second(server.port(), 1200);
    // 50 stayed and 1200 come. The first burst freed 950 slots, so 250 of the newcomers need slots
    // above the first 1000.
    ASSERT_TRUE(serve({&first, &second}, [&] { return server.peerCount() == 1250; }));
    // The one in the highest slot is served like any other.
    ENetPacket* hello = enet_packet_create(kHello.data(), kHello.size(), ENET_PACKET_FLAG_RELIABLE);
    ASSERT_EQ(enet_peer_send(second.last(), kReliableChannel, hello), 0);
    // No other connection has sent a hello, so a count of 1 can only be this one.
    ASSERT_TRUE(serve({&first, &second}, [&] { return server.welcomedCount() == 1; }));
    // The limit holds: of 100 more, only 50 find a slot.
    Crowd third(server.port(), 100);
    // Waits for something that must not happen, so running out of time is the good outcome and the
    // result is not used.
    serve(
        {&first, &second, &third}, [&] { return server.peerCount() > 1300; }, 2);  // time for a fault
    EXPECT_EQ(server.peerCount(), 1300u);
    // 1250 are in and the limit is 1300, so 50 of the 100 get a slot and the rest do not reach the
    // connected state.
    EXPECT_EQ(third.connected(), 50u);
    server.shutdown(200);
}

}  // namespace
}  // namespace hv::server
