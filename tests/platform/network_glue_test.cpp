/*
 * Runs two worlds as separate devices and checks that spawned objects, remote calls and streamed
 * state pass between them through the network layer. A test creates its devices, brings them into
 * a room and acts on one of them; the other sees the result only after frames() or tick() has
 * stepped it. Unit is the probe: remote calls leave a line in its list and its health travels in
 * the stream, so both can be compared on either side. The later tests cover joining late, loading
 * a scene while messages are waiting, and working without a room.
 */
#include <gtest/gtest.h>

#include "platform/services/Network.h"
#include "platform/services/ServiceHub.h"
#include "support/Devices.h"

namespace hv::test {
namespace {

// A networked unit: remote methods that note their sender, and a streamed health value.
class Unit : public Behaviour, public StreamObserver {
public:
    // The start value differs from the 42 and 7 that the tests assign, so a copy that received no
    // stream is easy to tell.
    float health = 100;
    // Kept in the order of arrival and compared as a whole, so a lost, doubled or reordered call
    // fails the test.
    std::vector<std::string> calls;

    // Notes the sender as seen during the call; 0 stands in when the world has no Network.
    void Hit(float amount, Vec3 where) {
        Network* n = Network::of(world());
        calls.push_back("Hit " + formatFloat(amount) + " x=" + formatFloat(where.x) + " from " +
                        std::to_string(n ? n->currentSender() : 0));
    }
    void Mark(int32_t k) { calls.push_back("Mark " + std::to_string(k)); }
    // Leaves a trace too, so a call that wrongly got through would show in the list.
    void NotRemote() { calls.push_back("NotRemote"); }

    // Write and read must handle the same values in the same order, since a stream carries a plain
    // list without names.
    void onStreamWrite(StreamWriter& out) override { out.send(health); }
    void onStreamRead(StreamReader& in) override { health = in.nextFloat(health); }

