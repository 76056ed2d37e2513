#include "server/RelayServer.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <variant>
#include <vector>

namespace hv::server {

namespace {

double secondsNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

struct PeerState;

// Sends a seat's events to its peer as messages.
class SeatRelay final : public MultiplayerListener {
public:
    SeatRelay(ENetPeer* peer, const InProcessMultiplayerClient& seat) : peer_(peer), seat_(seat) {}

    void onConnectedToMaster() override { send(net::Welcome{}); }
    void onJoinRandomFailed(JoinError c, const std::string& m) override {
        if (c == JoinError::NoMatchingRoom && elsewhere_ && *elsewhere_)
            if (auto redirect = (*elsewhere_)(gameVersion_)) return send(*redirect);
        send(net::JoinFailed{net::JoinRequest::Random, c, m});
    }
    void setElsewhere(const ServerSettings& settings, std::string gameVersion) {
        elsewhere_ = &settings.roomElsewhere;
        gameVersion_ = std::move(gameVersion);
    }
    void onCreateRoomFailed(JoinError c, const std::string& m) override {
        send(net::JoinFailed{net::JoinRequest::Create, c, m});
    }
    void onJoinRoomFailed(JoinError c, const std::string& m) override {
        send(net::JoinFailed{net::JoinRequest::Join, c, m});
    }
    void onJoinedRoom() override {
        send(net::Joined{seat_.roomName(), seat_.maxPlayers(), seat_.actorNumber(), seat_.masterActorNumber(),
                         seat_.players()});
    }
    void onLeftRoom() override { send(net::LeftRoom{}); }
    void onPlayerEntered(const PlayerInfo& p) override { send(net::PlayerEntered{p}); }
    void onPlayerLeft(const PlayerInfo& p) override { send(net::PlayerLeft{p}); }
    void onMasterClientSwitched(const PlayerInfo& p) override { send(net::MasterSwitched{p}); }
    void onLoadScene(const std::string& scene) override { send(net::LoadScene{scene}); }
    void onFriendList(const std::vector<FriendInfo>& friends) override { send(net::FriendList{friends}); }
    void onSpawn(const NetworkSpawn& s) override { send(net::Spawned{s}); }
    void onDestroy(ViewId id, ActorNumber by) override { send(net::Destroyed{id, by}); }
    // The relay's hot path: one copy of the call into the message, none in the encoding.
    void onRemoteCall(const RemoteCall& c) override {
        send(net::Message(std::in_place_type<net::RemoteCalled>, net::RemoteCalled{c}));
    }
    void onStream(const StreamPacket& p) override {
        send(net::Message(std::in_place_type<net::Streamed>, net::Streamed{p}), kStreamChannel);
    }

    void send(const net::Message& m, uint8_t channel = kReliableChannel) {
        std::string why;
        const std::string bytes = net::encode(m, {}, &why);
        if (bytes.empty()) {
            std::fprintf(stderr, "halvicor-server: a %s could not be sent: %s\n",
                         std::string(net::messageKindName(net::kindOf(m))).c_str(), why.c_str());
            return;
        }
        const uint32_t flags = channel == kStreamChannel ? 0 : ENET_PACKET_FLAG_RELIABLE;
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
        if (enet_peer_send(peer_, channel, packet) != 0) enet_packet_destroy(packet);
    }

private:
    ENetPeer* peer_;
    const InProcessMultiplayerClient& seat_;
    const std::function<std::optional<net::Redirect>(const std::string&)>* elsewhere_ = nullptr;
    std::string gameVersion_;
};

std::string randomToken() {
    std::random_device random;
    std::string token;
    static constexpr char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 8; ++i) {
        const uint32_t word = random();
        for (int shift = 0; shift < 32; shift += 8)
            token += kHex[(word >> (shift + 4)) & 0xf], token += kHex[(word >> shift) & 0xf];
    }
    return token;
}

// A place kept in its room after its connection dropped.
struct HeldSeat {
    std::unique_ptr<InProcessMultiplayerClient> seat;
    std::string token;
    std::string who;
    double deadline = 0;
    std::size_t queued = 0;  // events waiting for the player's return
};

struct PeerState {
    PeerState(const RateLimits& rates, ENetPeer* p) : rate(rates, secondsNow()), peer(p) {}
    PeerRateLimit rate;
    ENetPeer* peer;
    bool welcomed = false;
    bool closing = false;
    bool dirty = false;  // the seat has events to send
    std::string token;   // what a Resume must show to take this seat back
    std::unique_ptr<InProcessMultiplayerClient> seat;
    std::unique_ptr<SeatRelay> relay;
};

}  // namespace

