// The network traffic of one online battle between two devices in one process: the master client and
// the guest in "battlefield_original_2", both commanders present, 250 soldiers a side created by the
// master's spawner as in its waves. Every message a device hands to its room client, and every one it
// is delivered, is counted and sized as the network protocol would put it on the wire. The counters
// are per simulated second of the engaged battle: remote calls and stream packets each device sends,
// and bytes each way (a device's uplink is what it sends to the room server, its downlink what the
// server relays to it); and how the messages a device sends fall into its frames: frames that send,
// messages and bytes per such frame, and the datagrams that takes with one flush per message and with
// one flush per frame as the network client sends (a frame's messages packed into datagrams of ENet's
// default MTU, each message with its command header).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "battle/GameManager.h"
#include "data/PrefKeys.h"
#include "game/GameTypes.h"
#include "platform/PlatformTypes.h"
#include "platform/core/World.h"
#include "platform/services/InProcessMultiplayer.h"
#include "platform/services/Network.h"
#include "platform/services/net/Protocol.h"
#include "rules/GameNames.h"
#include "units/EnemyMulti.h"
#include "units/EnemySpawner.h"
#include "units/LivingEntity.h"

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr int kFramesPerSecond = 60;

struct Traffic {
    uint64_t callsSent = 0;
    uint64_t streamsSent = 0;
    uint64_t spawnsSent = 0;
    uint64_t upBytes = 0;
    uint64_t callsReceived = 0;
    uint64_t streamsReceived = 0;
    uint64_t downBytes = 0;
    std::map<std::string, uint64_t> callsByMethod;
    // The frame being played, and the frames so far.
    uint64_t frameMessages = 0, frameBytes = 0;
    uint64_t sendingFrames = 0, mostMessagesInAFrame = 0, packedDatagrams = 0;

    void sent(uint64_t bytes) {
        ++frameMessages;
        frameBytes += bytes + kCommandHeaderBytes;
        upBytes += bytes;
    }
    void endFrame() {
        if (frameMessages == 0) return;
        ++sendingFrames;
        mostMessagesInAFrame = std::max(mostMessagesInAFrame, frameMessages);
        packedDatagrams += (frameBytes + kDatagramPayloadBytes - 1) / kDatagramPayloadBytes;
        frameMessages = frameBytes = 0;
    }
    // ENet's default MTU less its datagram header, and what each message adds to a datagram (command
    // header, length, sequence number): an estimate of the packing, not ENet's exact arithmetic.
    static constexpr uint64_t kDatagramPayloadBytes = 1392 - 4;
    static constexpr uint64_t kCommandHeaderBytes = 8;
};

uint64_t wireSize(const hv::net::Message& m) {
    return hv::net::encode(m).size();
}

// Counts what passes through it on the way to and from the in-process room client.
class MeteredClient final : public hv::MultiplayerService, private hv::MultiplayerListener {
public:
    MeteredClient(std::unique_ptr<hv::MultiplayerService> inner, Traffic& traffic)
        : inner_(std::move(inner)), traffic_(traffic) {}