    // The strings are the names that rpc() is given. Registering with remote() is what opens a
    // method to other devices; method() alone does not, which the test of bad calls relies on.
    static void reflect(ClassBuilder<Unit>& c) {
        c.field("health", &Unit::health)
            .remote("Hit", &Unit::Hit)
            .remote("Mark", &Unit::Mark)
            .method("NotRemote", &Unit::NotRemote);
    }
};

// Loads the field as soon as its device has joined a room, as a lobby does.
class FieldOnJoin : public Behaviour, public NetworkCallbacks {
public:
    // Asks for the scene from within the join callback, so the load is still pending when the
    // room's existing objects are replayed to this device.
    void onJoinedRoom() override { world().loadScene("Field"); }
    static void reflect(ClassBuilder<FieldOnJoin>&) {}
};

// Built on first use, shared by the devices of all tests and not deleted, so it outlives every
// world that refers to it. finalize() runs after the last type is added and returns an empty
// string on success.
const Registry& netRegistry() {
    static const Registry* r = [] {
        auto* reg = new Registry();
        registerPlatformTypes(*reg);
        reg->add<Unit, Behaviour>("Unit");
        reg->add<FieldOnJoin, Behaviour>("FieldOnJoin");
        EXPECT_EQ(reg->finalize(), "");
        return reg;
    }();
    return *r;
}

struct TwoDevices : Devices {
    World& device(const std::string& name) {
        return addDevice(netRegistry(), name, HALVICOR_TEST_FIXTURES "/net-assets");
    }
    // Gives null when the device has no such view or its object has no Unit, which lets tests ask
    // whether an object exists there.
    static Unit* unitOn(World& w, ViewId id) {
        NetworkView* v = net(w).view(id);
        return v ? v->gameObject().getComponent<Unit>() : nullptr;
    }
};

// Follows one object through its spawn, its calls and its stream, with A as owner and B holding
// the copy.
TEST_F(TwoDevices, SpawnCallsAndStreamsReachTheOtherDevice) {
    World& a = device("A");
    World& b = device("B");
    joinRoom(a, b);
    GameObject* mine = net(a).instantiate("Unit", Vec3{1, 0, 2}, Quat::identity());
    ASSERT_NE(mine, nullptr);
    NetworkView* view = mine->getComponent<NetworkView>();
    EXPECT_TRUE(view->isMine());
    // The spawn has to travel first; until the frames have run, B has no view with this id.
    frames();
    Unit* theirs = unitOn(b, view->viewId);
    ASSERT_NE(theirs, nullptr);
    EXPECT_FALSE(theirs->getComponent<NetworkView>()->isMine());
    EXPECT_EQ(theirs->gameObject().position(), (Vec3{1, 0, 2}));

    Unit* local = mine->getComponent<Unit>();
    // All: runs here at once and there at its next frame; Others: there only.
    EXPECT_TRUE(view->rpc("Hit", RpcTarget::All, {Value(25.9f), Value(Vec3{3, 0, 0})}).runLocally);
    view->rpc("Mark", RpcTarget::Others, {Value(1)});
    // A second call with another argument shows that calls arrive in the order they were sent.
    view->rpc("Mark", RpcTarget::Others, {Value(2)});
    // Checked before any frame runs: the call to All has already happened here, and the two to
    // Others are absent.
    EXPECT_EQ(local->calls, (std::vector<std::string>{"Hit 25.9 x=3.0 from 1"}));
    frames();
    EXPECT_EQ(theirs->calls, (std::vector<std::string>{"Hit 25.9 x=3.0 from 1", "Mark 1", "Mark 2"}));

    local->health = 42;
    // Several frames, so that at least one stream packet is written, sent and read.
    frames(10);
    EXPECT_FLOAT_EQ(theirs->health, 42) << "the owner's stream fills the copy";
    theirs->health = 7;  // a copy's own change is overwritten by the next packet, never sent back
    frames(10);
    EXPECT_FLOAT_EQ(local->health, 42);
    EXPECT_FLOAT_EQ(theirs->health, 42);
}

// The guest makes the call on its own object, so the test separates owning an object from being
// the master: only A's copy may run it.
TEST_F(TwoDevices, MasterClientTargetRunsOnTheMasterOnly) {
    World& a = device("A");
    World& b = device("B");
    joinRoom(a, b);
    GameObject* guestUnit = net(b).instantiate("Unit", Vec3{}, Quat::identity());
    frames();
    NetworkView* gv = guestUnit->getComponent<NetworkView>();
    RemoteCallResult r = gv->rpc("Mark", RpcTarget::MasterClient, {Value(5)});
    EXPECT_FALSE(r.runLocally);
    frames();
    EXPECT_TRUE(guestUnit->getComponent<Unit>()->calls.empty());
    EXPECT_EQ(unitOn(a, gv->viewId)->calls, (std::vector<std::string>{"Mark 5"}));
}

// Three faults are sent: an unknown name, an argument of the wrong type and a method not
// registered as remote. The receiver counts all three as unknownMethod and runs none.
TEST_F(TwoDevices, BadCallsAreDroppedAndCounted) {
    World& a = device("A");
    World& b = device("B");
    joinRoom(a, b);
    GameObject* u = net(a).instantiate("Unit", Vec3{}, Quat::identity());
    frames();
    NetworkView* v = u->getComponent<NetworkView>();
    v->rpc("NoSuchMethod", RpcTarget::Others, {});
    v->rpc("Mark", RpcTarget::Others, {Value("not an int")});
    v->rpc("NotRemote", RpcTarget::Others, {});
    frames();
    EXPECT_EQ(net(b).drops().unknownMethod, 3u);
    EXPECT_TRUE(unitOn(b, v->viewId)->calls.empty());
    // A call to an object destroyed on the other device meanwhile.
    ViewId id = v->viewId;
    // Destroys the copy in B's world directly, so A is not told and goes on sending to a view that
    // B has lost.
    b.destroy(&unitOn(b, id)->gameObject());
    frames();
    v->rpc("Mark", RpcTarget::Others, {Value(1)});
    frames();
    EXPECT_GE(net(b).drops().unknownView, 1u)
        << "the call (and the owner's streams) for a view B no longer has";
    EXPECT_TRUE(b.log().contains("Remote call 'Mark' for view"));
}

TEST_F(TwoDevices, OnlyTheOwnerDestroysAndLateJoinersGetLiveObjects) {
    World& a = device("A");
    World& b = device("B");
    net(a).client().connect({"t", "r"}, "1");
    frames();
    net(a).client().createRoom("battle", {3, true, true});
    frames();
    GameObject* keep = net(a).instantiate("Unit", Vec3{}, Quat::identity());
    GameObject* gone = net(a).instantiate("Unit", Vec3{}, Quat::identity());
    ViewId keepId = keep->getComponent<NetworkView>()->viewId;
    ViewId goneId = gone->getComponent<NetworkView>()->viewId;
    // Destroyed before B connects, so the replay to the late joiner must leave it out.
    net(a).destroy(*gone);
    frames();
    net(b).client().connect({"t", "r"}, "1");
    frames();
    net(b).client().joinRoom("battle");
    frames(2);
    EXPECT_NE(unitOn(b, keepId), nullptr);
    EXPECT_EQ(unitOn(b, goneId), nullptr);
    // The guest may not destroy the master's object.
    net(b).destroy(unitOn(b, keepId)->gameObject());
    frames(2);
    EXPECT_NE(unitOn(a, keepId), nullptr);
    // The refused request must not cost B its own copy either.
    EXPECT_NE(unitOn(b, keepId), nullptr);
}

TEST_F(TwoDevices, ADeviceThatLoadsItsSceneOnJoiningSeesEveryLiveObjectInItsLatestState) {
    World& a = device("A");
    World& b = device("B");
    net(a).client().connect({"t", "r"}, "1");
    frames();
    net(a).client().createRoom("battle", {2, true, true});
    frames();
    GameObject* unit = net(a).instantiate("Unit", Vec3{4, 0, 0}, Quat::identity());
    NetworkView* view = unit->getComponent<NetworkView>();
    // A buffered call is kept for those who join later; B must run it exactly once although it was
    // sent before B connected.
    view->rpc("Mark", RpcTarget::AllBuffered, {Value(7)});
    unit->getComponent<Unit>()->health = 42;
    frames(10);

    // From here only B steps, so whatever it learns of the unit comes from its join.
    b.createObject("Lobby")->addComponent<FieldOnJoin>();
    net(b).client().connect({"t", "r"}, "1");
    // A stands still from here on and sends no new packet, so the 42 can reach B only from state
    // kept for the room; a copy without it would show 100.
    b.tick(1.0f / 60);
    net(b).client().joinRoom("battle");
    for (int i = 0; i < 4; ++i)
        b.tick(1.0f / 60);
    EXPECT_EQ(b.sceneName(), "Field");
    // Messages are held back during the load; the queue has to run again afterwards or B would
    // stay deaf to the room.
    EXPECT_TRUE(net(b).client().isMessageQueueRunning());
    Unit* theirs = unitOn(b, view->viewId);
    ASSERT_NE(theirs, nullptr) << "the replayed spawn waited for the scene load";
    EXPECT_EQ(theirs->calls, (std::vector<std::string>{"Mark 7"}));
    EXPECT_FLOAT_EQ(theirs->health, 42);
    // Zero shows that no replayed call or packet was handled ahead of the spawn it belongs to.
    EXPECT_EQ(net(b).drops().unknownView, 0u);
}

TEST_F(TwoDevices, AFailedSceneLoadDoesNotHoldTheRoomsMessages) {
    World& a = device("A");
    World& b = device("B");
    joinRoom(a, b);
    // Requested before A spawns its unit, so the spawn reaches B around the failing load and would
    // be stuck if the queue stayed paused.
    b.loadScene("NoSuchScene");
    GameObject* unit = net(a).instantiate("Unit", Vec3{}, Quat::identity());
    frames(2);
    EXPECT_TRUE(net(b).client().isMessageQueueRunning());
    EXPECT_NE(unitOn(b, unit->getComponent<NetworkView>()->viewId), nullptr);
}

// Offline, the object still counts as one's own, but even a call to All, which runs at once on the
// caller inside a room, is not run.
TEST_F(TwoDevices, WithoutARoomCallsReachNobody) {
    World& a = device("A");
    GameObject* u = net(a).instantiate("Unit", Vec3{}, Quat::identity());
    ASSERT_NE(u, nullptr) << "a plain copy when offline";
    NetworkView* v = u->getComponent<NetworkView>();
    EXPECT_TRUE(v->isMine());
    RemoteCallResult r = v->rpc("Mark", RpcTarget::All, {Value(1)});
    EXPECT_FALSE(r.runLocally);
    frames();
    EXPECT_TRUE(u->getComponent<Unit>()->calls.empty());
}

}  // namespace
}  // namespace hv::test
