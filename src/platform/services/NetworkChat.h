// The chat service over halvicor-server: each client keeps one TLS connection of its own, opened by a
// thread of the client, which says hello with the device's session token (the server checks that the
// session speaks for the user id) and then carries the client's calls and the events the server pushes.
// Each call waits for the server's verdict (the message bounds and the flood limit are the server's);
// events wait in the client until service() delivers them on the caller's thread, as the in-process
// chat does. A lost connection is opened again after a delay that doubles up to a cap (with jitter),
// the client's channels and friends restored; after kMaxRetries failures in a row it is given up.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/ChatService.h"
#include "platform/services/net/ServiceConnection.h"

namespace hv {

// Delays between attempts to open a lost connection: the first at once, then doubling from
// kFirstDelay up to kMaxDelay, each shortened by up to kJitter of itself.
class ChatReconnectDelay {
public:
    static constexpr double kFirstDelay = 0.5;
    static constexpr double kMaxDelay = 30.0;
    static constexpr double kJitter = 0.25;

    // Seconds to wait before the next attempt; `unit` in [0, 1) draws the jitter.
    double next(double unit);
    void reset() { failures_ = 0; }
    int32_t failures() const { return failures_; }

private:
    int32_t failures_ = 0;
};

class NetworkChatService final : public ChatService {
public:
    // The session token to connect with as the user id (empty: none, the server refuses).
    using TokenSource = std::function<std::string(const std::string& userId)>;

    NetworkChatService(net::ServiceEndpoint endpoint, TokenSource token)
        : endpoint_(std::move(endpoint)), token_(std::move(token)) {}
    std::unique_ptr<ChatClient> newClient(ChatListener& listener) override;

private:
    net::ServiceEndpoint endpoint_;
    TokenSource token_;
};

class NetworkChatClient final : public ChatClient {
public:
    static constexpr int32_t kMaxRetries = 8;
    static constexpr int kCallTimeoutMs = 5000;
    static constexpr int kKeepAliveMs = 20'000;

    NetworkChatClient(net::ServiceEndpoint endpoint, NetworkChatService::TokenSource token,
                      ChatListener& listener);
    ~NetworkChatClient() override;
    NetworkChatClient(const NetworkChatClient&) = delete;
    NetworkChatClient& operator=(const NetworkChatClient&) = delete;

    // Waits (at most `timeoutMs`) until the connection is up or given up and, when up, until the
    // server has sent every event it had for this client; false on timeout.
    bool waitForServer(int timeoutMs);
    // Breaks the connection as a network failure would (the client then opens it again).
    void dropConnection();

    bool connect(std::string_view appId, std::string_view appVersion, std::string_view userId) override;
    std::size_t service() override;
    void disconnect(ChatDisconnectCause cause) override;
    bool subscribe(const std::vector<std::string>& channels, int32_t historyLength) override;
    bool unsubscribe(const std::vector<std::string>& channels) override;
    bool publishMessage(std::string_view channel, std::string_view message) override;
    bool sendPrivateMessage(std::string_view target, std::string_view message) override;
    bool addFriends(const std::vector<std::string>& userIds) override;
    bool removeFriends(const std::vector<std::string>& userIds) override;
    ChatState state() const override { return state_; }
    const std::string& userId() const override { return userId_; }

private:
    struct Pending {
        enum class What : uint8_t { State, Connected, Wire } what = What::Wire;
        ChatState state = ChatState::Uninitialized;
        net::ServiceMessage wire;
    };
    // With mutex_ held.
    void pushState(ChatState s);
    void pushWire(net::ServiceMessage m);
    void pushDebug(int32_t level, std::string text);
    void wakeLocked();
    // Sends and waits for the verdict.
    bool call(net::ServiceMessage request, bool warnWhenDown = true);
    // Sends the names in requests of at most the protocol's count each; `accepted` is applied, under
    // the client's lock, to each name of every request the server took. False at the first refusal.
    bool sendNamesInBatches(net::ServiceKind kind, const std::vector<std::string>& names,
                            const std::function<void(const std::string&)>& accepted);
    bool checkedNames(const std::vector<std::string>& names, std::size_t maxBytes,
                      const std::string& refusal);
    void run();
    // One connection's life; false when the client is finished (refused, shut down, stopped).
    bool connectOnce(bool first, bool& wasUp);

    net::ServiceEndpoint endpoint_;
    NetworkChatService::TokenSource token_;
    ChatListener& listener_;
    // The caller's view.
    ChatState state_ = ChatState::Uninitialized;
    std::string userId_;
    std::string appId_, appVersion_;
    bool connectAsked_ = false;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Pending> inbox_;
    std::deque<net::ServiceMessage> outbox_;
    std::map<uint32_t, std::optional<bool>> verdicts_;
    std::set<std::string> channels_, friends_;  // restored after a reconnection
    uint32_t nextId_ = 1;
    bool up_ = false;        // hello answered on the current connection
    bool settled_ = false;   // the first attempt has ended one way or another
    bool finished_ = false;  // no more connections
    bool stop_ = false;
    bool drop_ = false;
    int wake_[2] = {-1, -1};
    std::thread thread_;
};

}  // namespace hv