struct RelayServer::Impl {
    ServerSettings settings;
    Handshake handshake;
    ENetHost* host = nullptr;
    std::shared_ptr<InProcessMultiplayerHub> hub = std::make_shared<InProcessMultiplayerHub>();
    std::size_t peers = 0;
    std::size_t welcomed = 0;
    std::vector<PeerState*> dirty;
    std::vector<std::unique_ptr<HeldSeat>> held;

    explicit Impl(ServerSettings s) : settings(std::move(s)), handshake(settings.handshake) {}

    void send(ENetPeer* peer, const net::Message& m) {
        const std::string bytes = net::encode(m);
        if (bytes.empty()) return;
        ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
        if (enet_peer_send(peer, kReliableChannel, packet) != 0) enet_packet_destroy(packet);
    }

    static std::string addressOf(const ENetPeer* peer) {
        char address[64] = "?";
        enet_address_get_host_ip(&peer->address, address, sizeof address);
        return std::string(address) + ":" + std::to_string(peer->address.port);
    }

    void refuse(ENetPeer* peer, DisconnectReason reason, const std::string& why) {
        auto* state = static_cast<PeerState*>(peer->data);
        if (state->closing) return;
        state->closing = true;
        std::fprintf(stderr, "halvicor-server: disconnecting %s: %s\n", addressOf(peer).c_str(), why.c_str());
        send(peer, net::Refused{why.substr(0, net::WireLimits{}.maxStringBytes)});
        enet_peer_disconnect_later(peer, static_cast<uint32_t>(reason));
    }

    // Sends what every touched seat has to say, in the order the hub queued it.
    void flush() {
        while (!dirty.empty()) {
            std::vector<PeerState*> now;
            now.swap(dirty);
            for (PeerState* state : now) {
                state->dirty = false;
                // A pump stops after a scene load order; the rest follows at once.
                while (state->seat->pump(*state->relay) > 0) {
                }
            }
        }
    }

    // Sends the seat's events to this peer from now on.
    void seatFor(PeerState& state) {
        state.relay = std::make_unique<SeatRelay>(state.peer, *state.seat);
        PeerState* self = &state;
        state.seat->setWakeup([this, self] {
            if (self->dirty) return;
            self->dirty = true;
            dirty.push_back(self);
        });
    }

    // Keeps a dropped player's place; its events wait in the hub for its return.
    void hold(PeerState& state) {
        auto h = std::make_unique<HeldSeat>();
        h->seat = std::move(state.seat);
        h->token = state.token;
        h->who = addressOf(state.peer) + " (\"" + h->seat->userId() + "\")";
        h->deadline = secondsNow() + settings.reconnectGraceSeconds;
        HeldSeat* self = h.get();
        h->seat->setWakeup([self] { ++self->queued; });
        std::fprintf(stderr, "halvicor-server: %s dropped; its place in \"%s\" is kept for %.0f s\n",
                     h->who.c_str(), h->seat->roomName().c_str(), settings.reconnectGraceSeconds);
        held.push_back(std::move(h));
    }

