// A device's room client on a slow link: everything passes as it would, except that the state
// streams reaching this device are lost while `hold` is true (as the first streams of an opponent on
// a loaded machine or a bad link come late). Made by ServiceHub::attach's wrapper.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/MultiplayerService.h"

namespace hv::test {

class HeldStreams final : public MultiplayerService {
public:
    explicit HeldStreams(std::unique_ptr<MultiplayerService> inner) : inner_(std::move(inner)) {}

    bool hold = false;
    std::size_t streamsLost = 0;

    void setUserId(std::string userId) override { inner_->setUserId(std::move(userId)); }
    const std::string& userId() const override { return inner_->userId(); }
    void setNickName(std::string nickName) override { inner_->setNickName(std::move(nickName)); }
    const std::string& nickName() const override { return inner_->nickName(); }
    bool connect(const ConnectionSettings& settings, std::string gameVersion) override {
        return inner_->connect(settings, std::move(gameVersion));
    }
    bool disconnect() override { return inner_->disconnect(); }
    void joinRandomRoom() override { inner_->joinRandomRoom(); }
    void createRoom(std::string_view name, const RoomOptions& options) override {
        inner_->createRoom(name, options);
    }
    void joinRoom(std::string_view name) override { inner_->joinRoom(name); }
    void joinOrCreateRoom(std::string_view name, const RoomOptions& options) override {
        inner_->joinOrCreateRoom(name, options);
    }
    bool setRoomOpen(bool open) override { return inner_->setRoomOpen(open); }
    bool setRoomVisible(bool visible) override { return inner_->setRoomVisible(visible); }
    bool leaveRoom() override { return inner_->leaveRoom(); }
    bool loadLevel(std::string_view sceneName) override { return inner_->loadLevel(sceneName); }
    bool findFriends(const std::vector<std::string>& userIds) override {
        return inner_->findFriends(userIds);
    }
    bool isConnected() const override { return inner_->isConnected(); }
    bool inRoom() const override { return inner_->inRoom(); }
    bool isMasterClient() const override { return inner_->isMasterClient(); }
    const std::string& roomName() const override { return inner_->roomName(); }
    int32_t playerCount() const override { return inner_->playerCount(); }
    int32_t maxPlayers() const override { return inner_->maxPlayers(); }
    ActorNumber actorNumber() const override { return inner_->actorNumber(); }
    ActorNumber masterActorNumber() const override { return inner_->masterActorNumber(); }
    const std::vector<PlayerInfo>& players() const override { return inner_->players(); }
    ViewId instantiate(std::string_view templateName, Vec3 position, Quat rotation,
                       std::vector<Value> data = {}) override {
        return inner_->instantiate(templateName, position, rotation, std::move(data));
    }
    ViewId allocateSceneViewId() override { return inner_->allocateSceneViewId(); }
    void resetSceneViewIds() override { inner_->resetSceneViewIds(); }
    SendStatus destroy(ViewId viewId) override { return inner_->destroy(viewId); }
    RemoteCallResult rpc(ViewId viewId, std::string_view method, RpcTarget target,
                         std::vector<Value> args = {}) override {
        return inner_->rpc(viewId, method, target, std::move(args));
    }
    SendStatus sendStream(ViewId viewId, std::vector<Value> values) override {
        return inner_->sendStream(viewId, std::move(values));
    }
    int32_t sendRate() const override { return inner_->sendRate(); }
    void setSendRate(int32_t perSecond) override { inner_->setSendRate(perSecond); }
    MultiplayerCounters counters() const override { return inner_->counters(); }
    void setMessageQueueRunning(bool running) override { inner_->setMessageQueueRunning(running); }
    bool isMessageQueueRunning() const override { return inner_->isMessageQueueRunning(); }

    std::size_t pump(MultiplayerListener& listener) override {
        Filter filter(*this, listener);
        return inner_->pump(filter);
    }
    void holdSends(bool hold) override { inner_->holdSends(hold); }

private:
    // Passes every event on but the streams held back.
    class Filter final : public MultiplayerListener {
    public:
        Filter(HeldStreams& owner, MultiplayerListener& to) : owner_(owner), to_(to) {}
        void onConnectedToMaster() override { to_.onConnectedToMaster(); }
        void onDisconnected(DisconnectCause c) override { to_.onDisconnected(c); }
        void onJoinRandomFailed(JoinError e, const std::string& m) override { to_.onJoinRandomFailed(e, m); }
        void onCreateRoomFailed(JoinError e, const std::string& m) override { to_.onCreateRoomFailed(e, m); }
        void onJoinRoomFailed(JoinError e, const std::string& m) override { to_.onJoinRoomFailed(e, m); }
        void onJoinedRoom() override { to_.onJoinedRoom(); }
        void onLeftRoom() override { to_.onLeftRoom(); }
        void onPlayerEntered(const PlayerInfo& p) override { to_.onPlayerEntered(p); }
        void onPlayerLeft(const PlayerInfo& p) override { to_.onPlayerLeft(p); }
        void onMasterClientSwitched(const PlayerInfo& p) override { to_.onMasterClientSwitched(p); }
        void onLoadScene(const std::string& s) override { to_.onLoadScene(s); }
        void onFriendList(const std::vector<FriendInfo>& f) override { to_.onFriendList(f); }
        void onSpawn(const NetworkSpawn& s) override { to_.onSpawn(s); }
        void onDestroy(ViewId id, ActorNumber by) override { to_.onDestroy(id, by); }
        void onRemoteCall(const RemoteCall& c) override { to_.onRemoteCall(c); }
        void onStream(const StreamPacket& p) override {
            if (owner_.hold)
                ++owner_.streamsLost;
            else
                to_.onStream(p);
        }

    private:
        HeldStreams& owner_;
        MultiplayerListener& to_;
    };

    std::unique_ptr<MultiplayerService> inner_;
};

}  // namespace hv::test