    void setUserId(std::string id) override { inner_->setUserId(std::move(id)); }
    const std::string& userId() const override { return inner_->userId(); }
    void setNickName(std::string n) override { inner_->setNickName(std::move(n)); }
    const std::string& nickName() const override { return inner_->nickName(); }
    bool connect(const hv::ConnectionSettings& s, std::string v) override {
        return inner_->connect(s, std::move(v));
    }
    bool disconnect() override { return inner_->disconnect(); }
    void joinRandomRoom() override { inner_->joinRandomRoom(); }
    void createRoom(std::string_view n, const hv::RoomOptions& o) override { inner_->createRoom(n, o); }
    void joinRoom(std::string_view n) override { inner_->joinRoom(n); }
    void joinOrCreateRoom(std::string_view n, const hv::RoomOptions& o) override {
        inner_->joinOrCreateRoom(n, o);
    }
    bool setRoomOpen(bool open) override { return inner_->setRoomOpen(open); }
    bool setRoomVisible(bool visible) override { return inner_->setRoomVisible(visible); }
    bool leaveRoom() override { return inner_->leaveRoom(); }
    bool loadLevel(std::string_view s) override { return inner_->loadLevel(s); }
    bool findFriends(const std::vector<std::string>& ids) override { return inner_->findFriends(ids); }
    bool isConnected() const override { return inner_->isConnected(); }
    bool inRoom() const override { return inner_->inRoom(); }
    bool isMasterClient() const override { return inner_->isMasterClient(); }
    const std::string& roomName() const override { return inner_->roomName(); }
    int32_t playerCount() const override { return inner_->playerCount(); }
    int32_t maxPlayers() const override { return inner_->maxPlayers(); }
    hv::ActorNumber actorNumber() const override { return inner_->actorNumber(); }
    hv::ActorNumber masterActorNumber() const override { return inner_->masterActorNumber(); }
    const std::vector<hv::PlayerInfo>& players() const override { return inner_->players(); }
    hv::ViewId allocateSceneViewId() override { return inner_->allocateSceneViewId(); }
    void resetSceneViewIds() override { inner_->resetSceneViewIds(); }
    int32_t sendRate() const override { return inner_->sendRate(); }
    void setSendRate(int32_t perSecond) override { inner_->setSendRate(perSecond); }
    hv::MultiplayerCounters counters() const override { return inner_->counters(); }
    void setMessageQueueRunning(bool running) override { inner_->setMessageQueueRunning(running); }
    bool isMessageQueueRunning() const override { return inner_->isMessageQueueRunning(); }

    hv::ViewId instantiate(std::string_view name, hv::Vec3 at, hv::Quat rotation,
                           std::vector<hv::Value> data) override {
        const hv::ViewId id = inner_->instantiate(name, at, rotation, data);
        if (id != hv::kNoView) {
            ++traffic_.spawnsSent;
            traffic_.sent(
                wireSize(hv::net::Instantiate{id, std::string(name), at, rotation, std::move(data)}));
        }
        return id;
    }
    hv::SendStatus destroy(hv::ViewId id) override {
        const hv::SendStatus s = inner_->destroy(id);
        if (s == hv::SendStatus::Sent) traffic_.sent(wireSize(hv::net::Destroy{id}));
        return s;
    }
    hv::RemoteCallResult rpc(hv::ViewId id, std::string_view method, hv::RpcTarget target,
                             std::vector<hv::Value> args) override {
        hv::net::Rpc wire{id, target, std::string(method), args};
        const hv::RemoteCallResult r = inner_->rpc(id, method, target, std::move(args));
        // A call the master sends to itself never leaves the device.
        if (r.sent() && r.recipients > 0) {
            ++traffic_.callsSent;
            ++traffic_.callsByMethod[wire.method];
            traffic_.sent(wireSize(wire));
        }
        return r;
    }
    hv::SendStatus sendStream(hv::ViewId id, std::vector<hv::Value> values) override {
        hv::net::Stream wire{id, values};
        const hv::SendStatus s = inner_->sendStream(id, std::move(values));
        if (s == hv::SendStatus::Sent) {
            ++traffic_.streamsSent;
            traffic_.sent(wireSize(wire));
        }
        return s;
    }
    std::size_t pump(hv::MultiplayerListener& listener) override {
        listener_ = &listener;
        return inner_->pump(*this);
    }
    void holdSends(bool hold) override { inner_->holdSends(hold); }

private:
    void onConnectedToMaster() override { listener_->onConnectedToMaster(); }
    void onDisconnected(hv::DisconnectCause c) override { listener_->onDisconnected(c); }
    void onJoinRandomFailed(hv::JoinError e, const std::string& m) override {
        listener_->onJoinRandomFailed(e, m);
    }
    void onCreateRoomFailed(hv::JoinError e, const std::string& m) override {
        listener_->onCreateRoomFailed(e, m);
    }
    void onJoinRoomFailed(hv::JoinError e, const std::string& m) override {
        listener_->onJoinRoomFailed(e, m);
    }
    void onJoinedRoom() override { listener_->onJoinedRoom(); }
    void onLeftRoom() override { listener_->onLeftRoom(); }
    void onPlayerEntered(const hv::PlayerInfo& p) override { listener_->onPlayerEntered(p); }
    void onPlayerLeft(const hv::PlayerInfo& p) override { listener_->onPlayerLeft(p); }
    void onMasterClientSwitched(const hv::PlayerInfo& p) override { listener_->onMasterClientSwitched(p); }
    void onLoadScene(const std::string& s) override { listener_->onLoadScene(s); }
    void onFriendList(const std::vector<hv::FriendInfo>& f) override { listener_->onFriendList(f); }
    void onSpawn(const hv::NetworkSpawn& s) override {
        traffic_.downBytes += wireSize(hv::net::Spawned{s});
        listener_->onSpawn(s);
    }
    void onDestroy(hv::ViewId id, hv::ActorNumber by) override {
        traffic_.downBytes += wireSize(hv::net::Destroyed{id, by});
        listener_->onDestroy(id, by);
    }
    void onRemoteCall(const hv::RemoteCall& c) override {
        ++traffic_.callsReceived;
        traffic_.downBytes += wireSize(hv::net::RemoteCalled{c});
        listener_->onRemoteCall(c);
    }
    void onStream(const hv::StreamPacket& p) override {
        ++traffic_.streamsReceived;
        traffic_.downBytes += wireSize(hv::net::Streamed{p});
        listener_->onStream(p);
    }