    // Places whose grace ended, or that heard more than they may keep, leave their rooms now.
    void releaseHeld() {
        const double now = secondsNow();
        for (std::size_t i = 0; i < held.size();) {
            HeldSeat& h = *held[i];
            if (now < h.deadline && h.queued <= settings.maxHeldEvents) {
                ++i;
                continue;
            }
            std::fprintf(stderr, "halvicor-server: %s did not come back; it leaves \"%s\"\n", h.who.c_str(),
                         h.seat->roomName().c_str());
            auto gone = std::move(held[i]);
            held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
            gone->seat->setWakeup({});
            gone->seat.reset();
            flush();
        }
    }

    // A returning player takes its kept place back and hears what the room said meanwhile.
    void resume(PeerState& state, const std::string& token) {
        const auto it = std::find_if(held.begin(), held.end(), [&](const auto& h) {
            return !token.empty() && h->token == token && h->queued <= settings.maxHeldEvents;
        });
        if (it == held.end() || state.seat->inRoom()) {
            state.relay->send(net::Resumed{false});
            return;
        }
        std::unique_ptr<HeldSeat> h = std::move(*it);
        held.erase(it);
        std::erase(dirty, &state);
        state.dirty = false;
        state.seat->setWakeup({});
        std::unique_ptr<InProcessMultiplayerClient> fresh = std::move(state.seat);
        state.seat = std::move(h->seat);
        state.token = h->token;
        seatFor(state);
        fresh.reset();
        std::fprintf(stderr, "halvicor-server: %s came back to \"%s\" as actor %d\n", h->who.c_str(),
                     state.seat->roomName().c_str(), state.seat->actorNumber());
        state.relay->send(net::Resumed{true});
        state.dirty = true;
        dirty.push_back(&state);
    }

    void welcome(PeerState& state, const net::Hello& hello) {
        state.welcomed = true;
        ++welcomed;
        state.seat = std::make_unique<InProcessMultiplayerClient>(hub);
        state.token = randomToken();
        seatFor(state);
        state.relay->setElsewhere(settings, hello.gameVersion);
        state.seat->setUserId(hello.userId);
        state.seat->setNickName(hello.nickName);
        state.seat->connect({hello.appId, hello.region}, hello.gameVersion);
        std::fprintf(stderr, "halvicor-server: %s joined as \"%s\" (game version \"%s\")\n",
                     addressOf(state.peer).c_str(), hello.userId.c_str(), hello.gameVersion.c_str());
    }

    // A welcomed peer's request, carried out by its seat. What the seat refuses (a view that is not
    // the peer's, an id outside its range) is dropped: the peer's own client already refused it, so
    // it is a race with a destroy or a forgery, and neither is relayed.
    void serve(PeerState& state, net::Message& message) {
        InProcessMultiplayerClient& seat = *state.seat;
        std::visit(Overloaded{
                       [&](net::JoinRandom&) { seat.joinRandomRoom(); },
                       [&](net::CreateRoom& m) { seat.createRoom(m.name, m.options); },
                       [&](net::JoinRoom& m) { seat.joinRoom(m.name); },
                       [&](net::JoinOrCreate& m) { seat.joinOrCreateRoom(m.name, m.options); },
                       [&](net::SetRoomFlag& m) {
                           if (m.flag == net::RoomFlag::Open)
                               seat.setRoomOpen(m.value);
                           else
                               seat.setRoomVisible(m.value);
                       },
                       [&](net::LeaveRoom&) { seat.leaveRoom(); },
                       [&](net::LoadLevel& m) { seat.loadLevel(m.scene); },
                       [&](net::FindFriends& m) { seat.findFriends(m.userIds); },
                       [&](net::Instantiate& m) {
                           seat.instantiateAs(m.viewId, m.templateName, m.position, m.rotation,
                                              std::move(m.data));
                       },
                       [&](net::Destroy& m) { seat.destroy(m.viewId); },
                       [&](net::Rpc& m) { seat.rpc(m.viewId, m.method, m.target, std::move(m.args)); },
                       [&](net::Stream& m) { seat.sendStream(m.viewId, std::move(m.values)); },
                       [&](net::Goodbye&) {
                           seat.disconnect();
                           flush();
                           state.closing = true;
                           enet_peer_disconnect_later(state.peer, 0);
                       },
                       [&](net::Resume& m) { resume(state, m.token); },
                       [&](net::Ping& m) {
                           flush();
                           state.relay->send(net::Pong{m.token});
                       },
                       [&](auto&) {},
                   },
                   message);
        flush();
    }

