// The chat service run inside the process: one hub shared by the devices of the process, playing
// the part of the server (channels with their history, private messages, friends' status, the
// message bounds and the flood limit), and one client per connection. The hub may be used from
// several threads; each client from the thread that calls its service().
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/services/ChatBackplane.h"
#include "platform/services/ChatPresence.h"
#include "platform/services/ChatService.h"

namespace hv {

class InProcessChatHub : public std::enable_shared_from_this<InProcessChatHub> {
public:
    // `clock` gives seconds on a steady clock (the flood limit's time); the default is the real one.
    explicit InProcessChatHub(std::function<double()> clock = {});
    ~InProcessChatHub();
    InProcessChatHub(const InProcessChatHub&) = delete;
    InProcessChatHub& operator=(const InProcessChatHub&) = delete;

    // Closes every connection as a stopping server would.
    void shutDown();
    int32_t connectedClients() const;

    // Keeps the channels' history in `backplane` and passes each accepted line to it; a line then
    // reaches the channel's history and subscribers only once the backplane has kept it. Set before
    // the first client connects.
    void setBackplane(std::shared_ptr<ChatBackplane> backplane);
    // A line published on another hub of the same deployment: kept in the channel's history and
    // delivered to this hub's subscribers of the channel. Lines outside the chat's bounds are dropped,
    // and so is a numbered line heard before (its id is in the channel's history, or older than all of
    // a full history).
    void deliverFromElsewhere(const std::string& realm, const std::string& channel, const ChatLine& line);
    // A private line sent on another hub to a user who may be connected to this one.
    void deliverPrivateFromElsewhere(const std::string& realm, const std::string& target,
                                     const ChatLine& line);
    // Friends online on other hubs count as online here. Set before the first client connects.
    void setPresence(std::shared_ptr<ChatPresence> presence);
    // A user went online or offline on another hub: the friends here who follow them are told, unless
    // they are connected here too (then nothing changed for them).
    void presenceFromElsewhere(const std::string& realm, const std::string& user, bool online);

private:
    friend class InProcessChatClient;
    struct Peer;
    struct State;

    // The backplane's verdict on a line published by `sender` (gone: null).
    void settle(const std::shared_ptr<Peer>& sender, const std::string& realm, const std::string& channel,
                const ChatLine& line, bool kept);

    mutable std::mutex mutex_;
    std::unique_ptr<State> state_;
    std::function<double()> clock_;
    std::shared_ptr<ChatBackplane> backplane_;
};

class InProcessChatService final : public ChatService {
public:
    explicit InProcessChatService(std::shared_ptr<InProcessChatHub> hub) : hub_(std::move(hub)) {}
    std::unique_ptr<ChatClient> newClient(ChatListener& listener) override;

private:
    std::shared_ptr<InProcessChatHub> hub_;
};

class InProcessChatClient final : public ChatClient {
public:
    InProcessChatClient(std::shared_ptr<InProcessChatHub> hub, ChatListener& listener);
    ~InProcessChatClient() override;
    InProcessChatClient(const InProcessChatClient&) = delete;
    InProcessChatClient& operator=(const InProcessChatClient&) = delete;

    // Loses the connection as a network failure would.
    void dropConnection();
    // Called (with the hub locked, from whichever thread caused it) when something comes to wait for
    // service() and nothing waited before; a network server uses it to wake the connection's thread.
    // Set before connect().
    void setWake(std::function<void()> wake);

    bool connect(std::string_view appId, std::string_view appVersion, std::string_view userId) override;
    std::size_t service() override;
    void disconnect(ChatDisconnectCause cause) override;
    bool subscribe(const std::vector<std::string>& channels, int32_t historyLength) override;
    bool unsubscribe(const std::vector<std::string>& channels) override;
    bool publishMessage(std::string_view channel, std::string_view message) override;
    bool sendPrivateMessage(std::string_view target, std::string_view message) override;
    // Waits, at most `limit`, until the hub's backplane has settled every line this client published;
    // true when all of them were kept (at once without a backplane). A refused line also leaves a
    // warning for service().
    bool waitUntilKept(std::chrono::milliseconds limit);
    bool addFriends(const std::vector<std::string>& userIds) override;
    bool removeFriends(const std::vector<std::string>& userIds) override;
    ChatState state() const override { return state_; }
    const std::string& userId() const override { return userId_; }

private:
    using Peer = InProcessChatHub::Peer;
    using State = InProcessChatHub::State;
    // Checks a line before it is sent; false (and a warning queued) when it may not go.
    bool mayPost(std::string_view message);
    void warn(std::string text);

    std::shared_ptr<InProcessChatHub> hub_;
    ChatListener& listener_;
    std::shared_ptr<Peer> peer_;
    // This client's view, changed by service() on its thread (and by its own calls).
    ChatState state_ = ChatState::Uninitialized;
    std::string userId_;
    bool connectAsked_ = false;
};

}  // namespace hv
