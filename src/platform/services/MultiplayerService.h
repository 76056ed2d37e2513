// The multiplayer room service as a device's world sees it: connection, rooms with a master client,
// networked spawn and destroy, remote calls by name and state streams. Nothing reaches the game from
// inside a call: every answer and every message from another device waits in the client until the
// world calls pump() during its tick, and is then delivered in the order it was produced.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Value.h"

namespace hv {

// A device's number in its room, given in joining order from 1; 0 when not in a room.
using ActorNumber = int32_t;
// A networked object's number in its room; kNoView is no object.
using ViewId = int32_t;

inline constexpr ViewId kNoView = 0;
// Objects placed in a scene take the ids below this one (allocateSceneViewId); copies made by
// instantiate() take this one and above, never reused within a room.
inline constexpr ViewId kFirstSpawnedViewId = 100000;
// Clients of a network server number their own spawns, so the id is known at once: actor n takes the
// ids from firstViewIdOf(n) for kViewIdsPerActor, in order, never reused within the room. Actors above
// kMaxSpawningActor get no range and cannot spawn.
inline constexpr ViewId kViewIdsPerActor = 1'000'000;
inline constexpr ActorNumber kMaxSpawningActor = (INT32_MAX - kFirstSpawnedViewId) / kViewIdsPerActor;
constexpr ViewId firstViewIdOf(ActorNumber actor) {
    return actor >= 1 && actor <= kMaxSpawningActor ? kFirstSpawnedViewId + (actor - 1) * kViewIdsPerActor
                                                    : kNoView;
}
inline constexpr std::size_t kMaxRoomNameBytes = 64;
inline constexpr int32_t kDefaultSendRate = 10;

// Plain build settings; clients meet only clients with the same application id, region and game
// version.
struct ConnectionSettings {
    std::string appId;
    std::string region;
};

struct RoomOptions {
    int32_t maxPlayers = 0;  // 0 or less: no limit
    bool isVisible = true;   // offered to random joins
    bool isOpen = true;      // accepts new players
};

// The buffered targets reach the same devices as All and Others, and the room also keeps the call
// with its object: a device that learns of the object later (joining or rejoining the room) gets the
// kept calls right after the object, in the order they were sent. They go with the object when it is
// destroyed or its owner leaves.
enum class RpcTarget : uint8_t { All, Others, MasterClient, AllBuffered, OthersBuffered };

enum class DisconnectCause : uint8_t { ClientRequest, ConnectionLost, ServerShutdown };
std::string_view disconnectCauseName(DisconnectCause cause);

enum class JoinError : int32_t {
    NotConnected = 1,
    InvalidRoomName = 2,  // empty, or longer than kMaxRoomNameBytes
    RoomNameTaken = 3,
    RoomNotFound = 4,
    RoomFull = 5,
    RoomClosed = 6,
    NoMatchingRoom = 7,  // no open, visible room with a free place
    AlreadyInRoom = 8,
};
std::string_view joinErrorName(JoinError code);

struct PlayerInfo {
    ActorNumber actorNumber = 0;
    std::string userId;
    std::string nickName;
};

struct FriendInfo {
    std::string userId;
    bool isOnline = false;
    bool isInRoom = false;
    std::string roomName;
};

// The messages below are shared, read-only, by every device that receives them.
struct NetworkSpawn {
    ViewId viewId = kNoView;
    ActorNumber owner = 0;
    std::string templateName;
    Vec3 position;
    Quat rotation;
    std::vector<Value> data;
};

struct RemoteCall {
    ViewId viewId = kNoView;
    ActorNumber sender = 0;
    RpcTarget target = RpcTarget::All;
    std::string method;
    std::vector<Value> args;
};

struct StreamPacket {
    ViewId viewId = kNoView;
    ActorNumber sender = 0;
    std::vector<Value> values;
};

// Remote call arguments, stream values and spawn data may only be bool, int32, float, string or Vec3.
bool isNetworkValue(const Value& v);
bool areNetworkValues(const std::vector<Value>& values);

enum class SendStatus : uint8_t {
    Sent,
    NotInRoom,     // reached nobody
    BadArguments,  // empty name, or a value of a type that does not travel
    UnknownView,
    NotOwner,
};
std::string_view sendStatusName(SendStatus status);

struct RemoteCallResult {
    SendStatus status = SendStatus::NotInRoom;
    // The sender's own copy must run the call now: target All, or MasterClient sent by the master.
    bool runLocally = false;
    // Other devices the call was queued for.
    int32_t recipients = 0;
    bool sent() const { return status == SendStatus::Sent; }
};

// What a device's calls lost on the way, for tests and the console.
struct MultiplayerCounters {
    uint64_t callsSent = 0;
    uint64_t callsWithoutRoom = 0;
    uint64_t callsRefused = 0;  // bad arguments or unknown view
    uint64_t streamsSent = 0;
    uint64_t streamsWithoutRoom = 0;
    uint64_t streamsNotOwner = 0;
    uint64_t streamsRefused = 0;  // bad values or unknown view
    uint64_t spawnsRefused = 0;   // outside a room, empty template name or bad data
    uint64_t destroysNotOwner = 0;
    uint64_t destroysRefused = 0;     // outside a room or unknown view
    uint64_t roomChangesRefused = 0;  // open / visible flags changed by a device that is not the master
    uint64_t eventsDiscarded = 0;     // undelivered when the client closed