    std::unique_ptr<hv::MultiplayerService> inner_;
    Traffic& traffic_;
    hv::MultiplayerListener* listener_ = nullptr;
};

struct OnlineBattle {
    std::filesystem::path data = std::filesystem::temp_directory_path() / "halvicor-online-traffic-bench";
    std::shared_ptr<hv::InProcessMultiplayerHub> hub = std::make_shared<hv::InProcessMultiplayerHub>();
    Traffic masterTraffic, guestTraffic;
    std::unique_ptr<hv::World> master, guest;

    std::unique_ptr<hv::World> device(const std::string& name, const std::string& hero, Traffic& traffic) {
        std::filesystem::create_directories(data / name);
        hv::WorldConfig c;
        c.deviceName = name;
        c.echoLog = false;
        c.assetsDir = HALVICOR_SOURCE_DIR "/assets";
        c.dataDir = data / name;
        auto w = std::make_unique<hv::World>(game::gameRegistry(), c);
        hv::attachPlatformSystems(*w);
        w->addSystem(std::make_unique<hv::Network>(
            *w,
            std::make_unique<MeteredClient>(std::make_unique<hv::InProcessMultiplayerClient>(hub), traffic)));
        game::pref::IsSinglePlay.write(w->prefs(), false);
        game::pref::Selected_PlayerCharacter_Name.write(w->prefs(), hero);
        game::pref::nowLevel.write(w->prefs(), 2);
        return w;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            master->tick(kFrame);
            masterTraffic.endFrame();
            guest->tick(kFrame);
            guestTraffic.endFrame();
        }
    }
    static hv::Network& net(hv::World& w) { return *hv::Network::of(w); }

    explicit OnlineBattle(int soldiers) {
        master = device("master", "RyuBi", masterTraffic);
        guest = device("guest", "GaunYu", guestTraffic);
        net(*master).client().connect({"bench", "local"}, "1");
        net(*guest).client().connect({"bench", "local"}, "1");
        frames(1);
        net(*master).client().createRoom("bench", {2, true, true});
        frames(1);
        net(*master).loadLevel(game::scene::Online);
        frames(2);
        net(*guest).client().joinRoom("bench");
        frames(3 * kFramesPerSecond);  // the guest loads the field and both see each other

        auto gm = game::GameManager::instance(*master);
        auto* spawner = master->findObjectOfType<game::EnemySpawner>();
        if (!gm || !spawner) return;
        spawner->spawnCount = 0;  // no waves of its own: the armies below are the whole battle
        gm->gold = 10'000'000;
        gm->other_Gold_Client = 10'000'000;
        // The kinds of a wave (sword, archer, nurse, hammer), in the proportions of a long battle.
        const int kinds[] = {2, 2, 3, 2, 4, 0, 2, 3, 2, 0};
        for (int i = 0; i < soldiers / 2; ++i) {
            const int kind = kinds[i % 10];
            spawner->CreatOur(0.5f, kind);
            spawner->CreatEnemy(0.5f, kind);
        }
        // The soldiers follow their commanders: both stand in the middle of the field (on the master,
        // which runs every soldier), kept alive so that the battle goes on.
        std::vector<hv::GameObject*> commanders;
        master->findAllWithTag(game::tag::Player, commanders);
        for (hv::GameObject* c : commanders) {
            const bool own = c == gm->playerCharacter.get();
            c->setPosition({own ? -4.0f : 4.0f, 0, 0});
            if (auto* health = c->getComponent<game::LivingEntity>()) health->setHealth(1e7f);
        }
        frames(5 * kFramesPerSecond);  // the armies march and meet
    }
    ~OnlineBattle() {
        guest.reset();
        master.reset();
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    }
};

