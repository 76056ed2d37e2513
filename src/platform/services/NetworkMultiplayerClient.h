// The multiplayer service over the network: one device's client of a halvicor-server, speaking the
// wire format of net/Protocol.h over ENet. Like the in-process client, nothing reaches the game from
// inside a call: what the server sends waits until pump(), which also services the connection.
//
// The answers that must come at once (the view id of a spawn, whether this device may stream to or
// destroy an object, whether it may change the room's flags) come from the room as this device has
// heard it; the server checks every request again and relays only what passes. A device numbers its
// spawns from its actor's range (firstViewIdOf), so an id needs no round trip.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/services/MultiplayerService.h"
#include "platform/services/net/Protocol.h"
#include "platform/services/net/Transport.h"

struct _ENetHost;
struct _ENetPeer;

namespace hv {

struct ServerAddress {
    std::string host;  // name, IPv4 or IPv6 address (written [addr]:port on a command line)
    uint16_t port = 0;
};

// "HOST:PORT" with a port from 1 to 65535; false (and out untouched) otherwise.
bool parseServerAddress(std::string_view text, ServerAddress& out);

class NetworkMultiplayerClient final : public MultiplayerService {
public:
    explicit NetworkMultiplayerClient(ServerAddress server);
    // Says goodbye when connected (close()).
    ~NetworkMultiplayerClient() override;
    NetworkMultiplayerClient(const NetworkMultiplayerClient&) = delete;
    NetworkMultiplayerClient& operator=(const NetworkMultiplayerClient&) = delete;

    // Tells the server goodbye and waits a moment (bounded) for it to let go; what was never delivered
    // is counted in eventsDiscarded. Nothing is delivered afterwards.
    void close();
    // Loses the connection as a network failure would: the server is told nothing more, and this
    // device hears left-room if it was in one, then disconnected(cause).
    void dropConnection(DisconnectCause cause = DisconnectCause::ConnectionLost);
    // How long this client tries to take its place back after its connection drops while in a room
    // (the server keeps it for its own grace); meanwhile the game sees nothing but the room going on.
    // 0: a drop is a leave at once.
    void setReconnectGrace(double seconds) { reconnectGraceSeconds_ = seconds > 0 ? seconds : 0; }
    // Breaks the connection as a network failure would, without telling the server; the client then
    // tries to come back as it would after a real drop.
    void interruptConnection();
    // True while it is trying to take its place back.
    bool resuming() const { return resuming_; }
    // Takes what arrived into the queue pump() delivers and sends what waits, without delivering.
    void poll();
    // Asks the server to answer once it has handled everything sent before; 0 when not connected.
    int32_t ping();
    bool answered(int32_t token) const { return token != 0 && lastPong_ >= token; }
    // True while a connection is being opened, open, or being closed.
    bool linked() const { return link_ != Link::Offline; }
    // True once the transport's connection is open (and while it is being closed).
    bool connectedToServer() const { return link_ == Link::Open || link_ == Link::Closing; }
    // The reason of the server's last refusal, for the log.
    const std::string& refusal() const { return refusal_; }

    void setUserId(std::string userId) override { userId_ = std::move(userId); }
    const std::string& userId() const override { return userId_; }
    void setNickName(std::string nickName) override { nickName_ = std::move(nickName); }
    const std::string& nickName() const override { return nickName_; }

    bool connect(const ConnectionSettings& settings, std::string gameVersion) override;
    bool disconnect() override;
    void joinRandomRoom() override;
    void createRoom(std::string_view name, const RoomOptions& options) override;
    void joinRoom(std::string_view name) override;
    void joinOrCreateRoom(std::string_view name, const RoomOptions& options) override;
    bool setRoomOpen(bool open) override;
    bool setRoomVisible(bool visible) override;
    bool leaveRoom() override;
    bool loadLevel(std::string_view sceneName) override;
    bool findFriends(const std::vector<std::string>& userIds) override;

    bool isConnected() const override { return connected_; }
    bool inRoom() const override { return actorNumber_ != 0; }
    bool isMasterClient() const override { return inRoom() && actorNumber_ == masterActorNumber_; }
    const std::string& roomName() const override { return roomName_; }
    int32_t playerCount() const override { return static_cast<int32_t>(players_.size()); }
    int32_t maxPlayers() const override { return maxPlayers_; }
    ActorNumber actorNumber() const override { return actorNumber_; }
    ActorNumber masterActorNumber() const override { return masterActorNumber_; }
    const std::vector<PlayerInfo>& players() const override { return players_; }

