#include "server/RelayServer.h"

#include <enet/enet.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace hv::server {

namespace {

double secondsNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// ENet keeps one global state; it is set up once for the process.
bool enetReady() {
    static const bool ready = [] {
        if (enet_initialize() != 0) return false;
        std::atexit(enet_deinitialize);
        return true;
    }();
    return ready;
}

struct PeerState {
    explicit PeerState(const RateLimits& rates) : rate(rates, secondsNow()) {}
    PeerRateLimit rate;
    bool welcomed = false;
    bool closing = false;
};

}  // namespace

struct RelayServer::Impl {
    ServerSettings settings;
    Handshake handshake;
    ENetHost* host = nullptr;
    std::size_t peers = 0;
    std::size_t welcomed = 0;

    explicit Impl(ServerSettings s) : settings(std::move(s)), handshake(settings.handshake) {}

    void send(ENetPeer* peer, const net::Message& m) {
        const std::string bytes = net::encode(m);
        if (bytes.empty()) return;
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
        if (enet_peer_send(peer, kReliableChannel, packet) != 0) enet_packet_destroy(packet);
    }

    void refuse(ENetPeer* peer, DisconnectReason reason, const std::string& why) {
        auto* state = static_cast<PeerState*>(peer->data);
        if (state->closing) return;
        state->closing = true;
        char address[64] = "?";
        enet_address_get_host_ip(&peer->address, address, sizeof address);
        std::fprintf(stderr, "halvicor-server: disconnecting %s:%u: %s\n", address, peer->address.port,
                     why.c_str());
        send(peer, net::Refused{why.substr(0, net::WireLimits{}.maxStringBytes)});
        enet_peer_disconnect_later(peer, static_cast<uint32_t>(reason));
    }

    void receive(ENetPeer* peer, const ENetPacket& packet) {
        auto* state = static_cast<PeerState*>(peer->data);
        if (state->closing) return;
        if (!state->rate.admit(packet.dataLength, secondsNow()))
            return refuse(peer, DisconnectReason::RateLimited, state->rate.reason());
        const std::string_view bytes(reinterpret_cast<const char*>(packet.data), packet.dataLength);
        const net::DecodeResult r = net::decode(bytes);
        if (!r) return refuse(peer, DisconnectReason::Malformed, "malformed message " + r.error.text());
        const net::MessageKind kind = net::kindOf(r.message);
        if (!net::isClientMessage(kind))
            return refuse(
                peer, DisconnectReason::Malformed,
                "malformed message: " + std::string(net::messageKindName(kind)) + " is the server's");
        if (!state->welcomed) {
            if (auto refusal = handshake.check(r.message))
                return refuse(peer, DisconnectReason::Refused, *refusal);
            state->welcomed = true;
            ++welcomed;
            send(peer, net::Welcome{});
            return;
        }
        if (std::holds_alternative<net::Hello>(r.message))
            return refuse(peer, DisconnectReason::Malformed, "malformed message: a second Hello");
        // Room requests are not served yet.
    }

    void forget(ENetPeer* peer) {
        auto* state = static_cast<PeerState*>(peer->data);
        if (!state) return;
        if (state->welcomed) --welcomed;
        --peers;
        delete state;
        peer->data = nullptr;
    }
};

RelayServer::RelayServer(ServerSettings settings) : impl_(std::make_unique<Impl>(std::move(settings))) {
    if (!enetReady()) {
        error_ = "the network library could not start";
        return;
    }
    ENetAddress address{};
    if (enet_address_set_host_ip(&address, impl_->settings.host.c_str()) != 0) {
        error_ = "\"" + impl_->settings.host + "\" is not an IPv4 address";
        return;
    }
    address.port = impl_->settings.port;
    impl_->host =
        enet_host_create(&address, impl_->settings.maxPeers, kChannelCount,
                         impl_->settings.incomingBytesPerSecond, impl_->settings.outgoingBytesPerSecond);
    if (!impl_->host) {
        error_ = "cannot listen on " + impl_->settings.host + ":" + std::to_string(impl_->settings.port);
        return;
    }
    impl_->host->maximumPacketSize = kMaxPacketBytes;
    impl_->host->maximumWaitingData = kMaxWaitingBytes;
}

RelayServer::~RelayServer() {
    if (!impl_->host) return;
    for (std::size_t i = 0; i < impl_->host->peerCount; ++i)
        impl_->forget(&impl_->host->peers[i]);
    enet_host_destroy(impl_->host);
}

bool RelayServer::listening() const {
    return impl_->host != nullptr;
}

uint16_t RelayServer::port() const {
    if (!impl_->host) return 0;
    ENetAddress bound{};
    if (enet_socket_get_address(impl_->host->socket, &bound) != 0) return 0;
    return bound.port;
}

int RelayServer::service(uint32_t timeoutMs) {
    if (!impl_->host) return 0;
    int handled = 0;
    ENetEvent event;
    // After the first wait, only what is already waiting.
    for (uint32_t wait = timeoutMs; enet_host_service(impl_->host, &event, wait) > 0; wait = 0) {
        ++handled;
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                event.peer->data = new PeerState(impl_->settings.rates);
                ++impl_->peers;
                break;
            case ENET_EVENT_TYPE_RECEIVE:
                if (event.peer->data) impl_->receive(event.peer, *event.packet);
                enet_packet_destroy(event.packet);
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                impl_->forget(event.peer);
                break;
            case ENET_EVENT_TYPE_NONE:
                break;
        }
    }
    return handled;
}

std::size_t RelayServer::peerCount() const {
    return impl_->peers;
}
std::size_t RelayServer::welcomedCount() const {
    return impl_->welcomed;
}

void RelayServer::shutdown(uint32_t timeoutMs) {
    if (!impl_->host) return;
    for (std::size_t i = 0; i < impl_->host->peerCount; ++i) {
        ENetPeer* peer = &impl_->host->peers[i];
        if (peer->state == ENET_PEER_STATE_CONNECTED && peer->data)
            impl_->refuse(peer, DisconnectReason::Shutdown, "the server stops");
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (impl_->peers > 0 && std::chrono::steady_clock::now() < end)
        service(10);
}

}  // namespace hv::server
