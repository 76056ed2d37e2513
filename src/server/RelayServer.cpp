#include "server/RelayServer.h"

#include <enet/enet.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace hv::server {

namespace {

// Events handled by one call of service() at most, however much waits.
constexpr int kEventsPerService = 4096;

// ENet passes over every peer slot of its host, used or not, several times each time the server wakes
// (sends, resends, timeouts, pings). A new connection takes the lowest free slot, so the server keeps
// ENet's count of slots (ENetHost::peerCount) down to the highest slot in use and kSlotSlack free ones
// above it, within the slots it made (ServerSettings::maxPeers). One service reads at most 256
// datagrams, so at most 256 connections arrive between two checks: once the upper half of the slack
// is reached, the window grows before the next read.
constexpr std::size_t kSlotSlack = 512;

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

// What the seats' relays share on the server's thread: one buffer every message is encoded into, and
// the packet made for the payload relayed last, so that every recipient of one call or stream gets the
// same ENet packet (ENet counts its references) instead of an encoding and a packet each. The payload
// is known by its address, which stays the hub's while any seat has yet to deliver it: a flush ends
// with forget(), before a new payload could take the address.
struct RelayScratch {
    std::string bytes;
    const void* payload = nullptr;
    ENetPacket* packet = nullptr;
    void forget() {
        payload = nullptr;
        packet = nullptr;
    }
};

void reportUnsent(net::MessageKind kind, const std::string& why) {
    std::fprintf(stderr, "halvicor-server: a %s could not be sent: %s\n",
                 std::string(net::messageKindName(kind)).c_str(), why.c_str());
}

// Sends a seat's events to its peer as messages.
class SeatRelay final : public MultiplayerListener {
public:
    SeatRelay(ENetPeer* peer, const InProcessMultiplayerClient& seat, RelayScratch& scratch)
        : peer_(peer), seat_(seat), scratch_(scratch) {}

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
    void onLoadScene(const std::string& scene) override {
        stoppedAtScene = true;
        send(net::LoadScene{scene});
    }
    void onFriendList(const std::vector<FriendInfo>& friends) override { send(net::FriendList{friends}); }
    void onSpawn(const NetworkSpawn& s) override { send(net::Spawned{s}); }
    void onDestroy(ViewId id, ActorNumber by) override { send(net::Destroyed{id, by}); }
    // The relay's hot path: encoded from the hub's payload, once for all its recipients.
    void onRemoteCall(const RemoteCall& c) override {
        sendShared(
            &c, kReliableChannel, net::MessageKind::RemoteCalled,
            [&](std::string& out, std::string* why) { return net::encodeRemoteCalled(c, out, {}, why); });
    }
    void onStream(const StreamPacket& p) override {
        sendShared(&p, kStreamChannel, net::MessageKind::Streamed,
                   [&](std::string& out, std::string* why) { return net::encodeStreamed(p, out, {}, why); });
    }

    void send(const net::Message& m, uint8_t channel = kReliableChannel) {
        std::string why;
        if (!net::encodeInto(m, scratch_.bytes, {}, &why)) return reportUnsent(net::kindOf(m), why);
        ENetPacket* packet =
            enet_packet_create(scratch_.bytes.data(), scratch_.bytes.size(), flagsOf(channel));
        if (packet && enet_peer_send(peer_, channel, packet) != 0) enet_packet_destroy(packet);
    }

    // Set by a scene load order, after which the seat's pump stops with the rest still queued.
    bool stoppedAtScene = false;

private:
    static uint32_t flagsOf(uint8_t channel) {
        return channel == kStreamChannel ? 0 : ENET_PACKET_FLAG_RELIABLE;
    }

    template <class Encode>
    void sendShared(const void* payload, uint8_t channel, net::MessageKind kind, Encode&& encode) {
        if (scratch_.payload != payload) {
            scratch_.forget();
            std::string why;
            if (!encode(scratch_.bytes, &why)) return reportUnsent(kind, why);
            scratch_.packet =
                enet_packet_create(scratch_.bytes.data(), scratch_.bytes.size(), flagsOf(channel));
            if (!scratch_.packet) return;
            scratch_.payload = payload;
        }
        ENetPacket* packet = scratch_.packet;
        // A packet no peer took is the relay's to free; one that another peer holds stays ENet's.
        if (enet_peer_send(peer_, channel, packet) != 0 && packet->referenceCount == 0) {
            enet_packet_destroy(packet);
            scratch_.forget();
        }
    }