    ViewId instantiate(std::string_view templateName, Vec3 position, Quat rotation,
                       std::vector<Value> data = {}) override;
    ViewId allocateSceneViewId() override;
    void resetSceneViewIds() override { nextSceneViewId_ = 1; }
    SendStatus destroy(ViewId viewId) override;
    RemoteCallResult rpc(ViewId viewId, std::string_view method, RpcTarget target,
                         std::vector<Value> args = {}) override;
    SendStatus sendStream(ViewId viewId, std::vector<Value> values) override;
    int32_t sendRate() const override { return sendRate_; }
    void setSendRate(int32_t perSecond) override { sendRate_ = perSecond < 1 ? 1 : perSecond; }

    MultiplayerCounters counters() const override { return counters_; }
    std::size_t pump(MultiplayerListener& listener) override;
    void holdSends(bool hold) override;
    void setMessageQueueRunning(bool running) override { queueRunning_ = running; }
    bool isMessageQueueRunning() const override { return queueRunning_; }

private:
    enum class Link : uint8_t { Offline, Connecting, Open, Closing };
    // A server message, or one this client makes itself (a refusal it can tell at once, the end of
    // the connection).
    struct Event {
        net::Message message;
        bool disconnected = false;
        DisconnectCause cause = DisconnectCause::ClientRequest;
    };

    void send(const net::Message& message, uint8_t channel = net::kReliableChannel);
    void flush();
    void requestJoin(net::JoinRequest request, net::Message message);
    void arrive(net::Message message);
    void endLink(DisconnectCause cause, bool notifyServer);
    bool openLink();
    void startResume();
    void follow(const net::Redirect& redirect);
    void deliver(Event& event, MultiplayerListener& listener, bool& stop);
    // Whether a view lives as far as this device can tell: Live, Gone (or never made), or Unheard (in
    // another actor's range above anything heard of it: it may be on its way).
    enum class Known : uint8_t { Live, Gone, Unheard };
    Known knowledgeOf(ViewId id, ActorNumber& owner) const;
    bool sendsToRoom() const { return inRoom() && !leaveAsked_; }
    bool mastersRoom() const { return serverInRoom_ && serverActor_ == serverMaster_ && !leaveAsked_; }
    void clearRoomView();

    ServerAddress home_;    // the server the game was given
    ServerAddress server_;  // the one the rooms' connection goes to (another after a redirect)
    _ENetHost* host_ = nullptr;
    _ENetPeer* peer_ = nullptr;
    Link link_ = Link::Offline;
    double closingDeadline_ = 0;
    std::vector<std::pair<uint8_t, std::string>> outbox_;  // sent before the connection opened

    // What this device has asked for, ahead of the answers.
    bool wantConnected_ = false;
    net::Hello hello_;
    int32_t joinsWaiting_ = 0;
    bool leaveAsked_ = false;
    // The room as the server last said, ahead of pump(): what the requests that the server checks
    // again are judged by.
    bool serverInRoom_ = false;
    ActorNumber serverActor_ = 0;
    ActorNumber serverMaster_ = 0;
    int32_t nextToken_ = 0;
    int32_t lastPong_ = 0;
    std::string refusal_;
    std::string seatToken_;
    double reconnectGraceSeconds_ = 20;
    bool resuming_ = false;
    double resumeDeadline_ = 0;
    // A random join answered with another server's room: the rooms' connection moved there and
    // joins it; the game hears only the join's outcome, as the random join's.
    bool moving_ = false;
    bool holding_ = false;  // sends wait for holdSends(false) or the next pump

    std::vector<Event> inbox_;
    std::vector<Event> delivering_;
    std::size_t cursor_ = 0;
    bool queueRunning_ = true;
    std::string sceneInFlight_;  // a load order queued and not yet delivered

    // This device's view, changed only by pump().
    bool connected_ = false;
    std::string userId_;
    std::string nickName_;
    std::string roomName_;
    int32_t maxPlayers_ = 0;
    ActorNumber actorNumber_ = 0;
    ActorNumber masterActorNumber_ = 0;
    std::vector<PlayerInfo> players_;
    bool friendSearchWaiting_ = false;
    std::unordered_map<ViewId, ActorNumber> objects_;       // live spawned objects and their owners
    std::unordered_map<ActorNumber, ViewId> highestHeard_;  // per owner; spawns come in creation order
    std::unordered_set<ViewId> destroyedSceneViews_;
    ViewId nextViewId_ = kNoView;
    ViewId nextSceneViewId_ = 1;
    int32_t sendRate_ = kDefaultSendRate;
    MultiplayerCounters counters_;
};

}  // namespace hv
