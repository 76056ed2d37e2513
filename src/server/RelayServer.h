// The network server over ENet: one UDP port, channel 0 reliable and ordered (handshake, rooms,
// spawns, calls), channel 1 unreliable sequenced (state streams). Each packet is one message; a peer
// is welcomed once its Hello passes the handshake. A malformed message, a refused handshake or a
// broken rate limit disconnects only that peer, after a Refused message saying why.
//
// Rooms are the engine layer's room model (InProcessMultiplayerHub): each welcomed peer has a seat, a
// client of that hub, which the server drives with the peer's requests and whose events it sends back
// to the peer. So the rules of rooms, ownership and ordering are the same in-process and over the
// network, and the server stamps the sender of everything it relays. Clients number their own spawns
// from their actor's range (firstViewIdOf); the seat accepts only ids inside it.
//
// ENet's defaults are lowered to what the game needs:
//   packet size    kMaxPacketBytes (the wire format's largest message), not 32 MiB
//   waiting data   kMaxWaitingBytes per host, not 32 MiB
//   channels       kChannelCount (2), not 255
//   peers          ServerSettings::maxPeers (256 by default), ENet allows 4095; of those, ENet's passes
//                  go over the slots in use and some free ones above them only
//   bandwidth      ServerSettings::incomingBytesPerSecond / outgoingBytesPerSecond, not unlimited
// and the socket's kernel buffers are raised (ServerSettings::socketBufferBytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/services/InProcessMultiplayer.h"
#include "platform/services/net/Protocol.h"
#include "platform/services/net/Transport.h"
#include "server/Handshake.h"
#include "server/PeerRateLimit.h"

namespace hv::server {

using net::DisconnectReason;
using net::kChannelCount;
using net::kReliableChannel;
using net::kStreamChannel;
inline constexpr std::size_t kMaxPacketBytes = net::WireLimits{}.maxMessageBytes;
inline constexpr std::size_t kMaxWaitingBytes = 1024 * 1024;

struct ServerSettings {
    std::string host = "127.0.0.1";
    uint16_t port = 0;  // 0: any free port, port() tells which
    std::size_t maxPeers = 256;
    uint32_t incomingBytesPerSecond = 8 * 1024 * 1024;
    uint32_t outgoingBytesPerSecond = 8 * 1024 * 1024;
    // The UDP socket's kernel buffers (receive and send; the kernel caps them at net.core.rmem_max and
    // wmem_max). ENet's 256 KiB hold about two hundred datagrams: thousands of peers fill that in a
    // millisecond of the server not reading, and every datagram beyond is lost and resent later.
    int socketBufferBytes = 4 * 1024 * 1024;
    // Wake-ups of service() at most one per this many microseconds: one woken sooner sleeps out the
    // rest, and what arrives meanwhile is handled in the same passes of ENet over the peer slots (a
    // wake-up's cost grows with the slots, not with what it handles), at that much latency at most.
    // 0: each wake-up at once, as data arrives. Bounded to 0..100,000.
    uint32_t gatherMicroseconds = 0;
    HandshakeRules handshake;
    RateLimits rates;
    // How long a player whose connection dropped without a goodbye keeps its place in its room: the
    // others see it present, and a client that comes back within it resumes its actor number, its
    // objects and what the room said meanwhile. 0: the place goes at once.
    double reconnectGraceSeconds = 20;
    // What the room may say to a held place before it is given up (the grace then ends early).
    std::size_t maxHeldEvents = 8192;
    // A random join this server cannot place: a room of another server of the deployment for the
    // game version, to which the client is redirected; nothing, and the join fails as usual.
    // Called on the server's thread: it must answer from memory.
    std::function<std::optional<net::Redirect>(const std::string& gameVersion)> roomElsewhere;
};

class RelayServer {
public:
    explicit RelayServer(ServerSettings settings);
    ~RelayServer();
    RelayServer(const RelayServer&) = delete;
    RelayServer& operator=(const RelayServer&) = delete;

    // False when the address could not be bound; error() says why.
    bool listening() const;
    const std::string& error() const { return error_; }
    uint16_t port() const;

    // Handles what arrives within timeoutMs (0: only what is waiting); returns the events handled.
    int service(uint32_t timeoutMs);
    // Connected peers, welcomed or not.
    std::size_t peerCount() const;
    // Places kept for players whose connection dropped.
    std::size_t heldCount() const;
    std::size_t welcomedCount() const;
    // Every peer is told the server stops and disconnected; waits up to timeoutMs for them to hear it.
    void shutdown(uint32_t timeoutMs);

    // The rooms; safe to read from another thread while the server runs.
    const InProcessMultiplayerHub& rooms() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string error_;
};

}  // namespace hv::server