    bool operator==(const MultiplayerCounters&) const = default;
};

// Receives what pump() delivers. Every method has an empty default so a listener overrides only what
// it needs.
class MultiplayerListener {
public:
    virtual ~MultiplayerListener() = default;

    virtual void onConnectedToMaster() {}
    virtual void onDisconnected(DisconnectCause) {}
    virtual void onJoinRandomFailed(JoinError, const std::string& /*message*/) {}
    virtual void onCreateRoomFailed(JoinError, const std::string& /*message*/) {}
    virtual void onJoinRoomFailed(JoinError, const std::string& /*message*/) {}
    virtual void onJoinedRoom() {}
    virtual void onLeftRoom() {}
    virtual void onPlayerEntered(const PlayerInfo&) {}
    virtual void onPlayerLeft(const PlayerInfo&) {}
    virtual void onMasterClientSwitched(const PlayerInfo& /*newMaster*/) {}
    // pump() returns right after this one, so that the world can load the scene before the messages
    // that follow it (spawns of a room joined late) are delivered at the next pump.
    virtual void onLoadScene(const std::string& /*sceneName*/) {}
    virtual void onFriendList(const std::vector<FriendInfo>&) {}

    virtual void onSpawn(const NetworkSpawn&) {}
    virtual void onDestroy(ViewId, ActorNumber /*destroyedBy*/) {}
    virtual void onRemoteCall(const RemoteCall&) {}
    virtual void onStream(const StreamPacket&) {}
};

// One device's client. The state readers describe the room as the device has heard of it so far:
// they change during pump(), just before the callback that reports the change.
class MultiplayerService {
public:
    virtual ~MultiplayerService() = default;

    virtual void setUserId(std::string userId) = 0;
    virtual const std::string& userId() const = 0;
    virtual void setNickName(std::string nickName) = 0;
    virtual const std::string& nickName() const = 0;

    // False when already in a room. Connecting while connected confirms with connected-to-master again.
    virtual bool connect(const ConnectionSettings& settings, std::string gameVersion) = 0;
    // Leaves the room first (left-room, then disconnected). False when not connected.
    virtual bool disconnect() = 0;

