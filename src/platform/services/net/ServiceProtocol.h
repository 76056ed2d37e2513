// The request/response format spoken over the TLS connection between the game's network services
// (accounts, leaderboards, remote configuration) and halvicor-server. One frame per message:
//
//   u32 byte count of the rest | u8 protocol version (kServiceProtocolVersion) | u8 kind | u32 request id
//   | fields
//
// little-endian throughout. A field is a u8 tag then either a string (u16 byte count, the bytes) or a
// signed 64-bit integer. Each kind has a fixed list of fields (and some answers a repeated group after
// it); the decoder checks the frame's count against the direction's limit before reading it, and every
// field's tag, length and the group count against the kind's schema and the bytes left, refuses
// unknown kinds and versions, and refuses trailing bytes. A server answers a request with the same id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace hv::net {

inline constexpr uint8_t kServiceProtocolVersion = 1;
// Frames a client may send (requests are small: e-mail, password, a token, a board code).
inline constexpr std::size_t kMaxRequestBytes = 8 * 1024;
// Frames a server may send (a range of up to a thousand places).
inline constexpr std::size_t kMaxAnswerBytes = 1024 * 1024;
inline constexpr std::size_t kFrameHeaderBytes = 4;

enum class ServiceKind : uint8_t {
    // Client to server.
    SignUp = 1,         // email, password
    SignIn = 2,         // email, password
    Resume = 3,         // token
    SignOut = 4,        // token
    UpdateProfile = 5,  // token, display name
    RecordScore = 6,    // token, nickname, board, score, data
    OwnRank = 7,        // token, board
    RankRange = 8,      // token, board, first, last
    FetchConfig = 9,    // user id
    Health = 10,        // nothing
    // Chat, on a connection of its own that begins with ChatHello. The server answers each request
    // with a ChatReply of the same id, after the events the request caused for this connection, and
    // pushes ChatEvent frames with request id 0 whenever something reaches the connection's user.
    ChatHello = 11,          // token, application id, application version, user id
    ChatSubscribe = 12,      // history length; group: channel
    ChatUnsubscribe = 13,    // group: channel
    ChatPublish = 14,        // channel, message
    ChatPrivate = 15,        // addressee, message
    ChatAddFriends = 16,     // group: user id
    ChatRemoveFriends = 17,  // group: user id
    ChatPing = 18,           // nothing (answered once every event before it was sent)
    ChatBye = 19,            // nothing (answered once the user has left; then the server closes)
    // Server to client.
    AuthAnswer = 64,  // error, message, user id, email, display name, token
    BackendAnswer =
        65,  // state, message, board, ranking, score, data; group: ranking, uuid, nickname, score, data
    ConfigAnswer = 66,  // group: key, value
    HealthAnswer = 67,  // status; group: counter name, value
    Failure = 68,       // message (the request could not be read or served)
    ChatReply = 69,     // accepted (0 or 1), message
    ChatEvent = 70,     // event, number, channel, user, text; group: name, line
};
std::string_view serviceKindName(ServiceKind kind);
bool isServiceRequest(ServiceKind kind);
bool isChatRequest(ServiceKind kind);
// Channels in one ChatSubscribe or ChatUnsubscribe, user ids in one ChatAddFriends or ChatRemoveFriends.
inline constexpr std::size_t kMaxChatNamesPerRequest = 48;
// Lines in one ChatEvent batch.
inline constexpr std::size_t kMaxChatBatch = 128;

using ServiceField = std::variant<std::string, int64_t>;

struct ServiceMessage {
    ServiceKind kind = ServiceKind::Health;
    uint32_t id = 0;
    // The kind's fixed fields, then the repeated group's fields one entry after another.
    std::vector<ServiceField> fields;

    // Typed reads of a decoded message: a field that is missing or of the other type reads as empty / 0.
    const std::string& text(std::size_t index) const;
    int64_t number(std::size_t index) const;
    // Fixed fields of this kind, fields per group entry, and the entries after the fixed part.
    std::size_t fixedCount() const;
    std::size_t groupWidth() const;
    std::size_t groupCount() const;

    bool operator==(const ServiceMessage&) const = default;
};

struct ServiceDecodeResult {
    ServiceMessage message;
    std::size_t errorOffset = 0;
    std::string error;  // empty when decoded
    bool ok() const { return error.empty(); }
};

// The whole frame, header included. Empty (with the reason in *why) when the message does not fit its
// kind's schema or the direction's limit.
std::string encodeService(const ServiceMessage& message, std::string* why = nullptr);
// The part after the u32 header. `maxBytes` is the direction's limit.
ServiceDecodeResult decodeService(std::string_view body, std::size_t maxBytes);
// Reads the header: the body's byte count, or an error when it is zero or over `maxBytes`.
bool readFrameLength(std::string_view header, std::size_t maxBytes, uint32_t& length, std::string& error);

}  // namespace hv::net