    ENetPeer* peer_;
    const InProcessMultiplayerClient& seat_;
    RelayScratch& scratch_;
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
    std::string gameVersion;
    std::string who;
    double deadline = 0;
    std::size_t queued = 0;  // events waiting for the player's return
};

struct PeerState {
    PeerState(const RateLimits& rates, ENetPeer* p, double now) : rate(rates, now), peer(p) {}
    PeerRateLimit rate;
    ENetPeer* peer;
    bool welcomed = false;
    bool closing = false;
    bool dirty = false;       // the seat has events to send
    std::string token;        // what a Resume must show to take this seat back
    std::string gameVersion;  // the seat's, for the rooms of other servers a random join may go to
    std::unique_ptr<InProcessMultiplayerClient> seat;
    std::unique_ptr<SeatRelay> relay;
};

}  // namespace

struct RelayServer::Impl {
    ServerSettings settings;
    Handshake handshake;
    ENetHost* host = nullptr;
    std::size_t slots = 0;  // the peer slots ENet made; host->peerCount is the window of them in use
    std::shared_ptr<InProcessMultiplayerHub> hub = std::make_shared<InProcessMultiplayerHub>();
    std::size_t peers = 0;
    std::size_t welcomed = 0;
    std::vector<PeerState*> dirty;
    std::vector<PeerState*> flushing;  // the seats being pumped; pumping never flushes again
    std::vector<std::unique_ptr<HeldSeat>> held;
    RelayScratch scratch;
    double now = secondsNow();  // the time of the current round of events, for the rate limits
    double lastWake = 0;        // when service() last came out of its wait
    net::Message incoming;      // the message being served, kept so its strings and lists keep their capacity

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

    // Fits ENet's window of peer slots to the slots in use (kSlotSlack); `someoneLeft` after a
    // disconnection, which may let it shrink.
    void fitSlots(bool someoneLeft) {
        if (slots <= kSlotSlack) return;
        const std::size_t window = host->peerCount;
        const bool filling =
            window < slots && host->peers[window - kSlotSlack / 2].state != ENET_PEER_STATE_DISCONNECTED;
        if (!filling && !someoneLeft) return;
        std::size_t top = window;
        while (top > 0 && host->peers[top - 1].state == ENET_PEER_STATE_DISCONNECTED)
            --top;
        host->peerCount = std::min(slots, top + kSlotSlack);
    }

    // Sends what every touched seat has to say, in the order the hub queued it.
    void flush() {
        while (!dirty.empty()) {
            // Two lists that swap keep their capacity: a flush per message allocates nothing.
            flushing.clear();
            flushing.swap(dirty);
            for (PeerState* state : flushing) {
                state->dirty = false;
                // A pump delivers everything queued unless it stops after a scene load order; the rest
                // follows at once. Anything queued meanwhile wakes the seat again.
                do
                    state->relay->stoppedAtScene = false;
                while (state->seat->pump(*state->relay) > 0 && state->relay->stoppedAtScene);
            }
        }
        scratch.forget();
    }

