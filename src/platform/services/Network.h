// The multiplayer client of one world and everything that joins it to the scene: network views,
// networked spawn and destroy, remote calls run on components by name, state streams at the send
// rate, and the room callbacks handed to the behaviours that listen for them. Everything arrives
// during the world's tick, at the start of the frame.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/services/MultiplayerService.h"
#include "platform/services/NetworkView.h"

namespace hv {

// Behaviours that want the room callbacks implement this; every active, enabled one is told, in
// creation order.
class NetworkCallbacks {
public:
    virtual ~NetworkCallbacks() = default;
    virtual void onConnectedToMaster() {}
    virtual void onDisconnected(const std::string& /*cause*/) {}
    virtual void onJoinRandomFailed(int32_t /*code*/, const std::string& /*message*/) {}
    virtual void onCreateRoomFailed(int32_t /*code*/, const std::string& /*message*/) {}
    virtual void onJoinRoomFailed(int32_t /*code*/, const std::string& /*message*/) {}
    virtual void onJoinedRoom() {}
    virtual void onLeftRoom() {}
    virtual void onPlayerEnteredRoom(const PlayerInfo&) {}
    virtual void onPlayerLeftRoom(const PlayerInfo&) {}
    virtual void onMasterClientSwitched(const PlayerInfo&) {}
    virtual void onFriendListUpdate(const std::vector<FriendInfo>&) {}
};

// What the network dropped, for tests and the console.
struct NetworkDrops {
    uint64_t unknownView = 0;    // a call, stream or destroy for a view this device does not have
    uint64_t unknownMethod = 0;  // no remote-callable method of that name and those argument types
    uint64_t shortStreams = 0;   // an observer read past the end of a packet, or read a wrong type
    uint64_t badSpawns = 0;      // no template of that name
    uint64_t notFromMaster = 0;  // refused by a receiver that accepts the call from the master only
    uint64_t badArguments = 0;   // refused by a receiver: an argument outside the range it accepts
    uint64_t wrongSender = 0;    // refused by a receiver that accepts the call from one device only
};

class Network final : public WorldSystem, private MultiplayerListener {
public:
    Network(World& world, std::unique_ptr<MultiplayerService> client);
    ~Network() override;

    static Network* of(World& world) { return world.system<Network>(); }

    MultiplayerService& client() { return *client_; }
    bool inRoom() const { return client_->inRoom(); }
    bool isMasterClient() const { return client_->isMasterClient(); }
    ActorNumber localActor() const { return client_->actorNumber(); }

    // A copy of the template on every device of the room, owned by this one; a plain local copy
    // when there is no room. Null (and a log line) when there is no such template.
    GameObject* instantiate(std::string_view templateName, Vec3 position, Quat rotation,
                            std::vector<Value> data = {});
    // Destroys a networked object on every device (owner only); a plain destroy when not networked.
    void destroy(GameObject& object);
    // Sends a remote call; with target All (and MasterClient on the master) the call also runs here at
    // once. Outside a room it reaches nobody and runs nowhere.
    RemoteCallResult rpc(NetworkView& view, std::string_view method, RpcTarget target,
                         std::vector<Value> args);
    // The master loads the scene on every device of the room; outside a room, this device loads it.
    void loadLevel(std::string_view sceneName);

    // The device that sent the remote call being run (this device for a local run); 0 outside one.
    ActorNumber currentSender() const { return currentSender_; }
    // True while running a remote call that the room's master sent.
    bool currentCallFromMaster() const;
    // Receivers that accept a call from the master only call this to refuse (logged, counted).
    void refuseNotFromMaster(std::string_view method);
    // Receivers call this to refuse a call whose argument is outside the range they accept (logged,
    // counted); `what` names the argument and the range.
    void refuseBadArguments(std::string_view method, std::string_view what);
    // Receivers that accept a call from one device only (the other device, or the master itself)
    // call this to refuse it from any other (logged, counted); `why` names who may send it.
    void refuseWrongSender(std::string_view method, std::string_view why);

    NetworkView* view(ViewId id) const;
    const NetworkDrops& drops() const { return drops_; }

    // Used by NetworkView.
    void registerView(NetworkView& v);
    void unregisterView(NetworkView& v);

    // WorldSystem
    void beginFrame() override;
    void endFrame() override;
    void sceneLoadRequested() override;
    void sceneLoaded() override;
    void sceneUnloading() override;

private:
    // MultiplayerListener
    void onConnectedToMaster() override;
    void onDisconnected(DisconnectCause cause) override;
    void onJoinRandomFailed(JoinError e, const std::string& m) override;
    void onCreateRoomFailed(JoinError e, const std::string& m) override;
    void onJoinRoomFailed(JoinError e, const std::string& m) override;
    void onJoinedRoom() override;
    void onLeftRoom() override;
    void onPlayerEntered(const PlayerInfo& p) override;
    void onPlayerLeft(const PlayerInfo& p) override;
    void onMasterClientSwitched(const PlayerInfo& p) override;
    void onLoadScene(const std::string& sceneName) override;
    void onFriendList(const std::vector<FriendInfo>& friends) override;
    void onSpawn(const NetworkSpawn& s) override;
    void onDestroy(ViewId id, ActorNumber by) override;
    void onRemoteCall(const RemoteCall& call) override;
    void onStream(const StreamPacket& packet) override;

    template <class F>
    void tellListeners(F&& f);
    // Runs the call on every component of the view's object that has a remote method of that name
    // taking these arguments; false when none has.
    bool runCall(NetworkView& view, std::string_view method, const std::vector<Value>& args,
                 ActorNumber sender);
    void assignSceneViews();
    void sendStreams();

    World& world_;
    std::unique_ptr<MultiplayerService> client_;
    std::map<ViewId, Ref<NetworkView>> views_;
    NetworkDrops drops_;
    ActorNumber currentSender_ = 0;
    double nextSend_ = 0;
    // The room's messages wait while a scene load asked for on this device has not run.
    bool pausedForLoad_ = false;
};

}  // namespace hv
