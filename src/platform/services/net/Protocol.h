// The wire format spoken between a game's network multiplayer client and halvicor-server. One
// message per transport packet, little-endian throughout:
//
//   u8 protocol version (kProtocolVersion) | u8 message kind | body
//
// Integers are fixed width, floats IEEE-754 binary32, strings a u16 byte count then the bytes, lists
// a u16 element count then the elements. The decoder trusts no length or count it reads: each one is
// checked against the bytes left and against WireLimits before anything is allocated, every kind and
// enumeration value it does not know is refused, non-finite floats are refused, and a message must be
// consumed exactly (no trailing bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/services/MultiplayerService.h"

namespace hv::net {

inline constexpr uint8_t kProtocolVersion = 1;
// "HOST:PORT" of another server: a DNS name (253 bytes at most), a colon and a port.
inline constexpr std::size_t kMaxServerAddressBytes = 253 + 6;

// Bounds of what one message may hold. The server and the client use the defaults; the transport's
// packet size is kept at maxMessageBytes.
struct WireLimits {
    std::size_t maxMessageBytes = 8 * 1024;
    std::size_t maxStringBytes = 256;  // names, methods, messages; room names are held to kMaxRoomNameBytes
    std::size_t maxValues = 32;        // arguments of a call, values of a stream, data of a spawn
    std::size_t maxPlayers = 64;       // players listed in a joined-room message
    std::size_t maxFriends = 64;       // ids of a friend search, entries of its answer
};

enum class MessageKind : uint8_t {
    // Client to server.
    Hello = 1,
    JoinRandom = 2,
    CreateRoom = 3,
    JoinRoom = 4,
    JoinOrCreate = 5,
    SetRoomFlag = 6,
    LeaveRoom = 7,
    LoadLevel = 8,
    FindFriends = 9,
    Instantiate = 10,
    Destroy = 11,
    Rpc = 12,
    Stream = 13,
    Goodbye = 14,
    Ping = 15,
    Resume = 16,
    // Server to client.
    Welcome = 64,
    Refused = 65,
    JoinFailed = 66,
    Joined = 67,
    LeftRoom = 68,
    PlayerEntered = 69,
    PlayerLeft = 70,
    MasterSwitched = 71,
    LoadScene = 72,
    FriendList = 73,
    Spawned = 74,
    Destroyed = 75,
    RemoteCalled = 76,
    Streamed = 77,
    Pong = 78,
    SeatToken = 79,
    Resumed = 80,
    Redirect = 81,
};
std::string_view messageKindName(MessageKind kind);

// --- Client to server ---------------------------------------------------------------------------

// The protocol version travels in every message's first byte and is checked by decode().
struct Hello {
    std::string appId;
    std::string region;
    std::string gameVersion;
    std::string userId;
    std::string nickName;
    bool operator==(const Hello&) const = default;
};
struct JoinRandom {
    bool operator==(const JoinRandom&) const = default;
};
struct CreateRoom {
    std::string name;  // empty: the server makes one up
    RoomOptions options;
    bool operator==(const CreateRoom& o) const;
};
struct JoinRoom {
    std::string name;
    bool operator==(const JoinRoom&) const = default;
};
struct JoinOrCreate {
    std::string name;
    RoomOptions options;
    bool operator==(const JoinOrCreate& o) const;
};
enum class RoomFlag : uint8_t { Open = 1, Visible = 2 };
struct SetRoomFlag {
    RoomFlag flag = RoomFlag::Open;
    bool value = true;
    bool operator==(const SetRoomFlag&) const = default;
};
struct LeaveRoom {
    bool operator==(const LeaveRoom&) const = default;
};
struct LoadLevel {
    std::string scene;
    bool operator==(const LoadLevel&) const = default;
};
struct FindFriends {
    std::vector<std::string> userIds;
    bool operator==(const FindFriends&) const = default;
};
// The client proposes the view id it allocated; the server accepts it only inside the range the
// server gave the client's actor, so two clients never make the same id.
struct Instantiate {
    ViewId viewId = kNoView;
    std::string templateName;
    Vec3 position;
    Quat rotation;
    std::vector<Value> data;
    bool operator==(const Instantiate& o) const;
};
struct Destroy {
    ViewId viewId = kNoView;
    bool operator==(const Destroy&) const = default;
};
// No sender: the server stamps the sender of what it relays.
struct Rpc {
    ViewId viewId = kNoView;
    RpcTarget target = RpcTarget::All;
    std::string method;
    std::vector<Value> args;
    bool operator==(const Rpc&) const = default;
};
struct Stream {
    ViewId viewId = kNoView;
    std::vector<Value> values;
    bool operator==(const Stream&) const = default;
};
struct Goodbye {
    bool operator==(const Goodbye&) const = default;
};
// Answered by a Pong with the same token once everything the client sent before it was handled.
struct Ping {
    int32_t token = 0;
    bool operator==(const Ping&) const = default;
};

// --- Server to client ---------------------------------------------------------------------------

struct Welcome {
    bool operator==(const Welcome&) const = default;
};
// The server closes the connection after it; the reason is for people (logs, the console).
struct Refused {
    std::string reason;
    bool operator==(const Refused&) const = default;
};
enum class JoinRequest : uint8_t { Random = 1, Create = 2, Join = 3 };
struct JoinFailed {
    JoinRequest request = JoinRequest::Join;
    JoinError code = JoinError::RoomNotFound;
    std::string message;
    bool operator==(const JoinFailed&) const = default;
};
struct Joined {
    std::string roomName;
    int32_t maxPlayers = 0;
    ActorNumber actorNumber = 0;
    ActorNumber masterActorNumber = 0;
    std::vector<PlayerInfo> players;  // in actor order, this device included
    bool operator==(const Joined& o) const;
};
struct LeftRoom {
    bool operator==(const LeftRoom&) const = default;
};
struct PlayerEntered {
    PlayerInfo player;
    bool operator==(const PlayerEntered& o) const;
};
struct PlayerLeft {
    PlayerInfo player;
    bool operator==(const PlayerLeft& o) const;
};
struct MasterSwitched {
    PlayerInfo master;
    bool operator==(const MasterSwitched& o) const;
};
struct LoadScene {
    std::string scene;
    bool operator==(const LoadScene&) const = default;
};
struct FriendList {
    std::vector<FriendInfo> friends;
    bool operator==(const FriendList& o) const;
};
struct Spawned {
    NetworkSpawn spawn;
    bool operator==(const Spawned& o) const;
};
struct Destroyed {
    ViewId viewId = kNoView;
    ActorNumber destroyedBy = 0;
    bool operator==(const Destroyed&) const = default;
};
struct RemoteCalled {
    RemoteCall call;
    bool operator==(const RemoteCalled& o) const;
};
struct Streamed {
    StreamPacket packet;
    bool operator==(const Streamed& o) const;
};

struct Pong {
    int32_t token = 0;
    bool operator==(const Pong&) const = default;
};
// A connection lost without a Goodbye keeps its place in the room for the server's grace. The client
// that comes back sends Resume with the seat's token (given in SeatToken once it is in a room) as its
// second message, and hears Resumed: ok, then everything the room said meanwhile; or not ok, when the
// place is gone.
struct Resume {
    std::string token;
    bool operator==(const Resume&) const = default;
};
struct SeatToken {
    std::string token;
    bool operator==(const SeatToken&) const = default;
};
struct Resumed {
    bool ok = false;
    bool operator==(const Resumed&) const = default;
};
// The answer to a random join that this server cannot place but another server of the deployment
// can: the client moves its rooms' connection to `address` ("HOST:PORT", a server the deployment's
// room directory lists) and joins `room` there. Added in protocol version 1 (kind 81); a client that
// does not know the kind refuses it as unknown.
struct Redirect {
    std::string address;
    std::string room;
    bool operator==(const Redirect&) const = default;
};

using Message =
    std::variant<Hello, JoinRandom, CreateRoom, JoinRoom, JoinOrCreate, SetRoomFlag, LeaveRoom, LoadLevel,
                 FindFriends, Instantiate, Destroy, Rpc, Stream, Goodbye, Welcome, Refused, JoinFailed,
                 Joined, LeftRoom, PlayerEntered, PlayerLeft, MasterSwitched, LoadScene, FriendList, Spawned,
                 Destroyed, RemoteCalled, Streamed, Ping, Pong, Resume, SeatToken, Resumed, Redirect>;

MessageKind kindOf(const Message& message);
// True for the kinds a client may send to the server.
bool isClientMessage(MessageKind kind);

struct DecodeError {
    std::size_t offset = 0;  // byte of the message where the fault was found
    std::string what;
    // "at byte N: what"
    std::string text() const;
};

struct DecodeResult {
    Message message;
    DecodeError error;
    bool ok = false;
    explicit operator bool() const { return ok; }
};

// The bytes of one message. Fails (empty, with the reason in *why when given) when the message breaks
// the limits, so a sender finds out before the peer would refuse it.
std::string encode(const Message& message, const WireLimits& limits = {}, std::string* why = nullptr);
DecodeResult decode(std::string_view bytes, const WireLimits& limits = {});

// The same, for a sender or receiver that keeps its buffers: the bytes replace what `out` held (its
// capacity stays), empty and false when the message breaks the limits.
bool encodeInto(const Message& message, std::string& out, const WireLimits& limits = {},
                std::string* why = nullptr);
// A RemoteCalled or Streamed message written straight from the call or the packet, without copying
// it into a Message first: the server relays the hub's payloads this way.
bool encodeRemoteCalled(const RemoteCall& call, std::string& out, const WireLimits& limits = {},
                        std::string* why = nullptr);
bool encodeStreamed(const StreamPacket& packet, std::string& out, const WireLimits& limits = {},
                    std::string* why = nullptr);
// Decodes into `out`, reusing the strings and lists of the message it holds when it is of the same
// kind. On failure `error` says why and `out` holds nothing of use.
bool decodeInto(std::string_view bytes, Message& out, DecodeError& error, const WireLimits& limits = {});

}  // namespace hv::net
