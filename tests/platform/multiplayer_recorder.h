// Test listener that writes every multiplayer callback as one short line, and a fixture of up to
// three devices on one in-process hub.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/services/InProcessMultiplayer.h"

namespace hv::mptest {

inline std::string valuesText(const std::vector<Value>& values) {
    std::string s;
    for (const auto& v : values) {
        if (!s.empty()) s += ' ';
        s += v.toLiteral();
    }
    return s;
}

class Recorder : public MultiplayerListener {
public:
    std::vector<std::string> lines;
    std::vector<std::string> messages;  // texts of the join-failed callbacks
    std::vector<const RemoteCall*> callAddresses;
    std::vector<std::vector<Value>> callArgs;
    std::vector<std::vector<FriendInfo>> friendLists;
    // Runs after each line is recorded, with that line: lets a test act from inside a callback.
    std::function<void(const std::string&)> hook;

    std::vector<std::string> take() { return std::exchange(lines, {}); }

    void onConnectedToMaster() override { add("connected"); }
    void onDisconnected(DisconnectCause c) override {
        add("disconnected " + std::string(disconnectCauseName(c)));
    }
    void onJoinRandomFailed(JoinError c, const std::string& m) override { fail("random-failed", c, m); }
    void onCreateRoomFailed(JoinError c, const std::string& m) override { fail("create-failed", c, m); }
    void onJoinRoomFailed(JoinError c, const std::string& m) override { fail("join-failed", c, m); }
    void onJoinedRoom() override { add("joined"); }
    void onLeftRoom() override { add("left"); }
    void onPlayerEntered(const PlayerInfo& p) override { add("entered " + std::to_string(p.actorNumber)); }
    void onPlayerLeft(const PlayerInfo& p) override { add("player-left " + std::to_string(p.actorNumber)); }
    void onMasterClientSwitched(const PlayerInfo& p) override {
        add("master " + std::to_string(p.actorNumber));
    }
    void onLoadScene(const std::string& scene) override { add("load " + scene); }
    void onFriendList(const std::vector<FriendInfo>& friends) override {
        friendLists.push_back(friends);
        add("friends");
    }
    void onSpawn(const NetworkSpawn& s) override {
        add("spawn " + std::to_string(s.viewId) + " " + s.templateName + " by " + std::to_string(s.owner));
    }
    void onDestroy(ViewId id, ActorNumber by) override {
        add("destroy " + std::to_string(id) + " by " + std::to_string(by));
    }
    void onRemoteCall(const RemoteCall& c) override {
        callAddresses.push_back(&c);
        callArgs.push_back(c.args);
        std::string line =
            "call " + std::to_string(c.viewId) + " " + c.method + " from " + std::to_string(c.sender);
        if (!c.args.empty()) line += " " + valuesText(c.args);
        add(line);
    }
    void onStream(const StreamPacket& p) override {
        add("stream " + std::to_string(p.viewId) + " from " + std::to_string(p.sender) + " " +
            valuesText(p.values));
    }

private:
    void add(std::string line) {
        lines.push_back(line);
        if (hook) hook(line);
    }
    void fail(const char* what, JoinError code, const std::string& message) {
        messages.push_back(message);
        add(std::string(what) + " " + std::string(joinErrorName(code)));
    }
};

// Where the devices' clients meet: the in-process hub, or a server the test starts on loopback. The
// behaviour tests run against each.
class Backend {
public:
    using Client = std::unique_ptr<MultiplayerService, std::function<void(MultiplayerService*)>>;
    virtual ~Backend() = default;
    virtual Client makeClient() = 0;
    // Waits (bounded) until everything every client sent has reached every client it is for.
    virtual void settle() {}
    virtual std::vector<RoomListing> rooms() = 0;
    // Sum over every client made, closed ones included.
    virtual MultiplayerCounters totals() = 0;
    // Loses the client's connection as a network failure would.
    virtual void drop(MultiplayerService& client, DisconnectCause cause) = 0;
    // The clients share one process's memory: payloads are shared, ids numbered by one counter.
    virtual bool inProcess() const = 0;
};

class InProcessBackend final : public Backend {
public:
    Client makeClient() override {
        return Client(new InProcessMultiplayerClient(hub_), [](MultiplayerService* s) { delete s; });
    }
    std::vector<RoomListing> rooms() override { return hub_->rooms(); }
    MultiplayerCounters totals() override { return hub_->totals(); }
    void drop(MultiplayerService& client, DisconnectCause cause) override {
        static_cast<InProcessMultiplayerClient&>(client).dropConnection(cause);
    }
    bool inProcess() const override { return true; }

private:
    std::shared_ptr<InProcessMultiplayerHub> hub_ = std::make_shared<InProcessMultiplayerHub>();
};

struct BackendKind {
    const char* name;
    std::function<std::shared_ptr<Backend>()> make;
};
// The backends the behaviour tests of this test program run against.
std::vector<BackendKind> multiplayerBackends();
inline void PrintTo(const BackendKind& kind, std::ostream* os) {
    *os << kind.name;
}
inline std::string backendName(const ::testing::TestParamInfo<BackendKind>& info) {
    return info.param.name;
}

struct Device {
    Backend::Client client;
    Recorder events;
    Backend* backend = nullptr;

    MultiplayerService* operator->() const { return client.get(); }
    // Delivers what is waiting and returns the lines it produced.
    std::vector<std::string> pump() {
        pump(events);
        return events.take();
    }
    std::size_t pump(MultiplayerListener& listener) {
        backend->settle();
        return client->pump(listener);
    }
    void dropConnection(DisconnectCause cause = DisconnectCause::ConnectionLost) {
        backend->drop(*client, cause);
    }
};

inline const ConnectionSettings kSettings{"halvicor-test", "eu"};
inline const std::string kVersion = "1";

class MultiplayerFixture : public ::testing::TestWithParam<BackendKind> {
protected:
    std::shared_ptr<Backend> hub = GetParam().make();
    Device a = makeDevice("alice");
    Device b = makeDevice("bob");
    Device c = makeDevice("carol");

    Device makeDevice(const std::string& userId) { return makeDevice(*hub, userId); }
    static Device makeDevice(Backend& backend, const std::string& userId = "") {
        Device d{backend.makeClient(), {}, &backend};
        if (!userId.empty()) {
            d->setUserId(userId);
            d->setNickName(userId + "-nick");
        }
        return d;
    }
    static void connect(Device& d) {
        ASSERT_TRUE(d->connect(kSettings, kVersion));
        ASSERT_EQ(d.pump(), std::vector<std::string>{"connected"});
    }

    // A creates `room` (A is actor 1 and master), then each of `joiners` joins it in order; every
    // device's waiting events are delivered and dropped.
    void meetIn(const std::string& room, std::initializer_list<Device*> joiners, RoomOptions options = {}) {
        connect(a);
        a->createRoom(room, options);
        ASSERT_EQ(a.pump(), std::vector<std::string>{"joined"});
        for (Device* d : joiners) {
            connect(*d);
            (*d)->joinRoom(room);
            ASSERT_EQ(d->pump(), std::vector<std::string>{"joined"});
        }
        a.pump();
        for (Device* d : joiners)
            d->pump();
    }
};

}  // namespace hv::mptest