    // Sends the seat's events to this peer from now on; a random join it cannot place here may go to
    // another server's room, whether the seat is new or taken back after a drop.
    void seatFor(PeerState& state) {
        state.relay = std::make_unique<SeatRelay>(state.peer, *state.seat, scratch);
        state.relay->setElsewhere(settings, state.gameVersion);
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
        h->gameVersion = state.gameVersion;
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
        state.gameVersion = h->gameVersion;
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
        state.gameVersion = hello.gameVersion;
        seatFor(state);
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
        if (!state->rate.admit(packet.dataLength, now))
            return refuse(peer, DisconnectReason::RateLimited, state->rate.reason());
        const std::string_view bytes(reinterpret_cast<const char*>(packet.data), packet.dataLength);
        net::DecodeError error;
        if (!net::decodeInto(bytes, incoming, error))
            return refuse(peer, DisconnectReason::Malformed, "malformed message " + error.text());
        const net::MessageKind kind = net::kindOf(incoming);
        if (!net::isClientMessage(kind))
            return refuse(
                peer, DisconnectReason::Malformed,
                "malformed message: " + std::string(net::messageKindName(kind)) + " is the server's");
        if (!state->welcomed) {
            if (auto refusal = handshake.check(incoming))
                return refuse(peer, DisconnectReason::Refused, *refusal);
            welcome(*state, std::get<net::Hello>(incoming));
            flush();
            state->relay->send(net::SeatToken{state->token});
            return;
        }
        if (std::holds_alternative<net::Hello>(incoming))
            return refuse(peer, DisconnectReason::Malformed, "malformed message: a second Hello");
        serve(*state, incoming);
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
    impl_->slots = impl_->host->peerCount;
    impl_->host->peerCount = std::min(impl_->slots, kSlotSlack);
    impl_->host->maximumPacketSize = kMaxPacketBytes;
    impl_->host->maximumWaitingData = kMaxWaitingBytes;
    if (impl_->settings.socketBufferBytes > 0) {
        enet_socket_set_option(impl_->host->socket, ENET_SOCKOPT_RCVBUF, impl_->settings.socketBufferBytes);
        enet_socket_set_option(impl_->host->socket, ENET_SOCKOPT_SNDBUF, impl_->settings.socketBufferBytes);
    }
}

RelayServer::~RelayServer() {
    if (!impl_->host) return;
    // ENet resets and frees every slot it made.
    impl_->host->peerCount = impl_->slots;
    for (std::size_t i = 0; i < impl_->slots; ++i) {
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
    ENetHost* host = impl_->host;
    impl_->releaseHeld();
    // The wait is on the socket itself: enet_host_service with a timeout passes over every peer slot
    // twice before it waits and twice after, and the flush once more, which is most of the cost of a
    // wake-up on a server with thousands of peers. Called without a timeout it passes twice (resends,
    // timeouts, pings and the acknowledgements of what it read) and takes what the socket holds.
    if (timeoutMs > 0) {
        pollfd socket{host->socket, POLLIN, 0};
        ::poll(&socket, 1, static_cast<int>(std::min<uint32_t>(timeoutMs, INT32_MAX)));
        // Woken sooner than the gathering interval after the last wake-up: what arrives meanwhile is
        // taken in the same passes.
        const double gather = std::min<uint32_t>(impl_->settings.gatherMicroseconds, 100'000) * 1e-6;
        const double early = impl_->lastWake + std::min(gather, timeoutMs * 1e-3) - secondsNow();
        if (gather > 0 && early > 0) std::this_thread::sleep_for(std::chrono::duration<double>(early));
        impl_->lastWake = secondsNow();
    }
    int handled = 0;
    ENetEvent event;
    for (;;) {
        int round = 0;
        bool someoneLeft = false;
        impl_->now = secondsNow();
        for (int r = enet_host_service(host, &event, 0); r > 0; r = enet_host_check_events(host, &event)) {
            ++round;
            switch (event.type) {
                case ENET_EVENT_TYPE_CONNECT:
                    event.peer->data = new PeerState(impl_->settings.rates, event.peer, impl_->now);
                    ++impl_->peers;
                    break;
                case ENET_EVENT_TYPE_RECEIVE:
                    if (event.peer->data) impl_->receive(event.peer, *event.packet);
                    enet_packet_destroy(event.packet);
                    break;
                case ENET_EVENT_TYPE_DISCONNECT:
                    impl_->forget(event.peer);
                    someoneLeft = true;
                    break;
                case ENET_EVENT_TYPE_NONE:
                    break;
            }
        }
        handled += round;
        impl_->fitSlots(someoneLeft);
        // More waiting on the socket: the next enet_host_service sends what this round made on its
        // first pass, so no flush of its own is needed. A bounded number of rounds keeps the held
        // places' deadlines and the caller's loop going under a flood.
        pollfd socket{host->socket, POLLIN, 0};
        if (round == 0 || handled >= kEventsPerService || ::poll(&socket, 1, 0) <= 0) break;
    }
    if (handled > 0) enet_host_flush(host);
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
    // Every peer in use is within the window.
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
