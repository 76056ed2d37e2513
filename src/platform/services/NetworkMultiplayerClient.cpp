/*
 * Carries a game's requests to a server over a single ENet peer and brings the server's messages
 * back as callbacks on the thread that pumps. Requests are encoded by send(), which queues them
 * while the link is opening; poll() reads the network and hands messages to arrive(), and pump()
 * delivers what arrive() queued. Two views of the room are kept: the server's, updated on arrival,
 * and the game's, updated in deliver() just before the listener hears of it, so the first can run
 * ahead of the second. Failures after a request is accepted come back as queued events, and
 * endLink() is where a link finally goes offline. The game has to keep pumping, since no thread
 * here services the connection in between.
 */
#include "platform/services/NetworkMultiplayerClient.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <thread>
#include <variant>

#include "platform/services/net/Transport.h"

namespace hv {

namespace {

// The steady clock does not jump when the system time is changed, so the goodbye and resume
// deadlines built on it keep their length.
double secondsNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// How long a goodbye may wait for the server to let go before the connection is dropped.
constexpr double kGoodbyeSeconds = 0.5;

// Joins several lambdas into one visitor for std::visit: the using line brings all their call
// operators into one overload set, from which each message type picks its handler.
template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace

// Splits at the last colon, so the colons inside an IPv6 address stay with the host. `out` is
// written only once everything has been checked; on false the caller's value is untouched.
bool parseServerAddress(std::string_view text, ServerAddress& out) {
    const auto colon = text.rfind(':');
    // Refuses a text with no colon, with nothing before it (":80") and with nothing after it
    // ("host:").
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) return false;
    const std::string_view digits = text.substr(colon + 1);
    // Five digits keep the sum at 99999 or less, so it cannot overflow before the range check
    // below. Leading zeros count: "00080" is port 80, while "000080" is refused.
    if (digits.size() > 5) return false;
    uint32_t port = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        port = port * 10 + static_cast<uint32_t>(c - '0');
    }
    if (port < 1 || port > 65535) return false;
    std::string_view name = text.substr(0, colon);
    // [::1]:27015 names an IPv6 address.
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    // "[]:80" passes the earlier checks and becomes empty once the brackets are taken off.
    if (name.empty()) return false;
    out.host = std::string(name);
    out.port = static_cast<uint16_t>(port);
    return true;
}

// home_ copies the address before server_ takes it by move. Members are initialized in the order
// the class declares them, so home_ has to stay declared ahead of server_.
NetworkMultiplayerClient::NetworkMultiplayerClient(ServerAddress server)
    : home_(server), server_(std::move(server)) {}

NetworkMultiplayerClient::~NetworkMultiplayerClient() {
    // The link is ended first because close() still polls the host; after that nothing uses it and
    // it can be destroyed.
    close();
    if (host_) enet_host_destroy(host_);
}