    void receive(ENetPeer* peer, const ENetPacket& packet) {
        auto* state = static_cast<PeerState*>(peer->data);
        if (state->closing) return;
        if (!state->rate.admit(packet.dataLength, secondsNow()))
            return refuse(peer, DisconnectReason::RateLimited, state->rate.reason());
        const std::string_view bytes(reinterpret_cast<const char*>(packet.data), packet.dataLength);
        net::DecodeResult r = net::decode(bytes);
        if (!r) return refuse(peer, DisconnectReason::Malformed, "malformed message " + r.error.text());
        const net::MessageKind kind = net::kindOf(r.message);
        if (!net::isClientMessage(kind))
            return refuse(
                peer, DisconnectReason::Malformed,
                "malformed message: " + std::string(net::messageKindName(kind)) + " is the server's");
        if (!state->welcomed) {
            if (auto refusal = handshake.check(r.message))
                return refuse(peer, DisconnectReason::Refused, *refusal);
            welcome(*state, std::get<net::Hello>(r.message));
            flush();
            state->relay->send(net::SeatToken{state->token});
            return;
        }
        if (std::holds_alternative<net::Hello>(r.message))
            return refuse(peer, DisconnectReason::Malformed, "malformed message: a second Hello");
        serve(*state, r.message);
    }

    void forget(ENetPeer* peer) {
        auto* state = static_cast<PeerState*>(peer->data);
        if (!state) return;
        // Dropped without a goodbye, a refusal or the server stopping: the place waits for a return.
        const bool keep =
            state->seat && !state->closing && state->seat->inRoom() && settings.reconnectGraceSeconds > 0;
        if (state->welcomed) {
            --welcomed;
            if (!keep) std::fprintf(stderr, "halvicor-server: %s left\n", addressOf(peer).c_str());
        }
        --peers;
        std::erase(dirty, state);
        if (keep) {
            state->seat->setWakeup({});
            hold(*state);
        }
        if (state->seat) {
            state->seat->setWakeup({});
            // Closing the seat takes it out of its room; the others hear of it now.
            state->seat.reset();
            flush();
        }
        delete state;
        peer->data = nullptr;
    }
};

RelayServer::RelayServer(ServerSettings settings) : impl_(std::make_unique<Impl>(std::move(settings))) {
    if (!net::transportReady()) {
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
    for (std::size_t i = 0; i < impl_->host->peerCount; ++i) {
        ENetPeer* peer = &impl_->host->peers[i];
        if (auto* state = static_cast<PeerState*>(peer->data)) state->closing = true;
        impl_->forget(peer);
    }
    impl_->held.clear();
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
    impl_->releaseHeld();
    ENetEvent event;
    // One pass over the socket and the peers per call; the other events it brought are taken from
    // ENet's queue, which does not walk every peer again for each one. What they made is sent at once.
    for (int r = enet_host_service(impl_->host, &event, timeoutMs); r > 0;
         r = enet_host_check_events(impl_->host, &event)) {
        ++handled;
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                event.peer->data = new PeerState(impl_->settings.rates, event.peer);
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
    if (handled > 0) enet_host_flush(impl_->host);
    return handled;
}

const InProcessMultiplayerHub& RelayServer::rooms() const {
    return *impl_->hub;
}

std::size_t RelayServer::peerCount() const {
    return impl_->peers;
}
std::size_t RelayServer::heldCount() const {
    return impl_->held.size();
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
    // Kept places end with the server; their rooms hear them leave.
    for (auto& h : impl_->held)
        h->deadline = 0;
    impl_->releaseHeld();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (impl_->peers > 0 && std::chrono::steady_clock::now() < end)
        service(10);
}

}  // namespace hv::server
