// The server's connection handling on loopback: the handshake, malformed messages and floods each
// disconnect only the peer at fault, with a Refused message saying why. Every wait is bounded.
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server/RelayServer.h"

namespace hv::server {
namespace {

// A bare ENet peer of the test that sends raw bytes and keeps what the server sends back.
class RawPeer {
public:
    explicit RawPeer(uint16_t port) {
        host_ = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = port;
        if (host_) peer_ = enet_host_connect(host_, &address, kChannelCount, 0);
    }
    ~RawPeer() {
        if (host_) enet_host_destroy(host_);
    }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    void send(const std::string& bytes, uint8_t channel = kReliableChannel) {
        ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
        if (enet_peer_send(peer_, channel, p) != 0) enet_packet_destroy(p);
    }
    void service() {
        ENetEvent e;
        while (host_ && enet_host_service(host_, &e, 0) > 0) {
            if (e.type == ENET_EVENT_TYPE_CONNECT) connected = true;
            if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
                disconnected = true;
                reason = e.data;
            }
            if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                received.emplace_back(reinterpret_cast<const char*>(e.packet->data), e.packet->dataLength);
                enet_packet_destroy(e.packet);
            }
        }
    }
    // The Refused reason the server sent, if it sent one.
    std::optional<std::string> refusal() const {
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
    uint32_t reason = 0;
    std::vector<std::string> received;

private:
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
};

class RelayServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ServerSettings settings;
        settings.handshake = {.appId = "halvicor", .gameVersions = {"1.0"}};
        settings.rates = {.messagesPerSecond = 50, .bytesPerSecond = 16 * 1024};
        server.emplace(settings);
        ASSERT_TRUE(server->listening()) << server->error();
        ASSERT_NE(server->port(), 0);
    }
    void TearDown() override {
        if (server) server->shutdown(200);
    }

    // Services the server and the peers until done() holds, for at most two seconds.
    bool until(std::vector<RawPeer*> peers, const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end) {
            server->service(1);
            for (RawPeer* p : peers)
                p->service();
            if (done()) return true;
        }
        return false;
    }

    std::optional<RelayServer> server;
};

const std::string kHello = net::encode(net::Hello{"halvicor", "eu", "1.0", "u-1", "A"});

TEST_F(RelayServerTest, FirstMessagesAreWelcomedOrRefusedWithTheirReason) {
    struct Case {
        const char* name;
        std::string first;
        const char* refusal;  // nullptr: welcomed
        DisconnectReason reason;
    };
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
        RawPeer peer(server->port());
        ASSERT_TRUE(until({&peer}, [&] { return peer.connected; }));
        peer.send(c.first);
        if (!c.refusal) {
            ASSERT_TRUE(until({&peer}, [&] { return peer.welcomed(); }));
            EXPECT_EQ(server->welcomedCount(), 1u);
            continue;
        }
        ASSERT_TRUE(until({&peer}, [&] { return peer.disconnected; }));
        ASSERT_TRUE(peer.refusal());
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
    ASSERT_TRUE(until(all, [&] { return server->welcomedCount() == 2; }));

    const std::string call = net::encode(net::Rpc{1, RpcTarget::All, "Hit", {1}});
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
    until(all, [&] { return false; });  // two seconds for anything to go wrong
    EXPECT_FALSE(calm.disconnected);
    EXPECT_EQ(server->welcomedCount(), 1u);
}

TEST_F(RelayServerTest, StoppingTellsEveryPeer) {
    RawPeer a(server->port());
    ASSERT_TRUE(until({&a}, [&] { return a.connected; }));
    a.send(kHello);
    ASSERT_TRUE(until({&a}, [&] { return a.welcomed(); }));
    server->shutdown(0);
    ASSERT_TRUE(until({&a}, [&] { return a.disconnected && server->peerCount() == 0; }));
    EXPECT_EQ(a.reason, static_cast<uint32_t>(DisconnectReason::Shutdown));
    ASSERT_TRUE(a.refusal());
    EXPECT_EQ(*a.refusal(), "the server stops");
    EXPECT_EQ(server->peerCount(), 0u);
}

}  // namespace
}  // namespace hv::server