// Ends the connection before returning, waiting for the server up to the goodbye limit, and leaves
// no events for the game. It may run inside a callback of pump(): the emptied queue and zero
// cursor end that loop.
void NetworkMultiplayerClient::close() {
    // Counts what the game will not hear: all of inbox_ and the part of delivering_ past the
    // cursor. With 3 in the inbox and 5 in delivery of which 2 were handed out, 6 are added.
    counters_.eventsDiscarded += inbox_.size() + (delivering_.size() - cursor_);
    inbox_.clear();
    delivering_.clear();
    cursor_ = 0;
    if (wantConnected_ && link_ == Link::Open) {
        wantConnected_ = false;
        // The goodbye goes out while the link is still Open, since send() drops whatever it is
        // given in the Closing state. disconnect() keeps the same order.
        send(net::Goodbye{});
        link_ = Link::Closing;
        closingDeadline_ = secondsNow() + kGoodbyeSeconds;
        // poll() leaves the Closing state when the server disconnects or the deadline passes,
        // which ends this loop; the sleep keeps it from spinning.
        while (link_ == Link::Closing) {
            poll();
            if (link_ == Link::Closing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    } else if (link_ != Link::Offline) {
        // Still connecting, or already closing after disconnect(): there is no further wait for
        // the server here.
        endLink(DisconnectCause::ClientRequest, false);
    }
    wantConnected_ = false;
    // What arrived during the goodbye was never for the game.
    inbox_.clear();
}

void NetworkMultiplayerClient::send(const net::Message& message, uint8_t channel) {
    std::string bytes = net::encode(message);
    // Empty bytes mean there is nothing to put on the wire; the message is dropped and the caller
    // is not told.
    if (bytes.empty()) return;
    // While connecting, messages wait in outbox_ in the order they were sent, already encoded.
    // Offline or closing, they are dropped, so callers that need an answer check the connection
    // first.
    if (link_ != Link::Open) {
        if (link_ == Link::Connecting) outbox_.emplace_back(channel, std::move(bytes));
        return;
    }
    // The stream channel goes unreliable, so a lost packet is not sent again; everything on the
    // other channels is reliable.
    const uint32_t flags = channel == net::kStreamChannel ? 0 : ENET_PACKET_FLAG_RELIABLE;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
    // ENet owns the packet once it has accepted it; on failure it stays ours and must be destroyed
    // here.
    if (enet_peer_send(peer_, channel, packet) != 0) enet_packet_destroy(packet);
    if (!holding_) enet_host_flush(host_);
}

// While held, messages are still handed to ENet but not pushed onto the network by send(), so
// several can share a datagram. Releasing the hold flushes them together. A poll() in between may
// send them earlier.
void NetworkMultiplayerClient::holdSends(bool hold) {
    holding_ = hold;
    if (!hold) flush();
}

void NetworkMultiplayerClient::flush() {
    if (host_ && (link_ == Link::Open || link_ == Link::Closing)) enet_host_flush(host_);
}

// True means the request was taken, not that the server was reached: when the link cannot be
// opened, the result is still true and the disconnection follows through the queue.
bool NetworkMultiplayerClient::connect(const ConnectionSettings& settings, std::string gameVersion) {
    // The server's view is asked as well as the game's, because a Joined may have arrived that
    // pump() has not delivered yet.
    if (inRoom() || serverInRoom_ || joinsWaiting_ > 0) return false;
    if (wantConnected_) {
        // Confirmed again after whatever the server has said so far.
        inbox_.push_back({net::Welcome{}});
        return true;
    }
    wantConnected_ = true;
    // A new connection goes to the server the game was given: a room elsewhere was reached by a
    // redirect for that room only, and that server may have gone since.
    server_ = home_;
    // Kept as a member because startResume() and follow() say the same hello again on their new
    // connections.
    hello_ = {settings.appId, settings.region, std::move(gameVersion), userId_, nickName_};
    refusal_.clear();
    if (!net::transportReady()) return endLink(DisconnectCause::ConnectionLost, false), true;
    if (host_ && link_ == Link::Offline) {
        // A new connection on a new local port. The last one may have ended before the server let go
        // (a goodbye past its wait, a drop): what the server still sends it, its own goodbye above
        // all, would otherwise reach the new connection's peer and could be taken for its own.
        enet_host_destroy(host_);
        host_ = nullptr;
    }
    if (!host_) {
        // A null address makes a host that only connects out, and it has one peer slot. The
        // previous peer must therefore be gone before openLink() can get another.
        host_ = enet_host_create(nullptr, 1, net::kChannelCount, 0, 0);
        if (!host_) return endLink(DisconnectCause::ConnectionLost, false), true;
        // ENet refuses packets above this size, so a message longer than the wire limit is not
        // assembled in memory.
        host_->maximumPacketSize = net::WireLimits{}.maxMessageBytes;
    }
    if (!openLink()) return endLink(DisconnectCause::ConnectionLost, false), true;
    // The link is still connecting, so this goes into outbox_ as its first entry and reaches the
    // server ahead of any request the game makes next.
    send(hello_);
    return true;
}

// Starts a connection to server_ and returns without waiting for the answer; poll() sees it open
// or fail. On false the link state is unchanged, and the caller has to end the link.
bool NetworkMultiplayerClient::openLink() {
    ENetAddress address{};
    // The name lookup can block the calling thread until the resolver answers.
    if (enet_address_set_host(&address, server_.host.c_str()) != 0) {
        refusal_ = "the server \"" + server_.host + "\" is not known";
        return false;
    }
    address.port = server_.port;
    peer_ = enet_host_connect(host_, &address, net::kChannelCount, 0);
    if (!peer_) return false;
    // A server that does not answer is given up within seconds, not ENet's half a minute.
    enet_peer_timeout(peer_, 0, 3000, 10000);
    link_ = Link::Connecting;
    // Sends the connect request now instead of at the next poll().
    enet_host_flush(host_);
    return true;
}

// The connection dropped while in a room: connect again and ask for the kept place, the game's
// requests meanwhile waiting to follow.
void NetworkMultiplayerClient::startResume() {
    // The deadline is set by the first attempt only. Later attempts run against the same one, so
    // repeated failures cannot stretch the grace time.
    if (!resuming_) resumeDeadline_ = secondsNow() + reconnectGraceSeconds_;
    resuming_ = true;
    peer_ = nullptr;
    // The waiting requests are set aside so that hello and the resume request are queued ahead of
    // them: the server has to give the place back before it can act on a call made in the room.
    std::vector<std::pair<uint8_t, std::string>> waiting = std::move(outbox_);
    outbox_.clear();
    if (!openLink()) return endLink(DisconnectCause::ConnectionLost, false);
    send(hello_);
    send(net::Resume{seatToken_});
    for (auto& item : waiting)
        outbox_.push_back(std::move(item));
}

// Only an answer to this client's own random join is followed, to a well-formed address; anything
// else fails the join. The rooms' connection moves; the services' (accounts, chat) stay with the
// server the game was given, and their pinned identity with them.
void NetworkMultiplayerClient::follow(const net::Redirect& redirect) {
    ServerAddress target;
    // parseServerAddress() stands last, so `target` is used only when every condition held. On
    // refusal the join counts as answered, and the game hears it as a failed random join.
    if (moving_ || serverInRoom_ || joinsWaiting_ == 0 || !parseServerAddress(redirect.address, target)) {
        joinsWaiting_ = std::max(0, joinsWaiting_ - 1);
        inbox_.push_back({net::JoinFailed{net::JoinRequest::Random, JoinError::NoMatchingRoom,
                                          "The server offered a room elsewhere that cannot be reached."}});
        return;
    }
    // What was sent to the old server goes out first: a disconnect drops what is still queued.
    flush();
    // This raises no disconnect event and frees the peer slot at once, so openLink() can use it
    // and poll() does not take the move for a lost connection.
    if (peer_) enet_peer_disconnect_now(peer_, 0);
    peer_ = nullptr;
    outbox_.clear();
    // The kept place belonged to the server being left; the next one sends its own token.
    seatToken_.clear();
    server_ = target;
    // Until the room answers, arrive() hides the new server's welcome and reports a failed join as
    // a random one.
    moving_ = true;
    if (!openLink()) return endLink(DisconnectCause::ConnectionLost, false);
    send(hello_);
    // Sent directly, not through requestJoin(): the random join is still counted in joinsWaiting_
    // and this answers it, so counting again would leave one waiting forever.
    send(net::JoinRoom{redirect.room});
}

// Breaks an open link on this side and then takes the course of a lost connection: back to the
// kept place when there is one, otherwise a ConnectionLost event.
void NetworkMultiplayerClient::interruptConnection() {
    if (link_ != Link::Open) return;
    enet_peer_disconnect_now(peer_, 0);
    peer_ = nullptr;
    if (serverInRoom_ && !seatToken_.empty() && reconnectGraceSeconds_ > 0)
        startResume();
    else
        endLink(DisconnectCause::ConnectionLost, false);
}

// Like close() but without waiting: it returns while the link is Closing, and later calls of
// poll() finish it. Events already queued are still delivered, the disconnection last.
bool NetworkMultiplayerClient::disconnect() {
    if (!wantConnected_) return false;
    wantConnected_ = false;
    if (link_ == Link::Open) {
        send(net::Goodbye{});
        link_ = Link::Closing;
        closingDeadline_ = secondsNow() + kGoodbyeSeconds;
    } else {
        endLink(DisconnectCause::ClientRequest, false);
    }
    return true;
}

// Ends the link at once with the given cause and without a goodbye message. It also cuts short a
// goodbye still waiting, when wantConnected_ is already false but the link is not Offline.
void NetworkMultiplayerClient::dropConnection(DisconnectCause cause) {
    if (!wantConnected_ && link_ == Link::Offline) return;
    wantConnected_ = false;
    endLink(cause, true);
}

// The connection is over: this device hears left-room when the server had it in a room and did not
// say it left, then disconnected.
void NetworkMultiplayerClient::endLink(DisconnectCause cause, bool notifyServer) {
    if (peer_) {
        // A peer still connecting has no server to tell, and a silent end was asked for otherwise;
        // both are reset locally, and the server finds out by itself.
        if (notifyServer && link_ != Link::Connecting) {
            flush();  // a disconnect drops what is still queued
            enet_peer_disconnect_now(peer_, 0);
        } else {
            enet_peer_reset(peer_);
        }
    }
    peer_ = nullptr;
    link_ = Link::Offline;
    outbox_.clear();
    resuming_ = false;
    moving_ = false;
    seatToken_.clear();
    joinsWaiting_ = 0;
    leaveAsked_ = false;
    wantConnected_ = false;
    // Queued ahead of the disconnection so the game leaves the room first. inbox_ is not cleared
    // here, so a Joined still waiting in it is heard before this.
    if (serverInRoom_) inbox_.push_back({net::LeftRoom{}});
    serverInRoom_ = false;
    serverActor_ = serverMaster_ = 0;
    // deliver() looks at the flag first and does not read the message of such an event.
    inbox_.push_back({net::Message{}, true, cause});
}

void NetworkMultiplayerClient::poll() {
    if (!host_ || link_ == Link::Offline) return;
    ENetEvent event;
    // The link is checked again each round because handling an event can take it offline. The zero
    // timeout makes this return at once when nothing is waiting.
    while (link_ != Link::Offline && enet_host_service(host_, &event, 0) > 0) {
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                link_ = Link::Open;
                // These bytes were encoded when they were queued, so they go straight to ENet in
                // their old order, with one flush after the last.
                for (auto& [channel, bytes] : outbox_) {
                    const uint32_t flags = channel == net::kStreamChannel ? 0 : ENET_PACKET_FLAG_RELIABLE;
                    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
                    if (enet_peer_send(peer_, channel, packet) != 0) enet_packet_destroy(packet);
                }
                outbox_.clear();
                enet_host_flush(host_);
                break;
            case ENET_EVENT_TYPE_RECEIVE: {
                const std::string_view bytes(reinterpret_cast<const char*>(event.packet->data),
                                             event.packet->dataLength);
                // `bytes` points into the packet, so decoding has to come before the packet is
                // destroyed.
                net::DecodeResult r = net::decode(bytes);
                enet_packet_destroy(event.packet);
                // What does not decode, or is of a kind that only clients send, is ignored and the
                // connection goes on.
                if (r && !net::isClientMessage(net::kindOf(r.message))) arrive(std::move(r.message));
                break;
            }
            case ENET_EVENT_TYPE_DISCONNECT: {
                const bool asked = link_ == Link::Closing;
                // ENet has already let go of this peer, so it is cleared before endLink() could
                // reset it.
                peer_ = nullptr;
                const auto reason = static_cast<net::DisconnectReason>(event.data);
                // Lost, not closed by the server: try to come back to the kept place.
                const bool lost = event.data == 0 && !asked;
                // A first loss needs a room, a seat token and a grace time; a failed attempt to
                // resume needs only time left. With a grace of 20 s and a loss at second 100, an
                // attempt failing at 119 is followed by another, one failing at 121 ends in
                // ConnectionLost.
                if (lost &&
                    (resuming_ || (serverInRoom_ && !seatToken_.empty() && reconnectGraceSeconds_ > 0)) &&
                    (!resuming_ || secondsNow() < resumeDeadline_)) {
                    startResume();
                    break;
                }
                endLink(asked                                       ? DisconnectCause::ClientRequest
                        : reason == net::DisconnectReason::Shutdown ? DisconnectCause::ServerShutdown
                                                                    : DisconnectCause::ConnectionLost,
                        false);
                break;
            }
            case ENET_EVENT_TYPE_NONE:
                break;
        }
    }
    // The server did not let go in time. The goodbye has been sent, so the peer is dropped without
    // a second notice.
    if (link_ == Link::Closing && secondsNow() > closingDeadline_)
        endLink(DisconnectCause::ClientRequest, false);
}

// What must be known as soon as the server says it, ahead of pump(): the room as the server has it
// (so that connect() and the goodbye know), the answers to pings, and load orders already queued.
void NetworkMultiplayerClient::arrive(net::Message message) {
    if (auto* pong = std::get_if<net::Pong>(&message)) {
        // Tokens grow with each ping, so the highest answered one is kept and an older answer
        // cannot move it back.
        lastPong_ = std::max(lastPong_, pong->token);
        return;
    }
    if (auto* refused = std::get_if<net::Refused>(&message)) {
        // Only the reason is kept; no event is queued for it. The end of the link is reported
        // separately.
        refusal_ = refused->reason;
        return;
    }
    if (auto* seat = std::get_if<net::SeatToken>(&message)) {
        // While resuming, the token of the lost place is kept, because a further attempt has to
        // ask for that same place.
        if (!resuming_) seatToken_ = seat->token;
        return;
    }
    if (auto* redirect = std::get_if<net::Redirect>(&message)) return follow(*redirect);
    // The game was told it is connected on the first link; a second welcome would call
    // onConnectedToMaster() again in the middle of a room or a join.
    if ((resuming_ || moving_) && std::holds_alternative<net::Welcome>(message))
        return;  // the new connection's
    // A successful resume queues nothing, so the listener is not told of the break.
    if (auto* resumed = std::get_if<net::Resumed>(&message)) {
        if (!resuming_) return;
        resuming_ = false;
        // The place is gone: the room has seen this device leave.
        if (!resumed->ok) endLink(DisconnectCause::ConnectionLost, true);
        return;
    }
    // Only the server's view changes here. The game's copy of the room follows in deliver(), in
    // step with the events queued before this one.
    if (auto* joined = std::get_if<net::Joined>(&message)) {
        moving_ = false;
        joinsWaiting_ = std::max(0, joinsWaiting_ - 1);
        serverInRoom_ = true;
        serverActor_ = joined->actorNumber;
        serverMaster_ = joined->masterActorNumber;
    } else if (auto* failed = std::get_if<net::JoinFailed>(&message)) {
        joinsWaiting_ = std::max(0, joinsWaiting_ - 1);
        // The room went (full, closed) before this client reached it: the random join failed.
        if (moving_) failed->request = net::JoinRequest::Random;
        moving_ = false;
    } else if (std::holds_alternative<net::LeftRoom>(message)) {
        serverInRoom_ = false;
        serverActor_ = serverMaster_ = 0;
    } else if (auto* master = std::get_if<net::MasterSwitched>(&message)) {
        serverMaster_ = master->master.actorNumber;
    } else if (auto* load = std::get_if<net::LoadScene>(&message)) {
        // An order for the scene already waiting to be delivered is dropped: two for the same
        // scene before a pump() give one onLoadScene(). An order for a different scene takes its
        // place as the one in flight.
        if (sceneInFlight_ == load->scene) return;
        sceneInFlight_ = load->scene;
    }
    inbox_.push_back({std::move(message)});
}

// Returns the token to compare with the last answered one, or 0 when nothing could be sent. A ping
// made while connecting waits in outbox_, so its round trip includes the connecting.
int32_t NetworkMultiplayerClient::ping() {
    if (link_ != Link::Open && link_ != Link::Connecting) return 0;
    const int32_t token = ++nextToken_;
    send(net::Ping{token});
    return token;
}

// Counts the join as waiting until arrive() or follow() settles it; connect() is refused
// meanwhile. Without a connection the failure goes through the queue, so the listener is not
// called from inside the request.
void NetworkMultiplayerClient::requestJoin(net::JoinRequest request, net::Message message) {
    if (!wantConnected_) {
        inbox_.push_back({net::JoinFailed{request, JoinError::NotConnected, "Not connected to the server."}});
        return;
    }
    ++joinsWaiting_;
    send(message);
}

void NetworkMultiplayerClient::joinRandomRoom() {
    requestJoin(net::JoinRequest::Random, net::JoinRandom{});
}
// The length is checked only when connected, since otherwise requestJoin() reports NotConnected. A
// name refused here is not counted as waiting, because no answer will come for it.
void NetworkMultiplayerClient::createRoom(std::string_view name, const RoomOptions& options) {
    // Names the wire cannot carry are refused here with the server's words.
    if (name.size() > kMaxRoomNameBytes && wantConnected_)
        return inbox_.push_back({net::JoinFailed{
            net::JoinRequest::Create, JoinError::InvalidRoomName,
            "The room name is longer than " + std::to_string(kMaxRoomNameBytes) + " bytes."}});
    requestJoin(net::JoinRequest::Create, net::CreateRoom{std::string(name), options});
}
void NetworkMultiplayerClient::joinRoom(std::string_view name) {
    if (name.size() > kMaxRoomNameBytes && wantConnected_)
        return inbox_.push_back({net::JoinFailed{
            net::JoinRequest::Join, JoinError::InvalidRoomName,
            "The room name is longer than " + std::to_string(kMaxRoomNameBytes) + " bytes."}});
    requestJoin(net::JoinRequest::Join, net::JoinRoom{std::string(name)});
}
// Failures are reported as Join, so they reach onJoinRoomFailed() even when the room would have
// been created.
void NetworkMultiplayerClient::joinOrCreateRoom(std::string_view name, const RoomOptions& options) {
    if (name.size() > kMaxRoomNameBytes && wantConnected_)
        return inbox_.push_back({net::JoinFailed{
            net::JoinRequest::Join, JoinError::InvalidRoomName,
            "The room name is longer than " + std::to_string(kMaxRoomNameBytes) + " bytes."}});
    requestJoin(net::JoinRequest::Join, net::JoinOrCreate{std::string(name), options});
}

// Refused and counted unless this device is the room's master. True means that the change was
// sent, not that it has been applied.
bool NetworkMultiplayerClient::setRoomOpen(bool open) {
    if (!mastersRoom()) {
        ++counters_.roomChangesRefused;
        return false;
    }
    send(net::SetRoomFlag{net::RoomFlag::Open, open});
    return true;
}

bool NetworkMultiplayerClient::setRoomVisible(bool visible) {
    if (!mastersRoom()) {
        ++counters_.roomChangesRefused;
        return false;
    }
    send(net::SetRoomFlag{net::RoomFlag::Visible, visible});
    return true;
}

// A second request is refused until the answer has been delivered or the link ends. The game's
// view of the room stays until LeftRoom is delivered.
bool NetworkMultiplayerClient::leaveRoom() {
    if (!serverInRoom_ || leaveAsked_) return false;
    leaveAsked_ = true;
    send(net::LeaveRoom{});
    return true;
}

bool NetworkMultiplayerClient::loadLevel(std::string_view sceneName) {
    if (sceneName.empty()) return false;
    std::string scene(sceneName);
    // Without a server the order is queued locally and reaches onLoadScene() through pump() like
    // any other, again once per scene in flight.
    if (!wantConnected_) {
        if (sceneInFlight_ != scene) {
            sceneInFlight_ = scene;
            inbox_.push_back({net::LoadScene{std::move(scene)}});
        }
        return true;
    }
    // Through the server even for this device alone, so the order stays as sent.
    if (mastersRoom()) destroyedSceneViews_.clear();
    // Another device's order for this scene is already queued, so a device that is not the master
    // has nothing to add; the master sends even then.
    if (sceneInFlight_ == scene && !mastersRoom()) return true;
    send(net::LoadLevel{std::move(scene)});
    return true;
}

// One search at a time: the flag is cleared when the list or a disconnection is delivered, not
// when it arrives. A list over the wire limit is refused before anything is sent.
bool NetworkMultiplayerClient::findFriends(const std::vector<std::string>& userIds) {
    if (!wantConnected_ || friendSearchWaiting_) return false;
    if (userIds.size() > net::WireLimits{}.maxFriends) return false;
    friendSearchWaiting_ = true;
    send(net::FindFriends{userIds});
    return true;
}

// Judges a view id by what has been delivered so far: Live with its owner, Gone, or Unheard when
// another device may have spawned it and the news is still on its way. `owner` stays 0 for Gone.
NetworkMultiplayerClient::Known NetworkMultiplayerClient::knowledgeOf(ViewId id, ActorNumber& owner) const {
    owner = 0;
    // Scene views exist without a spawn message, so they are live unless recorded as destroyed,
    // and they belong to the current master.
    if (id > kNoView && id < kFirstSpawnedViewId) {
        if (destroyedSceneViews_.contains(id)) return Known::Gone;
        owner = masterActorNumber_;
        return Known::Live;
    }
    if (const auto it = objects_.find(id); it != objects_.end()) {
        owner = it->second;
        return Known::Live;
    }
    if (id < kFirstSpawnedViewId) return Known::Gone;
    // Each actor has its own block of ids: kFirstSpawnedViewId falls to actor 1, and the id
    // kViewIdsPerActor above it to actor 2. Smaller ids were turned away above, so the difference
    // is not negative.
    const ActorNumber rangeOwner = (id - kFirstSpawnedViewId) / kViewIdsPerActor + 1;
    if (rangeOwner > kMaxSpawningActor) return Known::Gone;
    if (rangeOwner == actorNumber_) return Known::Gone;  // this device's own: it knows all of them
    const auto heard = highestHeard_.find(rangeOwner);
    // An actor hands out its ids in rising order. If the fifth id of an actor has been heard, a
    // missing fourth was destroyed, while a seventh may still arrive.
    if (heard != highestHeard_.end() && id <= heard->second) return Known::Gone;
    owner = rangeOwner;
    return Known::Unheard;
}

// Gives the id back at once, without waiting for the server, and does not call the listener. A
// refused spawn uses up no id.
ViewId NetworkMultiplayerClient::instantiate(std::string_view templateName, Vec3 position, Quat rotation,
                                             std::vector<Value> data) {
    const ViewId first = firstViewIdOf(actorNumber_);
    const bool valid = !templateName.empty() && areNetworkValues(data) &&
                       templateName.size() <= net::WireLimits{}.maxStringBytes &&
                       data.size() <= net::WireLimits{}.maxValues;
    // Ids are not reused within a stay in a room, so the last term refuses the spawn once the
    // actor's whole block has been handed out, before it could run into the next actor's.
    if (!sendsToRoom() || !valid || first == kNoView || nextViewId_ - first >= kViewIdsPerActor) {
        ++counters_.spawnsRefused;
        return kNoView;
    }
    const ViewId id = nextViewId_++;
    // Recorded before the server confirms, so this device can stream, call and destroy the view
    // immediately.
    objects_[id] = actorNumber_;
    send(net::Instantiate{id, std::string(templateName), position, rotation, std::move(data)});
    return id;
}

// Takes the next id below the spawned range, or kNoView when those are used up. Nothing is sent to
// other devices about it.
ViewId NetworkMultiplayerClient::allocateSceneViewId() {
    if (nextSceneViewId_ >= kFirstSpawnedViewId) return kNoView;
    return nextSceneViewId_++;
}

SendStatus NetworkMultiplayerClient::destroy(ViewId viewId) {
    if (!sendsToRoom()) {
        ++counters_.destroysRefused;
        return SendStatus::NotInRoom;
    }
    ActorNumber owner = 0;
    // Only the owner destroys, and this device knows every view it owns.
    if (knowledgeOf(viewId, owner) != Known::Live) {
        ++counters_.destroysRefused;
        return SendStatus::UnknownView;
    }
    if (owner != actorNumber_) {
        ++counters_.destroysNotOwner;
        return SendStatus::NotOwner;
    }
    // A scene view counts as live until listed, so its destruction has to be remembered; for a
    // spawned one, removing the entry is enough. A second destroy of either gives UnknownView.
    if (viewId < kFirstSpawnedViewId)
        destroyedSceneViews_.insert(viewId);
    else
        objects_.erase(viewId);
    send(net::Destroy{viewId});
    return SendStatus::Sent;
}

// Does not run the method itself: runLocally tells the caller to do so. recipients is an estimate
// from the players this device has been told of.
RemoteCallResult NetworkMultiplayerClient::rpc(ViewId viewId, std::string_view method, RpcTarget target,
                                               std::vector<Value> args) {
    RemoteCallResult result;
    if (!sendsToRoom()) {
        ++counters_.callsWithoutRoom;
        return result;
    }
    const net::WireLimits limits;
    if (method.empty() || !areNetworkValues(args) || method.size() > limits.maxStringBytes ||
        args.size() > limits.maxValues) {
        ++counters_.callsRefused;
        result.status = SendStatus::BadArguments;
        return result;
    }
    // A view of another device not heard of yet may be on its way: the server judges it.
    ActorNumber owner = 0;
    if (knowledgeOf(viewId, owner) == Known::Gone) {
        ++counters_.callsRefused;
        result.status = SendStatus::UnknownView;
        return result;
    }
    result.status = SendStatus::Sent;
    ++counters_.callsSent;
    // players_ includes this device: with four players in the room, three others receive the call.
    const auto others = static_cast<int32_t>(players_.size()) - 1;
    switch (target) {
        case RpcTarget::All:
        case RpcTarget::AllBuffered:
            result.runLocally = true;
            result.recipients = others;
            break;
        case RpcTarget::Others:
        case RpcTarget::OthersBuffered:
            result.recipients = others;
            break;
        case RpcTarget::MasterClient:
            // As the server will route it, which may be ahead of what this device has delivered.
            if (mastersRoom())
                result.runLocally = true;
            else
                result.recipients = 1;
            break;
    }
    // The master's own call to the master runs here only; nobody else needs it.
    if (target != RpcTarget::MasterClient || !result.runLocally)
        send(net::Rpc{viewId, target, std::string(method), std::move(args)});
    return result;
}

// Needs a view known to be live and owned here, where rpc() lets one not heard of yet through.
// Sent says that the values were handed on, not that they arrived.
SendStatus NetworkMultiplayerClient::sendStream(ViewId viewId, std::vector<Value> values) {
    if (!sendsToRoom()) {
        ++counters_.streamsWithoutRoom;
        return SendStatus::NotInRoom;
    }
    if (!areNetworkValues(values) || values.size() > net::WireLimits{}.maxValues) {
        ++counters_.streamsRefused;
        return SendStatus::BadArguments;
    }
    ActorNumber owner = 0;
    if (knowledgeOf(viewId, owner) != Known::Live) {
        ++counters_.streamsRefused;
        return SendStatus::UnknownView;
    }
    if (owner != actorNumber_) {
        ++counters_.streamsNotOwner;
        return SendStatus::NotOwner;
    }
    ++counters_.streamsSent;
    send(net::Stream{viewId, std::move(values)}, net::kStreamChannel);
    return SendStatus::Sent;
}

// Clears the game's view only. The server's view is kept by arrive() and endLink() and may already
// describe the next room.
void NetworkMultiplayerClient::clearRoomView() {
    roomName_.clear();
    maxPlayers_ = 0;
    actorNumber_ = 0;
    masterActorNumber_ = 0;
    players_.clear();
    objects_.clear();
    highestHeard_.clear();
    destroyedSceneViews_.clear();
    nextViewId_ = kNoView;
}

// Updates the game's view before calling the listener, so a callback that asks for the room or
// sends a request sees the state it is being told about.
void NetworkMultiplayerClient::deliver(Event& event, MultiplayerListener& listener, bool& stop) {
    if (event.disconnected) {
        connected_ = false;
        friendSearchWaiting_ = false;
        clearRoomView();
        listener.onDisconnected(event.cause);
        return;
    }
    // The generic handler at the end takes message types with no handler of their own; an exact
    // match is preferred over it.
    std::visit(Overloaded{
                   [&](net::Welcome&) {
                       connected_ = true;
                       listener.onConnectedToMaster();
                   },
                   [&](net::JoinFailed& e) {
                       switch (e.request) {
                           case net::JoinRequest::Random:
                               listener.onJoinRandomFailed(e.code, e.message);
                               break;
                           case net::JoinRequest::Create:
                               listener.onCreateRoomFailed(e.code, e.message);
                               break;
                           case net::JoinRequest::Join:
                               listener.onJoinRoomFailed(e.code, e.message);
                               break;
                       }
                   },
                   [&](net::Joined& e) {
                       // Nothing of an earlier room may remain: its views and highest ids would be
                       // read as this room's.
                       clearRoomView();
                       roomName_ = e.roomName;
                       maxPlayers_ = e.maxPlayers;
                       actorNumber_ = e.actorNumber;
                       masterActorNumber_ = e.masterActorNumber;
                       players_ = std::move(e.players);
                       nextViewId_ = firstViewIdOf(actorNumber_);
                       leaveAsked_ = false;
                       listener.onJoinedRoom();
                   },
                   [&](net::LeftRoom&) {
                       clearRoomView();
                       leaveAsked_ = false;
                       listener.onLeftRoom();
                   },
                   [&](net::PlayerEntered& e) {
                       players_.push_back(e.player);
                       listener.onPlayerEntered(e.player);
                   },
                   [&](net::PlayerLeft& e) {
                       const ActorNumber actor = e.player.actorNumber;
                       std::erase_if(players_,
                                     [actor](const PlayerInfo& p) { return p.actorNumber == actor; });
                       listener.onPlayerLeft(e.player);
                   },
                   [&](net::MasterSwitched& e) {
                       masterActorNumber_ = e.master.actorNumber;
                       listener.onMasterClientSwitched(e.master);
                   },
                   [&](net::LoadScene& e) {
                       // Cleared only when it still names this scene. If orders for A and then B
                       // are waiting, delivering A leaves B in flight, so a repeated B is still
                       // dropped.
                       if (sceneInFlight_ == e.scene) sceneInFlight_.clear();
                       // Scene objects destroyed in the previous scene exist again in the new one.
                       destroyedSceneViews_.clear();
                       // Ends the current pump() after this event, so the spawns and calls queued
                       // behind it wait for the next one, when the game has had the chance to
                       // change scenes.
                       stop = true;
                       listener.onLoadScene(e.scene);
                   },
                   [&](net::FriendList& e) {
                       friendSearchWaiting_ = false;
                       listener.onFriendList(e.friends);
                   },
                   [&](net::Spawned& e) {
                       objects_[e.spawn.viewId] = e.spawn.owner;
                       ViewId& highest = highestHeard_[e.spawn.owner];
                       // The maximum keeps the mark from falling if a lower id of the same owner
                       // is delivered later; knowledgeOf() relies on that.
                       highest = std::max(highest, e.spawn.viewId);
                       listener.onSpawn(e.spawn);
                   },
                   [&](net::Destroyed& e) {
                       if (e.viewId < kFirstSpawnedViewId)
                           destroyedSceneViews_.insert(e.viewId);
                       else
                           objects_.erase(e.viewId);
                       listener.onDestroy(e.viewId, e.destroyedBy);
                   },
                   [&](net::RemoteCalled& e) { listener.onRemoteCall(e.call); },
                   [&](net::Streamed& e) { listener.onStream(e.packet); },
                   [&](auto&) {},
               },
               event.message);
}

// Services the network, then delivers queued events in order until the queue is empty, paused or
// stopped by a scene load. The result counts the events this call handed out, not those of a
// pump() made inside a callback.
std::size_t NetworkMultiplayerClient::pump(MultiplayerListener& listener) {
    // The connection is kept serviced while the queue is paused; what arrives waits in order.
    poll();
    if (!queueRunning_) return 0;
    // With everything delivered, the two buffers just trade places. Otherwise the new events go
    // behind the rest: if a scene load left 3 undelivered and 4 have arrived, the 3 come first.
    if (cursor_ == delivering_.size()) {
        delivering_.clear();
        cursor_ = 0;
        std::swap(delivering_, inbox_);
    } else {
        std::move(inbox_.begin(), inbox_.end(), std::back_inserter(delivering_));
        inbox_.clear();
    }
    std::size_t delivered = 0;
    bool stop = false;
    // Index-based, each event moved out before its callback, so a listener that pumps again from
    // inside a callback continues the same queue.
    while (!stop && queueRunning_ && cursor_ < delivering_.size()) {
        Event event = std::move(delivering_[cursor_++]);
        ++delivered;
        deliver(event, listener, stop);
    }
    // Also holds after close() in a callback, which leaves both at zero. A remainder is kept with
    // its cursor for the next call.
    if (cursor_ == delivering_.size()) {
        delivering_.clear();
        cursor_ = 0;
    }
    return delivered;
}

}  // namespace hv
