// Connection, rooms, master client, scene loads and friend search of the in-process multiplayer
// service, with two or three devices on one hub.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/multiplayer_recorder.h"

namespace hv::mptest {
namespace {

using Lines = std::vector<std::string>;

class MultiplayerRooms : public MultiplayerFixture {};
// Each test below runs once per backend that multiplayerBackends() returns. backendName supplies
// the test name suffix, so the backend names must be unique and made of characters GoogleTest
// accepts there.
INSTANTIATE_TEST_SUITE_P(Backends, MultiplayerRooms, ::testing::ValuesIn(multiplayerBackends()), backendName);

// Connect and create are both issued before any pump, so the create has to succeed while
// isConnected() still answers false. The readers follow what the device has heard through pump(),
// not what it has asked for.
TEST_P(MultiplayerRooms, CallbacksWaitForPumpAndComeInOrder) {
    ASSERT_TRUE(a->connect(kSettings, kVersion));
    a->createRoom("r", {});
    EXPECT_TRUE(a.events.lines.empty());
    EXPECT_FALSE(a->isConnected());
    EXPECT_FALSE(a->inRoom());

    // The readers change just before the callback that reports the change.
    bool connectedSeen = false, inRoomSeen = false;
    // The hook runs inside pump(), right after a line is recorded, so it samples the readers at
    // the moment of that callback. It stays installed for the later pumps, whose lines match
    // neither test.
    a.events.hook = [&](const std::string& line) {
        if (line == "connected") connectedSeen = a->isConnected() && !a->inRoom();
        if (line == "joined") inRoomSeen = a->inRoom() && a->isMasterClient();
    };
    // The extra parentheses are needed because braces do not shield commas in a macro argument;
    // without them the list would split into several arguments.
    EXPECT_EQ(a.pump(), (Lines{"connected", "joined"}));
    EXPECT_TRUE(connectedSeen);
    EXPECT_TRUE(inRoomSeen);

    connect(b);
    b->joinRoom("r");
    b->joinRoom("r");  // already in the room at the hub, though b has not heard it yet
    c->joinRoom("r");  // never connected
    EXPECT_TRUE(a.events.lines.empty());
    // Both of b's requests are answered in the order they were made. The refused second join has
    // no effect on the room, which is why a hears "entered 2" just once below.
    EXPECT_EQ(b.pump(), (Lines{"joined", "join-failed AlreadyInRoom"}));
    EXPECT_EQ(c.pump(), (Lines{"join-failed NotConnected"}));
    EXPECT_EQ(a.pump(), (Lines{"entered 2"}));
    EXPECT_EQ(a.pump(), Lines{});
}

// Each callback issues the next request, and its answer must wait for the following pump. Four
// steps (connect, failed random join, create, load) therefore take four pumps of one line each; an
// answer delivered inside the same pump would join two lines in one result.
TEST_P(MultiplayerRooms, CallsMadeInsideACallbackAreDeliveredAtTheNextPump) {
    a.events.hook = [&](const std::string& line) {
        if (line == "connected") a->joinRandomRoom();
        if (line == "random-failed NoMatchingRoom") a->createRoom("", {.maxPlayers = 2});
        if (line == "joined") a->loadLevel("battlefield_original_2");
    };
    ASSERT_TRUE(a->connect(kSettings, kVersion));
    EXPECT_EQ(a.pump(), (Lines{"connected"}));
    EXPECT_EQ(a.pump(), (Lines{"random-failed NoMatchingRoom"}));
    EXPECT_EQ(a.pump(), (Lines{"joined"}));
    EXPECT_EQ(a.pump(), (Lines{"load battlefield_original_2"}));
    EXPECT_EQ(a->maxPlayers(), 2);
    EXPECT_FALSE(a->roomName().empty());
}

TEST_P(MultiplayerRooms, ReadersDescribeTheRoomAsHeard) {
    // meetIn numbers the actors by join order, so a is 1 and master, b is 2 and c is 3. It also
    // drains the waiting events, so each pump below shows just what the test itself caused.
    meetIn("hall", {&b, &c}, {.maxPlayers = 4});
    EXPECT_EQ(c->roomName(), "hall");
    EXPECT_EQ(c->actorNumber(), 3);
    EXPECT_EQ(c->masterActorNumber(), 1);
    EXPECT_EQ(c->maxPlayers(), 4);
    EXPECT_FALSE(c->isMasterClient());
    ASSERT_EQ(a->playerCount(), 3);
    ASSERT_EQ(c->playerCount(), 3);
    // The list must be the same on each device and in join order, including on c, which entered
    // last and never received "entered" callbacks for the two already there.
    for (const Device* d : {&a, &b, &c}) {
        const auto& players = (*d)->players();
        EXPECT_EQ(players[0].userId, "alice");
        EXPECT_EQ(players[1].nickName, "bob-nick");
        EXPECT_EQ(players[2].actorNumber, 3);
    }

    b->leaveRoom();
    EXPECT_EQ(b.pump(), (Lines{"left", "connected"}));
    EXPECT_FALSE(b->inRoom());
    EXPECT_TRUE(b->isConnected());
    // Outside a room the readers fall back to 0 and the empty string, so 0 cannot be mistaken for
    // an actor: numbering starts at 1.
    EXPECT_EQ(b->actorNumber(), 0);
    EXPECT_EQ(b->playerCount(), 0);
    EXPECT_EQ(b->roomName(), "");
    EXPECT_EQ(a.pump(), (Lines{"player-left 2"}));
    EXPECT_EQ(a->playerCount(), 2);
    // The list closes up when a player goes but the numbers do not: c moves to index 1 and is
    // still actor 3. An index into players() is therefore not an actor number.
    EXPECT_EQ(a->players()[1].actorNumber, 3);
    EXPECT_FALSE(b->leaveRoom());
}

struct MeetCase {
    const char* name;
    ConnectionSettings settingsB;
    std::string versionB;
    bool meet;
};

// Device d is made anew for each case and closed at its end, so what one case did in the room does
// not carry over to the next.
TEST_P(MultiplayerRooms, OnlySameApplicationRegionAndVersionMeet) {
    const MeetCase cases[] = {
        {"same", kSettings, kVersion, true},
        {"other version", kSettings, "2", false},
        {"other application", {"other-app", kSettings.region}, kVersion, false},
        {"other region", {kSettings.appId, "us"}, kVersion, false},
    };
    connect(a);
    a->createRoom("arena", {});
    a.pump();
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        // A network server serves one application and refuses the others at the handshake.
        if (!hub->inProcess() && tc.settingsB.appId != kSettings.appId) continue;
        Device d = makeDevice("dana");
        ASSERT_TRUE(d->connect(tc.settingsB, tc.versionB));
        d->joinRandomRoom();
        // When the random join has already entered "arena", this join by name is refused as
        // AlreadyInRoom. When d is kept apart from a, both fail, each with its own code, which
        // shows that the room is invisible to both kinds of search.
        d->joinRoom("arena");
        if (tc.meet)
            EXPECT_EQ(d.pump(), (Lines{"connected", "joined", "join-failed AlreadyInRoom"}));
        else
            EXPECT_EQ(d.pump(),
                      (Lines{"connected", "random-failed NoMatchingRoom", "join-failed RoomNotFound"}));
        // A room of the same name in another version is another room.
        d->createRoom("arena", {});
        // In the meeting case d is still inside "arena", and that is reported ahead of the name
        // being taken: the code is AlreadyInRoom, not RoomNameTaken.
        EXPECT_EQ(d.pump(), tc.meet ? Lines{"create-failed AlreadyInRoom"} : Lines{"joined"});
    }
}

struct RandomCase {
    const char* name;
    RoomOptions options;
    int joinedBefore;  // devices already in the room besides its creator
    bool joins;
};

TEST_P(MultiplayerRooms, RandomJoinOnlyEntersOpenVisibleRoomsWithAPlace) {
    const RandomCase cases[] = {
        {"open and visible", {}, 0, true},
        {"no limit", {.maxPlayers = 0}, 1, true},
        {"one place left", {.maxPlayers = 3}, 1, true},
        {"hidden", {.isVisible = false}, 0, false},
        {"closed", {.isOpen = false}, 0, false},
        {"full", {.maxPlayers = 2}, 1, false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        // A backend per case leaves "only" as the single room there, so the seeker can match
        // nothing else. It is declared before the devices, which keep a plain pointer to it, and
        // so outlives them.
        auto localHub = GetParam().make();
        std::vector<Device> devices;
        // The count is the creator, the guests and the seeker. For "full" that makes three
        // devices: the creator and devices[1] fill the two places, and devices[2] seeks.
        for (int i = 0; i < 2 + tc.joinedBefore; ++i) {
            devices.push_back(makeDevice(*localHub));
            ASSERT_TRUE(devices.back()->connect(kSettings, kVersion));
        }
        devices[0]->createRoom("only", tc.options);
        for (int i = 1; i <= tc.joinedBefore; ++i)
            devices[i]->joinRoom("only");
        // Taken only after the vector has stopped growing, since another push_back could move the
        // devices and leave the reference dangling. The seeker has not been pumped yet, so its
        // first line is still "connected".
        Device& seeker = devices.back();
        seeker->joinRandomRoom();
        EXPECT_EQ(seeker.pump(), tc.joins ? (Lines{"connected", "joined"})
                                          : (Lines{"connected", "random-failed NoMatchingRoom"}));
    }
}

TEST_P(MultiplayerRooms, RandomJoinTakesTheOldestMatchingRoom) {
    connect(a);
    connect(b);
    connect(c);
    a->createRoom("private", {.isVisible = false});
    b->createRoom("public", {});
    // The older room is hidden, so matching has to pass over it and take b's.
    c->joinRandomRoom();
    c.pump();
    EXPECT_EQ(c->roomName(), "public");

    // Closing and hiding the room takes it out of random matching, but not out of joins by name.
    Device d = makeDevice("dana");
    connect(d);
    // b has not pumped its own "joined" yet, and its change of the room must be accepted all the
    // same.
    ASSERT_TRUE(b->setRoomOpen(false));
    d->joinRandomRoom();
    d->joinRoom("public");
    // A closed room is still found by name, so the join fails with RoomClosed and not
    // RoomNotFound. A hidden but open one, tried next, admits a join by name.
    EXPECT_EQ(d.pump(), (Lines{"random-failed NoMatchingRoom", "join-failed RoomClosed"}));
    ASSERT_TRUE(b->setRoomOpen(true));
    ASSERT_TRUE(b->setRoomVisible(false));
    d->joinRandomRoom();
    d->joinRoom("public");
    EXPECT_EQ(d.pump(), (Lines{"random-failed NoMatchingRoom", "joined"}));
}

TEST_P(MultiplayerRooms, OnlyTheMasterChangesRoomFlags) {
    meetIn("r", {&b});
    EXPECT_FALSE(b->setRoomOpen(false));
    EXPECT_FALSE(b->setRoomVisible(false));
    EXPECT_FALSE(c->setRoomOpen(false));  // in no room at all
    // Refused changes are counted on the client that asked: two for b, one for c. The backend's
    // total at the end must be their sum, 3.
    EXPECT_EQ(b->counters().roomChangesRefused, 2u);
    EXPECT_EQ(c->counters().roomChangesRefused, 1u);
    ASSERT_EQ(hub->rooms().size(), 1u);
    EXPECT_TRUE(hub->rooms()[0].isOpen);
    EXPECT_TRUE(hub->rooms()[0].isVisible);

    ASSERT_TRUE(a->setRoomOpen(false));
    ASSERT_TRUE(a->setRoomVisible(false));
    EXPECT_FALSE(hub->rooms()[0].isOpen);
    EXPECT_FALSE(hub->rooms()[0].isVisible);
    EXPECT_EQ(hub->totals().roomChangesRefused, 3u);
}

struct RefusalCase {
    const char* name;
    std::function<void(MultiplayerService&)> act;
    std::string expected;
};

TEST_P(MultiplayerRooms, RefusalsArriveThroughTheJoinFailedCallbacks) {
    // Some of the lambdas below capture these two names by reference, so they have to be declared
    // before the table and outlive it.
    const std::string longest(kMaxRoomNameBytes, 'x');
    const std::string tooLong(kMaxRoomNameBytes + 1, 'x');
    // Rooms present for every case: "full" (2 of 2), "closed", "longest" (a name at the limit).
    const RefusalCase cases[] = {
        {"join with an empty name", [](auto& cl) { cl.joinRoom(""); }, "join-failed InvalidRoomName"},
        {"join or create with an empty name", [](auto& cl) { cl.joinOrCreateRoom("", {}); },
         "join-failed InvalidRoomName"},
        {"create with too long a name", [&](auto& cl) { cl.createRoom(tooLong, {}); },
         "create-failed InvalidRoomName"},
        {"join with too long a name", [&](auto& cl) { cl.joinRoom(tooLong); }, "join-failed InvalidRoomName"},
        {"join a name at the limit", [&](auto& cl) { cl.joinRoom(longest); }, "joined"},
        {"join a full room", [](auto& cl) { cl.joinRoom("full"); }, "join-failed RoomFull"},
        {"join or create a full room", [](auto& cl) { cl.joinOrCreateRoom("full", {}); },
         "join-failed RoomFull"},
        {"join a closed room", [](auto& cl) { cl.joinRoom("closed"); }, "join-failed RoomClosed"},
        {"join a missing room", [](auto& cl) { cl.joinRoom("nowhere"); }, "join-failed RoomNotFound"},
        {"create a taken name", [](auto& cl) { cl.createRoom("closed", {}); }, "create-failed RoomNameTaken"},
    };
    connect(a);
    connect(b);
    connect(c);
    a->createRoom("full", {.maxPlayers = 2});
    b->joinRoom("full");
    c->createRoom("closed", {.isOpen = false});
    // The keeper stays inside its room for the whole test. A room closes with its last player, so
    // without it the join at the name limit would find nothing.
    Device keeper = makeDevice("keeper");
    connect(keeper);
    keeper->createRoom(longest, {});
    for (Device* d : {&a, &b, &c, &keeper})
        d->pump();

    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        // A new device per case starts in no room and with an empty message list, so exactly one
        // message can be expected. It leaves when it is destroyed, and the three prepared rooms
        // are what remains after the loop.
        Device d = makeDevice("dana");
        connect(d);
        tc.act(*d.client);
        EXPECT_EQ(d.pump(), Lines{tc.expected});
        if (tc.expected != "joined") {
            ASSERT_EQ(d.events.messages.size(), 1u);
            EXPECT_FALSE(d.events.messages[0].empty());
            EXPECT_FALSE(d->inRoom());
        }
    }
    EXPECT_EQ(hub->rooms().size(), 3u);
}

TEST_P(MultiplayerRooms, NothingJoinsBeforeConnecting) {
    a->joinRandomRoom();
    a->createRoom("r", {});
    a->joinRoom("r");
    a->joinOrCreateRoom("r", {});
    // A join-or-create that is refused reports through the join callback, not the create one, so
    // "join-failed" comes twice: once for joinRoom and once for joinOrCreateRoom.
    EXPECT_EQ(a.pump(), (Lines{"random-failed NotConnected", "create-failed NotConnected",
                               "join-failed NotConnected", "join-failed NotConnected"}));
    EXPECT_TRUE(hub->rooms().empty());
}

TEST_P(MultiplayerRooms, UnnamedRoomsGetUniqueNames) {
    connect(a);
    connect(b);
    a->createRoom("", {});
    b->createRoom("", {});
    a.pump();
    b.pump();
    EXPECT_FALSE(a->roomName().empty());
    EXPECT_FALSE(b->roomName().empty());
    EXPECT_NE(a->roomName(), b->roomName());

    // A generated name skips one a player already chose.
    const std::string next = "room-3";
    connect(c);
    c->createRoom(next, {});
    Device d = makeDevice("dana");
    connect(d);
    d->createRoom("", {});
    c.pump();
    d.pump();
    // Only the inequality and the count of four rooms are checked, so the test does not depend on
    // which name d is given.
    EXPECT_NE(d->roomName(), next);
    EXPECT_EQ(hub->rooms().size(), 4u);
}

TEST_P(MultiplayerRooms, JoinOrCreateMeetsInOneRoomWithTheCreatorsOptions) {
    connect(a);
    connect(b);
    connect(c);
    // The first caller creates the room and its options hold: two places, hidden. b's wish for
    // eight is ignored, and c is the third to come, so it gets RoomFull. Being hidden does not
    // stop a join by name.
    a->joinOrCreateRoom("secret key", {.maxPlayers = 2, .isVisible = false});
    b->joinOrCreateRoom("secret key", {.maxPlayers = 8});
    c->joinOrCreateRoom("secret key", {});
    EXPECT_EQ(a.pump(), (Lines{"joined", "entered 2"}));
    EXPECT_EQ(b.pump(), (Lines{"joined"}));
    EXPECT_EQ(c.pump(), (Lines{"join-failed RoomFull"}));
    EXPECT_EQ(b->maxPlayers(), 2);
    ASSERT_EQ(hub->rooms().size(), 1u);
    EXPECT_FALSE(hub->rooms()[0].isVisible);
}

enum class Departure { Leave, Disconnect, LoseConnection, CloseClient };

struct DepartureCase {
    const char* name;
    Departure how;
    // Left empty for CloseClient, where no client remains to pump and the comparison is skipped.
    Lines leaverSees;
};

TEST_P(MultiplayerRooms, LowestRemainingActorBecomesMasterWhenTheMasterGoes) {
    const DepartureCase cases[] = {
        {"leave", Departure::Leave, {"left", "connected"}},
        {"disconnect", Departure::Disconnect, {"left", "disconnected ClientRequest"}},
        {"connection lost", Departure::LoseConnection, {"left", "disconnected ConnectionLost"}},
        {"client closed", Departure::CloseClient, {}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        auto localHub = GetParam().make();
        std::vector<Device> d;
        for (int i = 0; i < 4; ++i) {
            d.push_back(makeDevice(*localHub));
            ASSERT_TRUE(d[i]->connect(kSettings, kVersion));
            // The first device creates the room and the others join it, so d[i] is actor i + 1 in
            // each case.
            d[i]->joinOrCreateRoom("r", {});
            d[i].pump();
        }
        // Actor 2 goes first, so actor 3 must not be chosen just for being next in line.
        d[1]->leaveRoom();
        // Drains the "entered" lines and the departure of actor 2, so that the lists compared
        // below hold only what the master's going caused.
        for (auto& dev : d)
            dev.pump();

        switch (tc.how) {
            case Departure::Leave:
                d[0]->leaveRoom();
                break;
            case Departure::Disconnect:
                d[0]->disconnect();
                break;
            case Departure::LoseConnection:
                d[0].dropConnection();
                break;
            case Departure::CloseClient:
                d[0].client.reset();
                break;
        }
        if (d[0].client) {
            EXPECT_EQ(d[0].pump(), tc.leaverSees);
            EXPECT_FALSE(d[0]->isMasterClient());
        }
        for (int i : {2, 3}) {
            // The departure is reported before the switch, and both remaining devices must name
            // the same new master.
            EXPECT_EQ(d[i].pump(), (Lines{"player-left 1", "master 3"}));
            EXPECT_EQ(d[i]->masterActorNumber(), 3);
        }
        EXPECT_TRUE(d[2]->isMasterClient());
        EXPECT_FALSE(d[3]->isMasterClient());
        // The reader alone could be right on the device while the room still refused it; a
        // successful change shows that the authority moved as well.
        EXPECT_TRUE(d[2]->setRoomOpen(false));
    }
}

TEST_P(MultiplayerRooms, AGuestLeavingSwitchesNoMaster) {
    meetIn("r", {&b, &c});
    c.dropConnection(DisconnectCause::ServerShutdown);
    EXPECT_EQ(c.pump(), (Lines{"left", "disconnected ServerShutdown"}));
    EXPECT_EQ(a.pump(), (Lines{"player-left 3"}));
    EXPECT_EQ(b.pump(), (Lines{"player-left 3"}));
    EXPECT_TRUE(a->isMasterClient());
}

TEST_P(MultiplayerRooms, TheLastToLeaveClosesTheRoom) {
    meetIn("r", {&b});
    a->leaveRoom();
    EXPECT_EQ(hub->rooms().size(), 1u);
    b->leaveRoom();
    EXPECT_TRUE(hub->rooms().empty());
    connect(c);
    c->joinRoom("r");
    EXPECT_EQ(c.pump(), (Lines{"join-failed RoomNotFound"}));
}

TEST_P(MultiplayerRooms, ConnectAndDisconnectAnswers) {
    EXPECT_FALSE(a->disconnect());
    connect(a);
    // Connecting again while connected confirms again, so a lobby that starts after a battle hears it.
    EXPECT_TRUE(a->connect(kSettings, kVersion));
    EXPECT_EQ(a.pump(), (Lines{"connected"}));
    a->createRoom("r", {});
    // Connecting is refused while in a room, although a has not pumped "joined" yet.
    EXPECT_FALSE(a->connect(kSettings, kVersion));
    ASSERT_TRUE(a->disconnect());
    // Disconnecting does not drop what was waiting: "joined" still arrives, followed by "left" and
    // then the cause.
    EXPECT_EQ(a.pump(), (Lines{"joined", "left", "disconnected ClientRequest"}));
    EXPECT_FALSE(a->isConnected());
    EXPECT_FALSE(a->inRoom());
    EXPECT_TRUE(hub->rooms().empty());
    // A lost connection is reported once; the device connects again as the lobby does.
    a.dropConnection();
    EXPECT_EQ(a.pump(), Lines{});
    connect(a);
}

TEST_P(MultiplayerRooms, MasterSceneLoadReachesTheRoomAndLateJoiners) {
    meetIn("r", {&b});
    ASSERT_TRUE(a->loadLevel("battlefield_original_2"));
    EXPECT_EQ(a.pump(), (Lines{"load battlefield_original_2"}));
    EXPECT_EQ(b.pump(), (Lines{"load battlefield_original_2"}));
    EXPECT_EQ(hub->rooms()[0].scene, "battlefield_original_2");

    // The late joiner is told the room's scene; its own load order for the same scene, given while the
    // first is undelivered, is not repeated.
    c.events.hook = [&](const std::string& line) {
        if (line == "joined") c->loadLevel("battlefield_original_2");
    };
    connect(c);
    c->joinRoom("r");
    EXPECT_EQ(c.pump(), (Lines{"joined", "load battlefield_original_2"}));
    // A load ordered inside a callback would come at the next pump, so this empty one is what
    // proves that the repeat was dropped and not just delayed.
    EXPECT_EQ(c.pump(), Lines{});

    // A guest's load is its own; the room keeps the master's scene.
    ASSERT_TRUE(b->loadLevel("Lobby"));
    EXPECT_EQ(b.pump(), (Lines{"entered 3", "load Lobby"}));
    EXPECT_EQ(a.pump(), (Lines{"entered 3"}));
    EXPECT_EQ(hub->rooms()[0].scene, "battlefield_original_2");
    EXPECT_FALSE(a->loadLevel(""));

    // Once delivered, the same scene can be ordered again.
    ASSERT_TRUE(a->loadLevel("battlefield_original_2"));
    EXPECT_EQ(a.pump(), (Lines{"load battlefield_original_2"}));
    EXPECT_EQ(c.pump(), (Lines{"load battlefield_original_2"}));
}

TEST_P(MultiplayerRooms, LoadOutsideARoomIsOnlyForThisDevice) {
    // a has not even connected: a scene load needs neither a connection nor a room.
    ASSERT_TRUE(a->loadLevel("Lobby"));
    EXPECT_EQ(a.pump(), (Lines{"load Lobby"}));
    EXPECT_EQ(b.pump(), Lines{});
}

TEST_P(MultiplayerRooms, PumpStopsAfterALoadOrder) {
    meetIn("r", {&b});
    a->loadLevel("one");
    a->loadLevel("two");
    a->createRoom("other", {});
    // The refused create was asked for last and waits behind both loads, so three pumps are needed
    // to empty the queue.
    EXPECT_EQ(a.pump(), (Lines{"load one"}));
    EXPECT_EQ(a.pump(), (Lines{"load two"}));
    EXPECT_EQ(a.pump(), (Lines{"create-failed AlreadyInRoom"}));
}

TEST_P(MultiplayerRooms, FriendSearchAnswersAtOnceAndReportsLater) {
    EXPECT_FALSE(a->findFriends({"bob"}));  // not connected

    meetIn("r", {&b});
    connect(c);
    Device stranger = makeDevice("erin");
    ASSERT_TRUE(stranger->connect(kSettings, "2"));

    // The answer keeps the order and length of the request, unknown and empty ids included, which
    // is why the checks below go by index.
    ASSERT_TRUE(c->findFriends({"bob", "carol", "erin", "nobody", ""}));
    EXPECT_FALSE(c->findFriends({"alice"}));  // the first answer is still undelivered
    EXPECT_EQ(c.pump(), (Lines{"friends"}));
    ASSERT_EQ(c.events.friendLists.size(), 1u);
    // Refers into friendLists, which may reallocate when another answer is recorded. It is
    // therefore used only before the next search is pumped.
    const auto& found = c.events.friendLists[0];
    ASSERT_EQ(found.size(), 5u);
    EXPECT_EQ(found[0].userId, "bob");
    EXPECT_TRUE(found[0].isOnline);
    EXPECT_TRUE(found[0].isInRoom);
    EXPECT_EQ(found[0].roomName, "r");
    EXPECT_TRUE(found[1].isOnline);  // the asker itself, on the master server
    EXPECT_FALSE(found[1].isInRoom);
    EXPECT_FALSE(found[2].isOnline);  // another game version
    EXPECT_FALSE(found[3].isOnline);
    EXPECT_EQ(found[4].userId, "");
    EXPECT_FALSE(found[4].isOnline);

    EXPECT_TRUE(c->findFriends({"alice"}));
    c.pump();
    b->disconnect();
    EXPECT_TRUE(c->findFriends({"bob"}));
    c.pump();
    ASSERT_EQ(c.events.friendLists.size(), 3u);
    EXPECT_TRUE(c.events.friendLists[1][0].isInRoom);
    EXPECT_FALSE(c.events.friendLists[2][0].isOnline);
}

TEST_P(MultiplayerRooms, ClosingAClientCountsWhatItNeverHeard) {
    meetIn("r", {&b});
    a->leaveRoom();
    // The second leave must add nothing: a still hears one "left", and the discarded count stays
    // at b's two events.
    a->leaveRoom();
    b.client.reset();  // "player-left 1" and "master 2" were waiting
    EXPECT_EQ(hub->totals().eventsDiscarded, 2u);
    EXPECT_EQ(a.pump(), (Lines{"left", "connected"}));
}

}  // namespace
}  // namespace hv::mptest
