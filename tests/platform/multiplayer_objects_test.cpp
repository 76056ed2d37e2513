// Networked objects of the in-process multiplayer service: spawn and destroy, remote calls, state
// streams and ownership, with two or three devices in one room.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/multiplayer_recorder.h"

namespace hv::mptest {
namespace {

using Lines = std::vector<std::string>;

// The tests compare whole pumps, so the queues have to be empty once the devices have met;
// otherwise lines about joining would turn up in the first pump of a test.
class MultiplayerObjects : public MultiplayerFixture {
protected:
    // a is actor 1 and the master, b is 2, c is 3.
    void SetUp() override { meetIn("battle", {&b, &c}); }

    // For tests that don't look at the position or rotation. The device passed in becomes the
    // owner, and a failed spawn is reported here while the test goes on.
    ViewId spawnBy(Device& owner, const std::string& templateName) {
        ViewId id = owner->instantiate(templateName, {1, 2, 3}, Quat::euler(0, 90, 0));
        EXPECT_NE(id, kNoView);
        return id;
    }
    // Throws away what is waiting, so that the next pump of a device shows only what came after
    // this point.
    void pumpAll() {
        a.pump();
        b.pump();
        c.pump();
    }
};
// The list of backends comes from whichever program these tests are linked into, so each test
// below runs once for each entry of multiplayerBackends().
INSTANTIATE_TEST_SUITE_P(Backends, MultiplayerObjects, ::testing::ValuesIn(multiplayerBackends()),
                         backendName);

// The spawning device gets the id as the return value and no spawn line of its own, which is why a
// hears only the second object and b only the first, while c hears both in order.
TEST_P(MultiplayerObjects, SpawnReachesEveryOtherDeviceWithItsOwner) {
    const std::vector<Value> data{Value(true), Value("Player")};
    const ViewId first = a->instantiate("RyuBi", {1, 2, 3}, Quat::euler(0, 90, 0), data);
    const ViewId second = b->instantiate("CaoCao", {}, {});
    EXPECT_GE(first, kFirstSpawnedViewId);
    EXPECT_GT(second, first);
    EXPECT_EQ(a.pump(), (Lines{"spawn " + std::to_string(second) + " CaoCao by 2"}));
    EXPECT_EQ(b.pump(), (Lines{"spawn " + std::to_string(first) + " RyuBi by 1"}));
    EXPECT_EQ(c.pump(), (Lines{"spawn " + std::to_string(first) + " RyuBi by 1",
                               "spawn " + std::to_string(second) + " CaoCao by 2"}));

    // The recorded lines show just id, template and owner. This listener keeps the whole spawn, so
    // the position, rotation and data can be checked too.
    struct Probe : MultiplayerListener {
        NetworkSpawn seen;
        void onSpawn(const NetworkSpawn& s) override { seen = s; }
    } probe;
    const ViewId third = a->instantiate("Bomb_Enemy", {4, 5, 6}, Quat::euler(0, 45, 0), data);
    // The earlier spawns were pumped above, so the third is the one left for the probe to see.
    b.pump(probe);
    EXPECT_EQ(probe.seen.viewId, third);
    EXPECT_EQ(probe.seen.owner, 1);
    EXPECT_EQ(probe.seen.position, (Vec3{4, 5, 6}));
    EXPECT_EQ(probe.seen.rotation, Quat::euler(0, 45, 0));
    EXPECT_EQ(probe.seen.data, data);
}

// There are three reasons for a refusal: no room, an empty template name, and a value of a type
// that does not travel. Each returns kNoView and is counted at the device that asked, two for a
// and one for the device without a room.
TEST_P(MultiplayerObjects, SpawnIsRefusedOutsideARoomOrWithBadData) {
    Device alone = makeDevice("dana");
    connect(alone);
    EXPECT_EQ(alone->instantiate("RyuBi", {}, {}), kNoView);
    EXPECT_EQ(a->instantiate("", {}, {}), kNoView);
    EXPECT_EQ(a->instantiate("RyuBi", {}, {}, {Value(Color::red())}), kNoView);
    EXPECT_EQ(a->counters().spawnsRefused, 2u);
    EXPECT_EQ(alone->counters().spawnsRefused, 1u);
    EXPECT_EQ(b.pump(), Lines{});
}

// The receivers are indexes like the sender, so the actor number in a recorded line is the index
// plus one. runLocally tells the sender to run the call itself, as it does not come back through
// the sender's own pump.
struct TargetCase {
    const char* name;
    int sender;  // 0 = a (master), 1 = b, 2 = c
    RpcTarget target;
    bool runLocally;
    std::vector<int> receivers;
};

// For "all from a guest", b sends with index 1: the line says "from 2", a and c receive it,
// recipients is 2 and b has to run the call itself. Sent by the master to the master client, a
// call has no recipients and is only run locally.
TEST_P(MultiplayerObjects, TargetsChooseTheReceiversAndTheLocalRun) {
    const TargetCase cases[] = {
        {"all from the master", 0, RpcTarget::All, true, {1, 2}},
        {"all from a guest", 1, RpcTarget::All, true, {0, 2}},
        {"others from the master", 0, RpcTarget::Others, false, {1, 2}},
        {"others from a guest", 2, RpcTarget::Others, false, {0, 1}},
        {"master client from a guest", 1, RpcTarget::MasterClient, false, {0}},
        {"master client from the master", 0, RpcTarget::MasterClient, true, {}},
    };
    Device* devices[] = {&a, &b, &c};
    const ViewId view = spawnBy(a, "RyuBi");
    // Clears the spawn lines. After that each row pumps all three devices, so no row leaves
    // anything behind for the next.
    pumpAll();
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        Device& sender = *devices[tc.sender];
        const RemoteCallResult r = sender->rpc(view, "OnDamage", tc.target, {Value(10.0f)});
        EXPECT_TRUE(r.sent());
        EXPECT_EQ(r.runLocally, tc.runLocally);
        EXPECT_EQ(r.recipients, static_cast<int32_t>(tc.receivers.size()));
        const std::string expected =
            "call " + std::to_string(view) + " OnDamage from " + std::to_string(tc.sender + 1) + " 10.0";
        for (int i = 0; i < 3; ++i) {
            const bool receives =
                std::find(tc.receivers.begin(), tc.receivers.end(), i) != tc.receivers.end();
            EXPECT_EQ(devices[i]->pump(), receives ? Lines{expected} : Lines{}) << "device " << i;
        }
    }
}

TEST_P(MultiplayerObjects, MasterClientCallsFollowTheMasterSwitch) {
    // A scene view is not tied to the device that allocated it here, so calls on it still work
    // after a has gone.
    const ViewId scene = a->allocateSceneViewId();
    a->leaveRoom();
    // Takes the lines about a leaving and b becoming master out of the queues; b's pump at the end
    // must show the call alone.
    pumpAll();
    const RemoteCallResult fromNewMaster =
        b->rpc(scene, "ShotProcessOnServer", RpcTarget::MasterClient, {Value("A")});
    // b is now the master itself, so the call goes to nobody else and b is told to run it.
    EXPECT_TRUE(fromNewMaster.runLocally);
    EXPECT_EQ(fromNewMaster.recipients, 0);
    const RemoteCallResult fromGuest =
        c->rpc(scene, "ShotProcessOnServer", RpcTarget::MasterClient, {Value("B")});
    EXPECT_FALSE(fromGuest.runLocally);
    EXPECT_EQ(b.pump(), (Lines{"call " + std::to_string(scene) + " ShotProcessOnServer from 3 \"B\""}));
}

// Calls need no ownership: b calls on a's soldier and a on b's hero. c hears five of the six
// calls, because ShotProcessOnServer goes to the master alone, and a hears the two that b sent,
// since its own never come back to it.
TEST_P(MultiplayerObjects, CallsArriveInSendOrderPerObjectAndOverall) {
    const ViewId soldier = spawnBy(a, "Soldier");
    const ViewId hero = spawnBy(b, "Hero");
    pumpAll();
    a->rpc(soldier, "Setup", RpcTarget::All, {Value(100.0f), Value(5.0f), Value(3.5f)});
    b->rpc(hero, "ShotProcessOnServer", RpcTarget::MasterClient, {Value("A")});
    a->rpc(soldier, "SetupLayer", RpcTarget::Others, {Value("Enemy")});
    b->rpc(soldier, "OnDamage", RpcTarget::All, {Value(4.0f), Value(Vec3{1, 0, 0}), Value(Vec3{0, 1, 0})});
    a->rpc(hero, "ApplyUpdatedHealth", RpcTarget::Others, {Value(80.0f), Value(false)});
    a->rpc(soldier, "AddScore", RpcTarget::All, {Value(int32_t{3})});

    const std::string s = std::to_string(soldier), h = std::to_string(hero);
    EXPECT_EQ(c.pump(), (Lines{
                            "call " + s + " Setup from 1 100.0 5.0 3.5",
                            "call " + s + " SetupLayer from 1 \"Enemy\"",
                            "call " + s + " OnDamage from 2 4.0 (1.0,0.0,0.0) (0.0,1.0,0.0)",
                            "call " + h + " ApplyUpdatedHealth from 1 80.0 false",
                            "call " + s + " AddScore from 1 3",
                        }));
    EXPECT_EQ(a.pump(), (Lines{
                            "call " + h + " ShotProcessOnServer from 2 \"A\"",
                            "call " + s + " OnDamage from 2 4.0 (1.0,0.0,0.0) (0.0,1.0,0.0)",
                        }));
}

// The same value types are accepted in calls and in streams, and a refused message leaves no trace
// with the receivers, as the empty pump at the end shows.
TEST_P(MultiplayerObjects, OnlyTravellingValueTypesAreAccepted) {
    const ViewId view = spawnBy(a, "Soldier");
    pumpAll();
    const std::vector<Value> good{Value(true), Value(int32_t{-7}), Value(2.5f), Value("text"),
                                  Value(Vec3{1, 2, 3})};
    ASSERT_TRUE(a->rpc(view, "Mixed", RpcTarget::Others, good).sent());
    b.pump();
    ASSERT_EQ(b.events.callArgs.size(), 1u);
    EXPECT_EQ(b.events.callArgs[0], good);
    // The types are compared on their own as well, so a number that changed its type on the way
    // would be noticed even if the two values compared equal.
    for (size_t i = 0; i < good.size(); ++i)
        EXPECT_EQ(b.events.callArgs[0][i].type(), good[i].type());

    // An empty value, a colour and an object id do not travel.
    const Value refused[] = {Value(), Value(Color::red()), Value(ObjectId{3, 1})};
    for (const auto& bad : refused) {
        SCOPED_TRACE(bad.toLiteral());
        // One bad value refuses the whole call, although the value before it is a good one.
        EXPECT_EQ(a->rpc(view, "Mixed", RpcTarget::All, {Value(1), bad}).status, SendStatus::BadArguments);
        EXPECT_EQ(a->sendStream(view, {bad}), SendStatus::BadArguments);
    }
    EXPECT_EQ(a->rpc(view, "", RpcTarget::All).status, SendStatus::BadArguments);
    EXPECT_EQ(a->rpc(kFirstSpawnedViewId + 999, "Setup", RpcTarget::All).status, SendStatus::UnknownView);
    // RpcTarget::All would normally ask for a local run. A refused call must not, or the sender
    // would act on something nobody else heard of.
    const RemoteCallResult noView = a->rpc(kNoView, "Setup", RpcTarget::All);
    EXPECT_EQ(noView.status, SendStatus::UnknownView);
    EXPECT_FALSE(noView.runLocally);

    const MultiplayerCounters counted = a->counters();
    EXPECT_EQ(counted.callsSent, 1u);
    // The six are the three bad values, the empty name, the id that was never spawned, and
    // kNoView. The single call counted as sent is the one with the good values.
    EXPECT_EQ(counted.callsRefused, 6u);
    EXPECT_EQ(counted.streamsRefused, 3u);
    EXPECT_EQ(b.pump(), Lines{});
}

// The view does exist in the room of the others, but the answer is NotInRoom whatever the target.
// Nothing is to be run locally either, so a caller that goes by runLocally does nothing.
TEST_P(MultiplayerObjects, ACallWithoutARoomReachesNobody) {
    const ViewId view = spawnBy(a, "Soldier");
    Device alone = makeDevice("dana");
    connect(alone);
    for (RpcTarget target : {RpcTarget::All, RpcTarget::Others, RpcTarget::MasterClient}) {
        const RemoteCallResult r = alone->rpc(view, "Win_VictoryDisplyed", target, {Value(true)});
        EXPECT_EQ(r.status, SendStatus::NotInRoom);
        EXPECT_FALSE(r.runLocally);
        EXPECT_EQ(r.recipients, 0);
    }
    EXPECT_EQ(alone->sendStream(view, {Value(1)}), SendStatus::NotInRoom);
    EXPECT_EQ(alone->destroy(view), SendStatus::NotInRoom);

    // A device that left is in no room either.
    b->leaveRoom();
    EXPECT_EQ(b->rpc(view, "AddScore", RpcTarget::All, {Value(1)}).status, SendStatus::NotInRoom);

    // Calls and streams made without a room have counters of their own, while a destroy made
    // without one counts as refused.
    EXPECT_EQ(alone->counters().callsWithoutRoom, 3u);
    EXPECT_EQ(alone->counters().streamsWithoutRoom, 1u);
    EXPECT_EQ(alone->counters().destroysRefused, 1u);
    EXPECT_EQ(b->counters().callsWithoutRoom, 1u);
    // The spawn is still waiting because nothing was pumped before. No call line stands beside it,
    // so none of the attempts got through.
    EXPECT_EQ(c.pump(), (Lines{"spawn " + std::to_string(view) + " Soldier by 1", "player-left 2"}));
}

TEST_P(MultiplayerObjects, OneCopyOfTheArgumentsServesEveryReceiver) {
    if (!hub->inProcess()) GTEST_SKIP() << "devices of one process only";
    const ViewId view = spawnBy(a, "Soldier");
    pumpAll();
    // With 200 characters the text is too long to sit inside the string object, so moving the
    // string keeps its address. A short text could change its address by the move alone.
    std::vector<Value> args{Value(std::string(200, 'x')), Value(1.5f)};
    // Taken after the vector is built, because building it from a braced list copies the values.
    const char* text = args[0].asString().data();
    a->rpc(view, "Say", RpcTarget::Others, std::move(args));

    // The probes keep addresses to compare them; nothing is read through them once the callback
    // has returned.
    struct Probe : MultiplayerListener {
        const RemoteCall* call = nullptr;
        const char* text = nullptr;
        void onRemoteCall(const RemoteCall& c) override {
            call = &c;
            text = c.args[0].asString().data();
        }
    } atB, atC;
    b.pump(atB);
    c.pump(atC);
    // Without this check two probes that heard nothing would both hold null and count as equal.
    ASSERT_NE(atB.call, nullptr);
    EXPECT_EQ(atB.call, atC.call);
    EXPECT_EQ(atB.text, text);
    EXPECT_EQ(atC.text, text);
}

// A spawned object takes streams from the device that spawned it, a scene object from the current
// master. The sender does not hear its own stream.
TEST_P(MultiplayerObjects, StreamsComeOnlyFromTheOwner) {
    const ViewId hero = spawnBy(b, "Hero");
    const ViewId controller = a->allocateSceneViewId();
    pumpAll();
    const std::string h = std::to_string(hero), g = std::to_string(controller);

    EXPECT_EQ(b->sendStream(hero, {Value(90.0f), Value(100.0f), Value(int32_t{500})}), SendStatus::Sent);
    EXPECT_EQ(a->sendStream(hero, {Value(1.0f)}), SendStatus::NotOwner);
    EXPECT_EQ(a->sendStream(controller, {Value(int32_t{4})}), SendStatus::Sent);
    EXPECT_EQ(c->sendStream(controller, {Value(int32_t{9})}), SendStatus::NotOwner);
    // An unknown id is counted as a refused stream, apart from the streams sent by a device that
    // is not the owner.
    EXPECT_EQ(b->sendStream(kFirstSpawnedViewId + 500, {}), SendStatus::UnknownView);

    EXPECT_EQ(a.pump(), (Lines{"stream " + h + " from 2 90.0 100.0 500"}));
    EXPECT_EQ(b.pump(), (Lines{"stream " + g + " from 1 4"}));
    EXPECT_EQ(c.pump(), (Lines{"stream " + h + " from 2 90.0 100.0 500", "stream " + g + " from 1 4"}));
    EXPECT_EQ(a->counters().streamsNotOwner, 1u);
    EXPECT_EQ(c->counters().streamsNotOwner, 1u);
    EXPECT_EQ(b->counters().streamsRefused, 1u);
    // The total counts accepted streams, not deliveries: one from b and one from a, though each
    // reached two devices.
    EXPECT_EQ(hub->totals().streamsSent, 2u);

    // Scene views pass to the new master.
    a->leaveRoom();
    pumpAll();
    // b became master when a left, and with that the owner of the scene object; c is still
    // refused.
    EXPECT_EQ(b->sendStream(controller, {Value(int32_t{5})}), SendStatus::Sent);
    EXPECT_EQ(c->sendStream(controller, {Value(int32_t{6})}), SendStatus::NotOwner);
    EXPECT_EQ(c.pump(), (Lines{"stream " + g + " from 2 5"}));
}

// Being master gives no right to destroy another's object: a may not remove b's hero, nor may b
// remove the tower, which belongs to the master as a scene object.
TEST_P(MultiplayerObjects, OnlyTheOwnerDestroys) {
    const ViewId hero = spawnBy(b, "Hero");
    const ViewId tower = a->allocateSceneViewId();
    pumpAll();
    const std::string h = std::to_string(hero), t = std::to_string(tower);

    EXPECT_EQ(a->destroy(hero), SendStatus::NotOwner);
    EXPECT_EQ(b->destroy(tower), SendStatus::NotOwner);
    // A refused destroy is not passed on. Otherwise a would hear b's attempt on the tower here.
    EXPECT_EQ(a.pump(), Lines{});
    EXPECT_EQ(a->counters().destroysNotOwner, 1u);
    EXPECT_EQ(b->counters().destroysNotOwner, 1u);

    EXPECT_EQ(b->destroy(hero), SendStatus::Sent);
    EXPECT_EQ(a->destroy(tower), SendStatus::Sent);
    // The destroyer is not told about its own destroy, so b hears only of the tower and c hears of
    // both.
    EXPECT_EQ(b.pump(), (Lines{"destroy " + t + " by 1"}));
    EXPECT_EQ(c.pump(), (Lines{"destroy " + h + " by 2", "destroy " + t + " by 1"}));

    // Gone views take no second destroy, no call and no stream.
    EXPECT_EQ(b->destroy(hero), SendStatus::UnknownView);
    EXPECT_EQ(a->destroy(tower), SendStatus::UnknownView);
    EXPECT_EQ(c->rpc(hero, "OnDamage", RpcTarget::All, {Value(1.0f)}).status, SendStatus::UnknownView);
    EXPECT_EQ(a->sendStream(tower, {Value(1)}), SendStatus::UnknownView);
    // These are the two repeated destroys. The two tried by the wrong device were counted as
    // destroysNotOwner instead.
    EXPECT_EQ(hub->totals().destroysRefused, 2u);
}

// The room finds each object by its id however many were created and gone before it: objects made
// after one that is destroyed, or among those of a device that leaves, still take their owner's
// streams and destroys and anyone's calls, and a late joiner hears them in creation order.
TEST_P(MultiplayerObjects, ObjectsAreFoundByIdAfterOthersAreGone) {
    // The owners are mixed on purpose in the order of creation: once x1 is destroyed and c has
    // taken y1 and y2 along, x2, z1 and x3 have each lost a different number of objects before
    // them.
    const ViewId x1 = spawnBy(a, "Soldier");
    const ViewId y1 = spawnBy(c, "Archer");
    const ViewId x2 = spawnBy(a, "Soldier");
    const ViewId y2 = spawnBy(c, "Archer");
    const ViewId z1 = spawnBy(b, "Hero");
    const ViewId x3 = spawnBy(a, "Soldier");
    pumpAll();
    EXPECT_EQ(a->destroy(x1), SendStatus::Sent);
    c->leaveRoom();
    pumpAll();

    EXPECT_EQ(b->sendStream(z1, {Value(3)}), SendStatus::Sent);
    EXPECT_EQ(a->sendStream(z1, {Value(5)}), SendStatus::NotOwner);
    EXPECT_EQ(a->sendStream(x3, {Value(4)}), SendStatus::Sent);
    EXPECT_TRUE(b->rpc(x2, "OnDamage", RpcTarget::Others, {Value(1.0f)}).sent());
    EXPECT_EQ(b->rpc(y2, "OnDamage", RpcTarget::Others).status, SendStatus::UnknownView);
    EXPECT_EQ(a->destroy(y1), SendStatus::UnknownView);
    EXPECT_EQ(a->destroy(x2), SendStatus::Sent);
    // x2 was destroyed just above, so it must be missing from what c hears on joining.
    EXPECT_EQ(a->sendStream(x2, {Value(1)}), SendStatus::UnknownView);
    const auto s = [](ViewId v) { return std::to_string(v); };
    EXPECT_EQ(a.pump(), (Lines{"stream " + s(z1) + " from 2 3", "call " + s(x2) + " OnDamage from 2 1.0"}));

    c->joinRoom("battle");
    // Each object is followed by its latest state: 3 for z1 and 4 for x3. The 5 that a tried to
    // send for z1 was refused and left nothing behind.
    EXPECT_EQ(c.pump(), (Lines{
                            "joined",
                            "spawn " + s(z1) + " Hero by 2",
                            "stream " + s(z1) + " from 2 3",
                            "spawn " + s(x3) + " Soldier by 1",
                            "stream " + s(x3) + " from 1 4",
                        }));
}

TEST_P(MultiplayerObjects, LateJoinerHearsLiveObjectsBeforeAnyCall) {
    // Only a and b in the room for this one.
    c->leaveRoom();
    pumpAll();
    const ViewId x1 = spawnBy(a, "Soldier");
    const ViewId x2 = spawnBy(b, "Hero");
    const ViewId x3 = spawnBy(a, "Soldier");
    const ViewId placed = a->allocateSceneViewId();
    // This target is not buffered, so the call is over before c joins and must not show up in its
    // pumps.
    a->rpc(x1, "Setup", RpcTarget::All, {Value(1.0f), Value(2.0f), Value(3.0f)});
    a->destroy(x3);
    // Destroyed before the new level is loaded, so it belongs to the old scene and the joiner is
    // not told about it. The spawned x1 and x2 do outlast the change of level.
    a->destroy(placed);
    a->loadLevel("battlefield_original_2");

    c->joinRoom("battle");
    // Sent before c has pumped anything. It still has to come after the spawn of x2, or c would
    // get a call for an object it doesn't know.
    a->rpc(x2, "SetupLayer", RpcTarget::Others, {Value("Enemy")});
    // The scene comes first and ends the pump, so the world can load it before the objects.
    EXPECT_EQ(c.pump(), (Lines{"joined", "load battlefield_original_2"}));
    EXPECT_EQ(c.pump(), (Lines{
                            "spawn " + std::to_string(x1) + " Soldier by 1",
                            "spawn " + std::to_string(x2) + " Hero by 2",
                            "call " + std::to_string(x2) + " SetupLayer from 1 \"Enemy\"",
                        }));
}

TEST_P(MultiplayerObjects, BufferedCallsAreKeptWithTheirObjectForLaterDevices) {
    c->leaveRoom();
    pumpAll();
    const ViewId x1 = spawnBy(a, "Soldier");
    const ViewId x2 = spawnBy(a, "Soldier");
    const ViewId gone = spawnBy(a, "Soldier");
    const ViewId placed = a->allocateSceneViewId();
    const RemoteCallResult setup = a->rpc(x1, "Setup", RpcTarget::AllBuffered, {Value(1.0f)});
    EXPECT_TRUE(setup.runLocally);
    // Only b is in the room at this moment; keeping the call for later devices does not add to the
    // count.
    EXPECT_EQ(setup.recipients, 1);
    EXPECT_FALSE(a->rpc(x1, "SetupLayer", RpcTarget::OthersBuffered, {Value("Enemy")}).runLocally);
    a->rpc(x1, "OnDamage", RpcTarget::Others, {Value(2.0f)});  // not kept
    a->rpc(x2, "Setup", RpcTarget::AllBuffered, {Value(5.0f)});
    a->rpc(gone, "Setup", RpcTarget::AllBuffered, {Value(6.0f)});
    a->rpc(placed, "SetupLayer", RpcTarget::OthersBuffered, {Value("Player")});
    // The call kept for this object goes with it, so c hears neither its spawn nor its Setup.
    a->destroy(gone);
    const auto s = [](ViewId v) { return std::to_string(v); };
    // b was there: it hears each call once, as sent.
    const Lines present = b.pump();
    // Counted rather than compared as a whole, since b's queue also holds the spawns and the other
    // calls.
    EXPECT_EQ(std::count(present.begin(), present.end(), "call " + s(x1) + " Setup from 1 1.0"), 1);
    EXPECT_EQ(std::count(present.begin(), present.end(), "destroy " + s(gone) + " by 1"), 1);
    c->joinRoom("battle");
    // Kept calls follow the spawn of their own object in the order they were sent. The placed
    // object has no spawn, being part of the scene, and its call comes after all the spawned ones.
    EXPECT_EQ(c.pump(), (Lines{
                            "joined",
                            "spawn " + s(x1) + " Soldier by 1",
                            "call " + s(x1) + " Setup from 1 1.0",
                            "call " + s(x1) + " SetupLayer from 1 \"Enemy\"",
                            "spawn " + s(x2) + " Soldier by 1",
                            "call " + s(x2) + " Setup from 1 5.0",
                            "call " + s(placed) + " SetupLayer from 1 \"Player\"",
                        }));

    // A device that leaves and comes back hears them again; an owner's leaving takes them away.
    c->leaveRoom();
    pumpAll();
    c->joinRoom("battle");
    const Lines again = c.pump();
    EXPECT_EQ(std::count(again.begin(), again.end(), "call " + s(x1) + " Setup from 1 1.0"), 1);
    a->disconnect();
    pumpAll();
    Device d = makeDevice("dana");
    connect(d);
    d->joinRoom("battle");
    // b and c keep the room open, but nothing of a's remains in it, not even the call a had kept
    // on the scene object.
    EXPECT_EQ(d.pump(), Lines{"joined"});
}

TEST_P(MultiplayerObjects, LateJoinerStartsFromTheLatestStateOfEachObject) {
    c->leaveRoom();
    pumpAll();
    const ViewId soldier = spawnBy(a, "Soldier");
    const ViewId hero = spawnBy(b, "Hero");
    const ViewId spawner = a->allocateSceneViewId();
    a->rpc(soldier, "Setup", RpcTarget::AllBuffered, {Value(1.0f)});
    // Of each object's three states only the last is kept, 3 for the soldier and 30 for the
    // spawner.
    for (int32_t k = 1; k <= 3; ++k) {
        a->sendStream(soldier, {Value(k)});
        a->sendStream(spawner, {Value(10 * k)});
    }
    b->sendStream(hero, {Value(7.5f)});
    const auto s = [](ViewId v) { return std::to_string(v); };
    c->joinRoom("battle");
    // For each object come its spawn, then its kept calls, then its latest state, so a state is
    // applied to an object that has been set up. The scene object's state comes last.
    EXPECT_EQ(c.pump(), (Lines{
                            "joined",
                            "spawn " + s(soldier) + " Soldier by 1",
                            "call " + s(soldier) + " Setup from 1 1.0",
                            "stream " + s(soldier) + " from 1 3",
                            "spawn " + s(hero) + " Hero by 2",
                            "stream " + s(hero) + " from 2 7.5",
                            "stream " + s(spawner) + " from 1 30",
                        }));

    // A new scene forgets the states of the old scene's objects; a leaver takes its objects' along.
    c->leaveRoom();
    pumpAll();
    // Drops the spawner's 30, but the soldier was spawned and keeps both its call and its state 3
    // across the change of scene.
    a->loadLevel("next");
    b->disconnect();
    pumpAll();
    c->joinRoom("battle");
    EXPECT_EQ(c.pump(), (Lines{"joined", "load next"}));
    EXPECT_EQ(c.pump(),
              (Lines{"spawn " + s(soldier) + " Soldier by 1", "call " + s(soldier) + " Setup from 1 1.0",
                     "stream " + s(soldier) + " from 1 3"}));
}

TEST_P(MultiplayerObjects, APausedQueueHoldsEverythingInOrderUntilItRunsAgain) {
    const ViewId soldier = spawnBy(a, "Soldier");
    pumpAll();
    const auto s = [](ViewId v) { return std::to_string(v); };
    b->setMessageQueueRunning(false);
    EXPECT_FALSE(b->isMessageQueueRunning());
    const ViewId arrow = spawnBy(a, "Arrow");
    a->rpc(soldier, "OnDamage", RpcTarget::Others, {Value(2.0f)});
    a->sendStream(soldier, {Value(4)});
    a->destroy(arrow);
    c->leaveRoom();
    // Pumping while paused gives nothing and also loses nothing, as the full list after the
    // restart shows.
    EXPECT_EQ(b.pump(), Lines{});
    EXPECT_EQ(b.pump(), Lines{});
    EXPECT_EQ(
        c.pump(),
        (Lines{"spawn " + s(arrow) + " Arrow by 1", "call " + s(soldier) + " OnDamage from 1 2.0",
               "stream " + s(soldier) + " from 1 4", "destroy " + s(arrow) + " by 1", "left", "connected"}))
        << "the other devices are not held up";
    b->setMessageQueueRunning(true);
    EXPECT_EQ(
        b.pump(),
        (Lines{"spawn " + s(arrow) + " Arrow by 1", "call " + s(soldier) + " OnDamage from 1 2.0",
               "stream " + s(soldier) + " from 1 4", "destroy " + s(arrow) + " by 1", "player-left 3"}));

    // Paused from inside a callback (a scene load asked for there), pump returns right after it.
    a->rpc(soldier, "Setup", RpcTarget::Others, {Value(1.0f)});
    a->rpc(soldier, "SetupLayer", RpcTarget::Others, {Value("Enemy")});
    b.events.hook = [&](const std::string& line) {
        // The spaces on both sides matter: without them the SetupLayer line would match as well.
        if (line.find(" Setup ") != std::string::npos) b->setMessageQueueRunning(false);
    };
    // Both calls were waiting, but the pause takes effect after the line that set it off, and
    // SetupLayer stays queued for the last pump.
    EXPECT_EQ(b.pump(), (Lines{"call " + s(soldier) + " Setup from 1 1.0"}));
    b.events.hook = nullptr;
    EXPECT_EQ(b.pump(), Lines{});
    b->setMessageQueueRunning(true);
    EXPECT_EQ(b.pump(), (Lines{"call " + s(soldier) + " SetupLayer from 1 \"Enemy\""}));
}

// Scene objects are not announced by a spawn, so a joiner has to be told which of them are already
// gone. The gate still stands at that time and is not mentioned.
TEST_P(MultiplayerObjects, LateJoinerHearsSceneObjectsDestroyedInTheCurrentScene) {
    c->leaveRoom();
    pumpAll();
    const ViewId gate = a->allocateSceneViewId();
    const ViewId wall = a->allocateSceneViewId();
    a->destroy(wall);
    c->joinRoom("battle");
    EXPECT_EQ(c.pump(), (Lines{"joined", "destroy " + std::to_string(wall) + " by 1"}));
    EXPECT_EQ(a->destroy(gate), SendStatus::Sent);

    // A new scene has all its objects again.
    a->loadLevel("next");
    Device d = makeDevice("dana");
    connect(d);
    d->joinRoom("battle");
    EXPECT_EQ(d.pump(), (Lines{"joined", "load next"}));
    EXPECT_EQ(d.pump(), Lines{});
    // The id works again without being allocated anew, because the record of its destruction went
    // with the old scene.
    EXPECT_EQ(a->sendStream(wall, {Value(1)}), SendStatus::Sent);
}

TEST_P(MultiplayerObjects, ALeaversObjectsAreDestroyedBeforeItLeaves) {
    const ViewId a1 = spawnBy(a, "RyuBi");
    const ViewId b1 = spawnBy(b, "CaoCao");
    const ViewId a2 = spawnBy(a, "Soldier");
    pumpAll();
    a->disconnect();
    // a's two objects go in the order of their creation, though b's was made between them. The new
    // master is named last, after the player has left.
    EXPECT_EQ(c.pump(), (Lines{"destroy " + std::to_string(a1) + " by 1",
                               "destroy " + std::to_string(a2) + " by 1", "player-left 1", "master 2"}));
    // What stays is still addressable, and a late joiner gets only that.
    EXPECT_TRUE(c->rpc(b1, "OnDamage", RpcTarget::Others, {Value(2.0f)}).sent());
    EXPECT_EQ(c->rpc(a1, "OnDamage", RpcTarget::Others, {Value(2.0f)}).status, SendStatus::UnknownView);
    Device d = makeDevice("dana");
    connect(d);
    d->joinRoom("battle");
    EXPECT_EQ(d.pump(), (Lines{"joined", "spawn " + std::to_string(b1) + " CaoCao by 2"}));
}

TEST_P(MultiplayerObjects, ViewIdsAreUniqueInTheRoomAndNeverReused) {
    // Over the network each device numbers its own spawns (tested with the server).
    if (!hub->inProcess()) GTEST_SKIP() << "one numbering for the room in-process only";
    std::vector<ViewId> ids;
    for (int i = 0; i < 3; ++i) {
        ids.push_back(spawnBy(a, "Soldier"));
        ids.push_back(spawnBy(c, "Soldier"));
    }
    // Refused, since a owns this object; the line after it does the destroying. The next spawn
    // must then get a new, higher id instead of the one set free.
    b->destroy(ids[0]);
    a->destroy(ids[0]);
    ids.push_back(spawnBy(b, "Soldier"));
    // Sorted order alone would let equal neighbours pass, so the next check rules those out.
    // Together they show that the ids strictly rise.
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

TEST_P(MultiplayerObjects, SceneViewIdsRestartWithEachSceneAndStayBelowSpawnedOnes) {
    EXPECT_EQ(a->allocateSceneViewId(), 1);
    EXPECT_EQ(a->allocateSceneViewId(), 2);
    EXPECT_EQ(b->allocateSceneViewId(), 1);  // every device numbers the same scene alike
    a->resetSceneViewIds();
    EXPECT_EQ(a->allocateSceneViewId(), 1);
    ViewId last = kNoView;
    // Runs through the whole range until kNoView says that it is used up. The last id handed out
    // is one below the first spawned one, so the two kinds cannot meet.
    for (ViewId id = a->allocateSceneViewId(); id != kNoView; id = a->allocateSceneViewId())
        last = id;
    EXPECT_EQ(last, kFirstSpawnedViewId - 1);
}

TEST_P(MultiplayerObjects, DevicesOnTwoThreadsLoseAndReorderNothing) {
    if (!hub->inProcess()) GTEST_SKIP() << "the hub shared by threads of one process";
    c->leaveRoom();
    pumpAll();
    const ViewId view = spawnBy(a, "Soldier");
    b.pump();
    constexpr int32_t kCalls = 2000;
    struct Counter : MultiplayerListener {
        std::vector<int32_t> seen;
        void onRemoteCall(const RemoteCall& call) override { seen.push_back(call.args[0].asInt()); }
    };
    // Each thread uses its own service and its own counter; what the two share is the hub behind
    // the services, along with the view id, which they only read.
    auto run = [&](MultiplayerService& self, Counter& counter) {
        for (int32_t i = 0; i < kCalls; ++i) {
            self.rpc(view, "AddScore", RpcTarget::Others, {Value(i)});
            // Pumping now and then while sending makes receiving and sending overlap on both
            // sides.
            if (i % 16 == 0) self.pump(counter);
        }
        // Bounded: the other thread's calls are all queued once it has sent them.
        for (int spins = 0; spins < 1000000 && static_cast<int32_t>(counter.seen.size()) < kCalls; ++spins) {
            self.pump(counter);
            std::this_thread::yield();
        }
    };
    Counter atA, atB;
    std::thread other([&] { run(*b.client, atB); });
    run(*a.client, atA);
    // Has to come before the checks: atB belongs to the other thread until then, and a failed
    // ASSERT returns at once, which would destroy a thread that is still joinable and end the
    // program.
    other.join();
    for (const Counter* counter : {&atA, &atB}) {
        // Fatal, because the loop below indexes up to kCalls. The right count with seen[i] equal
        // to i shows that no call was lost, doubled or out of order.
        ASSERT_EQ(counter->seen.size(), static_cast<size_t>(kCalls));
        for (int32_t i = 0; i < kCalls; ++i)
            ASSERT_EQ(counter->seen[i], i);
    }
}

// The rate starts at 10 and belongs to each device by itself: a's changes leave b's alone. Asking
// for 0 gives 1.
TEST_P(MultiplayerObjects, SendRateIsASettingWithAFloor) {
    EXPECT_EQ(a->sendRate(), 10);
    a->setSendRate(30);
    EXPECT_EQ(a->sendRate(), 30);
    a->setSendRate(0);
    EXPECT_EQ(a->sendRate(), 1);
    EXPECT_EQ(b->sendRate(), 10);
}

}  // namespace
}  // namespace hv::mptest
