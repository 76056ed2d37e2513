// The chat service as a device sees it: a client that connects with a user id, joins public
// channels with their recent history, publishes lines, sends private messages and follows the
// online status of its friends. Nothing reaches the listener from inside a call: every answer waits
// in the client until service() is called from the device's per-frame step, and is then delivered
// on that thread in the order it was produced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hv {

enum class ChatState : uint8_t {
    Uninitialized,
    ConnectingToNameServer,
    Authenticating,
    ConnectedToFrontEnd,  // ready to subscribe, publish and send
    Disconnecting,
    Disconnected,
};
std::string_view chatStateName(ChatState state);

enum class ChatDisconnectCause : uint8_t {
    None,
    DisconnectByClientLogic,
    InvalidUserId,   // the connection was refused: no user id, or one longer than kMaxChatUserIdBytes
    ServerShutdown,  // the service closed (the process's hub went away, or a network server stopped)
    ConnectionLost,
};
std::string_view chatDisconnectCauseName(ChatDisconnectCause cause);

// Status numbers of a friend, as status updates carry them.
namespace chat_status {
inline constexpr int32_t Offline = 0;
inline constexpr int32_t Online = 2;
}  // namespace chat_status

// Bounds every chat service applies to what a client sends.
inline constexpr std::size_t kMaxChatUserIdBytes = 128;
inline constexpr std::size_t kMaxChatChannelBytes = 64;
inline constexpr std::size_t kMaxChatMessageCharacters = 500;  // Unicode characters, not bytes
inline constexpr int32_t kChatFloodMessages = 8;               // at most this many messages...
inline constexpr double kChatFloodWindowSeconds = 10.0;        // ...in any window this long
inline constexpr int32_t kMaxChatHistory = 100;                // kept per channel
inline constexpr std::size_t kMaxChatFriends = 512;

// True for 1 to maxBytes bytes of well-formed UTF-8 (user ids and channel names).
bool isValidChatName(std::string_view name, std::size_t maxBytes);

// Debug output levels of the listener's debugReturn.
namespace chat_level {
inline constexpr int32_t Error = 1;
inline constexpr int32_t Warning = 2;
inline constexpr int32_t Info = 3;
}  // namespace chat_level

// Receives what service() delivers; every method has an empty default.
class ChatListener {
public:
    virtual ~ChatListener() = default;

    virtual void debugReturn(int32_t /*level*/, const std::string& /*message*/) {}
    virtual void onDisconnected(ChatDisconnectCause) {}
    virtual void onConnected() {}
    virtual void onChatStateChange(ChatState) {}
    // One batch of lines of a channel, in the order they were published.
    virtual void onGetMessages(const std::string& /*channel*/, const std::vector<std::string>& /*senders*/,
                               const std::vector<std::string>& /*messages*/) {}
    // Also the service's copy of a private message this client sent.
    virtual void onPrivateMessage(const std::string& /*sender*/, const std::string& /*message*/,
                                  const std::string& /*channel*/) {}
    virtual void onSubscribed(const std::vector<std::string>& /*channels*/,
                              const std::vector<bool>& /*results*/) {}
    virtual void onUnsubscribed(const std::vector<std::string>& /*channels*/) {}
    virtual void onStatusUpdate(const std::string& /*user*/, int32_t /*status*/, bool /*gotMessage*/,
                                const std::string& /*message*/) {}
    virtual void onUserSubscribed(const std::string& /*channel*/, const std::string& /*user*/) {}
    virtual void onUserUnsubscribed(const std::string& /*channel*/, const std::string& /*user*/) {}
};

// One connection of a device. A client connects once; after a disconnection a new client is made.
// Calls that cannot be sent answer false at once and say why through debugReturn at the next service().
class ChatClient {
public:
    virtual ~ChatClient() = default;

    // False when this client has connected before.
    virtual bool connect(std::string_view appId, std::string_view appVersion, std::string_view userId) = 0;
    // Delivers the waiting answers and messages to the listener; returns how many calls it made.
    virtual std::size_t service() = 0;
    virtual void disconnect(ChatDisconnectCause cause = ChatDisconnectCause::DisconnectByClientLogic) = 0;

    virtual bool subscribe(const std::vector<std::string>& channels, int32_t historyLength) = 0;
    virtual bool unsubscribe(const std::vector<std::string>& channels) = 0;
    // Reaches every subscriber of the channel, this client too (through service()).
    virtual bool publishMessage(std::string_view channel, std::string_view message) = 0;
    // Reaches the addressee when it is connected; this client receives a copy either way.
    virtual bool sendPrivateMessage(std::string_view target, std::string_view message) = 0;
    // True at once when the request is sent; each friend's status follows through onStatusUpdate, and
    // again whenever it changes.
    virtual bool addFriends(const std::vector<std::string>& userIds) = 0;
    virtual bool removeFriends(const std::vector<std::string>& userIds) = 0;

    virtual ChatState state() const = 0;
    bool canChat() const { return state() == ChatState::ConnectedToFrontEnd; }
    virtual const std::string& userId() const = 0;
};

// The device's way to the chat service: one new client per connection.
class ChatService {
public:
    virtual ~ChatService() = default;
    virtual std::unique_ptr<ChatClient> newClient(ChatListener& listener) = 0;
};

}  // namespace hv
