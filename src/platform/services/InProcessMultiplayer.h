// The multiplayer service run inside the process: one hub shared by the devices of the process, and
// one client per device's world. The hub plays the part of the server: it decides room membership,
// the master client, view ids and ownership, and queues every message for the clients, which hand them
// to their world in pump(). The hub may be used from several threads; each client from one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/services/MultiplayerService.h"

namespace hv {

struct RoomListing {
    std::string name;
    std::string gameVersion;
    int32_t playerCount = 0;
    int32_t maxPlayers = 0;
    bool isOpen = true;
    bool isVisible = true;
    std::string scene;  // what the master last loaded for the room
};

class InProcessMultiplayerHub {
public:
    InProcessMultiplayerHub();
    ~InProcessMultiplayerHub();
    InProcessMultiplayerHub(const InProcessMultiplayerHub&) = delete;
    InProcessMultiplayerHub& operator=(const InProcessMultiplayerHub&) = delete;

    // Every room of every application and version, in creation order.
    std::vector<RoomListing> rooms() const;
    // Sum over every client the hub has served, closed ones included.
    MultiplayerCounters totals() const;

private:
    friend class InProcessMultiplayerClient;
    struct Peer;
    struct Room;
    struct Realm;
    struct State;

    mutable std::mutex mutex_;
    std::unique_ptr<State> state_;
};

class InProcessMultiplayerClient final : public MultiplayerService {
public:
    explicit InProcessMultiplayerClient(std::shared_ptr<InProcessMultiplayerHub> hub);
    // Leaves the room and disconnects, so the other devices see this one leave.
    ~InProcessMultiplayerClient() override;
    InProcessMultiplayerClient(const InProcessMultiplayerClient&) = delete;
    InProcessMultiplayerClient& operator=(const InProcessMultiplayerClient&) = delete;

    // Loses the connection as a network failure would: left-room if in one, then disconnected(cause).
    void dropConnection(DisconnectCause cause = DisconnectCause::ConnectionLost);

    // For a hub that serves clients numbering their own spawns (the network server): spawns with the
    // id the client chose, accepted only inside the range of this device's actor number
    // (firstViewIdOf), above every id it proposed before in this room and not live. A hub numbers its
    // spawns one way only: this one, or instantiate().
    ViewId instantiateAs(ViewId proposed, std::string_view templateName, Vec3 position, Quat rotation,
                         std::vector<Value> data);
    // Called, under the hub's lock, whenever an event is queued for this client: it may note that the
    // client needs a pump, but must not call the hub.
    void setWakeup(std::function<void()> wake);

    void setUserId(std::string userId) override;
    const std::string& userId() const override { return userId_; }
    void setNickName(std::string nickName) override;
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

    MultiplayerCounters counters() const override;
    std::size_t pump(MultiplayerListener& listener) override;
    void setMessageQueueRunning(bool running) override { queueRunning_ = running; }
    bool isMessageQueueRunning() const override { return queueRunning_; }

private:
    using Peer = InProcessMultiplayerHub::Peer;
    using Room = InProcessMultiplayerHub::Room;
    using State = InProcessMultiplayerHub::State;
    enum class JoinKind : uint8_t { Random, Create, Join, JoinOrCreate };
    void requestJoin(JoinKind kind, std::string_view name, const RoomOptions& options);
    void clearRoomView();

    std::shared_ptr<InProcessMultiplayerHub> hub_;
    std::unique_ptr<Peer> peer_;

    // This device's view, changed only by pump() on the world's thread.
    bool connected_ = false;
    std::string userId_;
    std::string nickName_;
    std::string roomName_;
    int32_t maxPlayers_ = 0;
    ActorNumber actorNumber_ = 0;
    ActorNumber masterActorNumber_ = 0;
    std::vector<PlayerInfo> players_;
    bool friendSearchWaiting_ = false;
    ViewId nextSceneViewId_ = 1;
    int32_t sendRate_ = kDefaultSendRate;
    bool queueRunning_ = true;
};

}  // namespace hv