    // Refusals arrive through the matching join-failed callback.
    virtual void joinRandomRoom() = 0;
    // An empty name asks for a generated unique one.
    virtual void createRoom(std::string_view name, const RoomOptions& options) = 0;
    virtual void joinRoom(std::string_view name) = 0;
    // The options apply only when the room is created.
    virtual void joinOrCreateRoom(std::string_view name, const RoomOptions& options) = 0;
    // Master client only; false (and counted) otherwise.
    virtual bool setRoomOpen(bool open) = 0;
    virtual bool setRoomVisible(bool visible) = 0;
    // Left-room, then connected-to-master once back out of the room. False when not in a room.
    virtual bool leaveRoom() = 0;
    // From the master: every device of the room is told to load the scene, and so is any device that
    // joins later. From another device, or outside a room, only this device is told. A device whose
    // previous load order for the same scene is still undelivered is not told twice. False for an empty
    // name.
    virtual bool loadLevel(std::string_view sceneName) = 0;

    // False when not connected or when an earlier search is still undelivered; otherwise the answer,
    // one entry per id in the asked order, arrives through onFriendList.
    virtual bool findFriends(const std::vector<std::string>& userIds) = 0;

    virtual bool isConnected() const = 0;
    virtual bool inRoom() const = 0;
    virtual bool isMasterClient() const = 0;
    virtual const std::string& roomName() const = 0;
    virtual int32_t playerCount() const = 0;
    virtual int32_t maxPlayers() const = 0;
    virtual ActorNumber actorNumber() const = 0;
    virtual ActorNumber masterActorNumber() const = 0;
    virtual const std::vector<PlayerInfo>& players() const = 0;

    // Allocates a view id owned by this device and queues the spawn for every other device of the room,
    // which also replays it to devices joining later while the object lives. The caller makes its own
    // copy at once. kNoView (and counted) outside a room, for an empty template name or bad data.
    virtual ViewId instantiate(std::string_view templateName, Vec3 position, Quat rotation,
                               std::vector<Value> data = {}) = 0;
    // Ids for the networked objects placed in a scene: 1, 2, 3... in placing order from the last
    // resetSceneViewIds(), so devices loading the same scene agree on them. The master client owns
    // them. kNoView once the range below kFirstSpawnedViewId is used up.
    virtual ViewId allocateSceneViewId() = 0;
    virtual void resetSceneViewIds() = 0;
    // Owner only (the master for scene views); the other devices get onDestroy.
    virtual SendStatus destroy(ViewId viewId) = 0;

    virtual RemoteCallResult rpc(ViewId viewId, std::string_view method, RpcTarget target,
                                 std::vector<Value> args = {}) = 0;
    // Owner only (the master for scene views); the other devices get onStream.
    virtual SendStatus sendStream(ViewId viewId, std::vector<Value> values) = 0;
    // How many stream packets per second the world sends for each owned view.
    virtual int32_t sendRate() const = 0;
    virtual void setSendRate(int32_t perSecond) = 0;

    virtual MultiplayerCounters counters() const = 0;

    // Delivers the events that were waiting when it was called, in order, and returns how many. Events
    // caused by the listener's own calls wait for the next pump.
    virtual std::size_t pump(MultiplayerListener& listener) = 0;
    // While held, what is sent waits in the client and leaves together when released (or at the next
    // pump), instead of one datagram each; otherwise it leaves at once. The world holds the sends of
    // each frame and releases them at its end, so a frame's calls and streams travel together.
    virtual void holdSends(bool /*hold*/) {}

    // The message queue, paused around scene loads. While it is paused pump() delivers nothing and
    // every event of the connection and the room (spawns, destroys, calls, streams, room changes) waits
    // in the client, in the order it arrived; once it runs again the next pump() delivers them all, in
    // that order. Paused from inside a callback of pump(), pump() returns right after that callback.
    // The world pauses it when a scene load is asked for and runs it again once the new scene is built
    // (or the load failed), so that what the room sends before or during the load (the spawns and kept
    // calls replayed to a device joining late, above all) reaches the new scene rather than the one the
    // load wipes. A client starts with the queue running; pausing changes nothing on the room's side.
    virtual void setMessageQueueRunning(bool running) = 0;
    virtual bool isMessageQueueRunning() const = 0;
};

}  // namespace hv