void BM_OnlineBattleTraffic(benchmark::State& state) {
    OnlineBattle battle(static_cast<int>(state.range(0)));
    const Traffic m0 = battle.masterTraffic, g0 = battle.guestTraffic;
    battle.masterTraffic.mostMessagesInAFrame = battle.guestTraffic.mostMessagesInAFrame = 0;
    uint64_t seconds = 0;
    for (auto _ : state) {
        battle.frames(kFramesPerSecond);
        ++seconds;
    }
    const Traffic& m = battle.masterTraffic;
    const Traffic& g = battle.guestTraffic;
    const double s = static_cast<double>(seconds);
    state.counters["master_calls_per_s"] = static_cast<double>(m.callsSent - m0.callsSent) / s;
    state.counters["master_streams_per_s"] = static_cast<double>(m.streamsSent - m0.streamsSent) / s;
    state.counters["guest_calls_per_s"] = static_cast<double>(g.callsSent - g0.callsSent) / s;
    state.counters["guest_streams_per_s"] = static_cast<double>(g.streamsSent - g0.streamsSent) / s;
    state.counters["master_up_Bps"] = static_cast<double>(m.upBytes - m0.upBytes) / s;
    state.counters["guest_down_Bps"] = static_cast<double>(g.downBytes - g0.downBytes) / s;
    state.counters["guest_up_Bps"] = static_cast<double>(g.upBytes - g0.upBytes) / s;
    state.counters["master_down_Bps"] = static_cast<double>(m.downBytes - m0.downBytes) / s;
    for (const auto& [method, n] : m.callsByMethod) {
        const auto before = m0.callsByMethod.find(method);
        const uint64_t was = before == m0.callsByMethod.end() ? 0 : before->second;
        state.counters["master_" + method + "_per_s"] = static_cast<double>(n - was) / s;
    }
    for (const auto& [who, now, was] : {std::tuple{"master", &m, &m0}, std::tuple{"guest", &g, &g0}}) {
        const auto frames = static_cast<double>(now->sendingFrames - was->sendingFrames);
        const auto messages = static_cast<double>(now->callsSent - was->callsSent + now->streamsSent -
                                                  was->streamsSent + now->spawnsSent - was->spawnsSent);
        const std::string name = who;
        state.counters[name + "_sending_frames_per_s"] = frames / s;
        state.counters[name + "_messages_per_sending_frame"] = frames > 0 ? messages / frames : 0;
        state.counters[name + "_bytes_per_sending_frame"] =
            frames > 0 ? static_cast<double>(now->upBytes - was->upBytes) / frames : 0;
        state.counters[name + "_most_messages_in_a_frame"] = static_cast<double>(now->mostMessagesInAFrame);
        state.counters[name + "_datagrams_per_s_one_per_message"] = messages / s;
        state.counters[name + "_datagrams_per_s_one_flush_per_frame"] =
            static_cast<double>(now->packedDatagrams - was->packedDatagrams) / s;
    }
    state.counters["setup_spawns"] = static_cast<double>(m0.spawnsSent);
    int alive = 0;
    battle.master->forEachSceneObject([&](hv::GameObject& o) {
        if (auto* soldier = o.getComponent<game::EnemyMulti>(); soldier && !soldier->dead()) ++alive;
    });
    state.counters["soldiers_alive"] = alive;
}
BENCHMARK(BM_OnlineBattleTraffic)->Arg(20)->Arg(60)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
