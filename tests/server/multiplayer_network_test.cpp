// The multiplayer behaviour tests over the network: a server on loopback (an ephemeral port, its own
// thread, stopped at the end) and the network clients. Beside them, what only the network has: view
// id ranges, forged and broken messages from a raw peer, and a flood beside a room at play.
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/multiplayer_recorder.h"
#include "platform/services/NetworkMultiplayerClient.h"
#include "server/RelayServer.h"

namespace hv::mptest {

namespace {

using Clock = std::chrono::steady_clock;

void add(MultiplayerCounters& sum, const MultiplayerCounters& c) {
    sum.callsSent += c.callsSent;
    sum.callsWithoutRoom += c.callsWithoutRoom;
    sum.callsRefused += c.callsRefused;
    sum.streamsSent += c.streamsSent;
    sum.streamsWithoutRoom += c.streamsWithoutRoom;
    sum.streamsNotOwner += c.streamsNotOwner;
    sum.streamsRefused += c.streamsRefused;
    sum.spawnsRefused += c.spawnsRefused;
    sum.destroysNotOwner += c.destroysNotOwner;
    sum.destroysRefused += c.destroysRefused;
    sum.roomChangesRefused += c.roomChangesRefused;
    sum.eventsDiscarded += c.eventsDiscarded;
}

server::ServerSettings testServerSettings() {
    server::ServerSettings settings;
    settings.host = "127.0.0.1";
    settings.port = 0;
    settings.handshake.appId = kSettings.appId;
    // The behaviour tests send in bursts and ping to settle; the limits have tests of their own.
    settings.rates = {.messagesPerSecond = 100000, .bytesPerSecond = 64.0 * 1024 * 1024};
    // A lost connection is a leave at once, as in-process; the grace has tests of its own.
    settings.reconnectGraceSeconds = 0;
    return settings;
}

// Waits (bounded) until the server has handled everything the client sent so far.
void waitHandled(NetworkMultiplayerClient& client) {
    const int32_t token = client.ping();
    const auto end = Clock::now() + std::chrono::seconds(3);
    while (client.linked() && !client.answered(token) && Clock::now() < end) {
        client.poll();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

// A network client whose every request is handled by the server before the call returns. The server
// serves each peer in order, but takes what several peers sent at once in turns; the devices of a
// test act one after another, so each request is let through before the next, and the order across
// devices is the test's, as it is in-process.
class InOrderClient final : public MultiplayerService {
public:
    explicit InOrderClient(uint16_t port) : inner({"127.0.0.1", port}) {}
    NetworkMultiplayerClient inner;

    void setUserId(std::string id) override { inner.setUserId(std::move(id)); }
    const std::string& userId() const override { return inner.userId(); }
    void setNickName(std::string n) override { inner.setNickName(std::move(n)); }
    const std::string& nickName() const override { return inner.nickName(); }
    bool connect(const ConnectionSettings& s, std::string v) override {
        return handled(inner.connect(s, std::move(v)));
    }
    bool disconnect() override { return handled(inner.disconnect()); }
    void joinRandomRoom() override { handled((inner.joinRandomRoom(), 0)); }
    void createRoom(std::string_view n, const RoomOptions& o) override {
        handled((inner.createRoom(n, o), 0));
    }
    void joinRoom(std::string_view n) override { handled((inner.joinRoom(n), 0)); }
    void joinOrCreateRoom(std::string_view n, const RoomOptions& o) override {
        handled((inner.joinOrCreateRoom(n, o), 0));
    }
    bool setRoomOpen(bool v) override { return handled(inner.setRoomOpen(v)); }
    bool setRoomVisible(bool v) override { return handled(inner.setRoomVisible(v)); }
    bool leaveRoom() override { return handled(inner.leaveRoom()); }
    bool loadLevel(std::string_view s) override { return handled(inner.loadLevel(s)); }
    bool findFriends(const std::vector<std::string>& ids) override { return handled(inner.findFriends(ids)); }
    bool isConnected() const override { return inner.isConnected(); }
    bool inRoom() const override { return inner.inRoom(); }
    bool isMasterClient() const override { return inner.isMasterClient(); }
    const std::string& roomName() const override { return inner.roomName(); }
    int32_t playerCount() const override { return inner.playerCount(); }
    int32_t maxPlayers() const override { return inner.maxPlayers(); }
    ActorNumber actorNumber() const override { return inner.actorNumber(); }
    ActorNumber masterActorNumber() const override { return inner.masterActorNumber(); }
    const std::vector<PlayerInfo>& players() const override { return inner.players(); }
    ViewId instantiate(std::string_view t, Vec3 p, Quat r, std::vector<Value> d = {}) override {
        return handled(inner.instantiate(t, p, r, std::move(d)));
    }
    ViewId allocateSceneViewId() override { return inner.allocateSceneViewId(); }
    void resetSceneViewIds() override { inner.resetSceneViewIds(); }
    SendStatus destroy(ViewId v) override { return handled(inner.destroy(v)); }
    RemoteCallResult rpc(ViewId v, std::string_view m, RpcTarget t, std::vector<Value> a = {}) override {
        return handled(inner.rpc(v, m, t, std::move(a)));
    }
    SendStatus sendStream(ViewId v, std::vector<Value> values) override {
        return handled(inner.sendStream(v, std::move(values)));
    }
    int32_t sendRate() const override { return inner.sendRate(); }
    void setSendRate(int32_t r) override { inner.setSendRate(r); }
    MultiplayerCounters counters() const override { return inner.counters(); }
    std::size_t pump(MultiplayerListener& l) override { return inner.pump(l); }
    void holdSends(bool hold) override { inner.holdSends(hold); }
    void setMessageQueueRunning(bool running) override { inner.setMessageQueueRunning(running); }
    bool isMessageQueueRunning() const override { return inner.isMessageQueueRunning(); }

private:
    template <class T>
    T handled(T result) {
        waitHandled(inner);
        return result;
    }
};

}  // namespace

// A server on its own thread, and the clients the test made.
class NetworkBackend final : public Backend {
public:
    explicit NetworkBackend(server::ServerSettings settings = testServerSettings()) : server_(settings) {
        if (!server_.listening()) ADD_FAILURE() << server_.error();
        thread_ = std::thread([this] {
            while (!stop_.load())
                server_.service(1);
            server_.shutdown(200);
        });
    }
    ~NetworkBackend() override {
        stop_.store(true);
        thread_.join();
    }

    uint16_t port() const { return server_.port(); }

    Client makeClient() override {
        auto* client = new InOrderClient(server_.port());
        live_.push_back(&client->inner);
        return Client(client, [this](MultiplayerService* s) {
            auto* c = static_cast<InOrderClient*>(s);
            settle();
            c->inner.close();
            add(closed_, c->inner.counters());
            std::erase(live_, &c->inner);
            delete c;
        });
    }

    // Clients still opening their connection open it one at a time in the order they were made, so
    // what they asked for before reaches the server in that order, as it would in-process. Then two
    // rounds of pings: after the first the server has handled everything sent before, after the
    // second every client has what the server sent for it.
    void settle() override {
        const auto end = Clock::now() + std::chrono::seconds(3);
        for (NetworkMultiplayerClient* c : live_)
            while (c->linked() && !c->connectedToServer() && Clock::now() < end) {
                c->poll();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        for (int round = 0; round < 2; ++round) {
            std::vector<std::pair<NetworkMultiplayerClient*, int32_t>> tokens;
            for (NetworkMultiplayerClient* c : live_)
                tokens.emplace_back(c, c->ping());
            auto done = [&] {
                return std::all_of(tokens.begin(), tokens.end(), [](const auto& t) {
                    return !t.first->linked() || (t.second != 0 && t.first->answered(t.second));
                });
            };
            while (!done() && Clock::now() < end) {
                for (auto& [c, token] : tokens)
                    c->poll();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            EXPECT_TRUE(done()) << "the server did not answer within 3 s";
        }
    }

    std::vector<RoomListing> rooms() override {
        settle();
        return server_.rooms().rooms();
    }
    MultiplayerCounters totals() override {
        settle();
        MultiplayerCounters sum = closed_;
        for (const NetworkMultiplayerClient* c : live_)
            add(sum, c->counters());
        return sum;
    }
    void drop(MultiplayerService& client, DisconnectCause cause) override {
        static_cast<InOrderClient&>(client).inner.dropConnection(cause);
    }
    bool inProcess() const override { return false; }

private:
    server::RelayServer server_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<NetworkMultiplayerClient*> live_;
    MultiplayerCounters closed_;
};

std::vector<BackendKind> multiplayerBackends() {
    return {{"Network", [] { return std::make_shared<NetworkBackend>(); }}};
}

}  // namespace hv::mptest
