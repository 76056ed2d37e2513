/*
 * Runs a chat service inside the process: clients of one hub exchange channel lines, private
 * messages and friend status by pushing events into each other's inboxes under the hub's one
 * mutex. A client call checks its input, changes the shared State and queues ChatEvents, which
 * service() later takes out and replays to the listener without the lock. With a backplane, a
 * published line enters history and inboxes when settle() reports it kept; without one it is added
 * at once. After connect(), a client needs a service() before it can subscribe or publish, because
 * state_ advances as the queued events are replayed.
 */
#include "platform/services/InProcessChat.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <iterator>
#include <map>
#include <set>
#include <utility>

namespace hv {

// The views point at string literals, so they stay valid for the whole program. The switch has no
// default, which lets compilers warn when an enumerator is added without a name; a value cast from
// outside the enum falls through to "Unknown".
std::string_view chatStateName(ChatState state) {
    switch (state) {
        case ChatState::Uninitialized:
            return "Uninitialized";
        case ChatState::ConnectingToNameServer:
            return "ConnectingToNameServer";
        case ChatState::Authenticating:
            return "Authenticating";
        case ChatState::ConnectedToFrontEnd:
            return "ConnectedToFrontEnd";
        case ChatState::Disconnecting:
            return "Disconnecting";
        case ChatState::Disconnected:
            return "Disconnected";
    }
    return "Unknown";
}

std::string_view chatDisconnectCauseName(ChatDisconnectCause cause) {
    switch (cause) {
        case ChatDisconnectCause::None:
            return "None";
        case ChatDisconnectCause::DisconnectByClientLogic:
            return "DisconnectByClientLogic";
        case ChatDisconnectCause::InvalidUserId:
            return "InvalidUserId";
        case ChatDisconnectCause::ServerShutdown:
            return "ServerShutdown";
        case ChatDisconnectCause::ConnectionLost:
            return "ConnectionLost";
    }
    return "Unknown";
}

namespace {

// Unicode characters in `text`, or -1 when it is not well-formed UTF-8.
long characterCount(std::string_view text) {
    // Decodes one character per round and gives up at the first malformed one. An empty text
    // counts 0, so callers that need content must test for that themselves, as validName does.
    long count = 0;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the sequence length: 0xxxxxxx is 1, 110xxxxx is 2,
        // 1110xxxx is 3, 11110xxx is 4. A continuation byte in lead position, or any other
        // pattern, gives 0 and is refused, which also keeps the loop from standing still.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > text.size()) return -1;
        // The shift leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3
        // and 4. For E2 82 AC that gives 2, then 0x82, then 0x20AC: three bytes, one character.
        uint32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc >> 6) != 0x2) return -1;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // The least code point each length may encode, indexed by length. It refuses overlong
        // forms, so C0 80 (two bytes for 0) fails because 0 is below 0x80; the same test refuses
        // UTF-16 surrogates and values above 0x10FFFF.
        static constexpr uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMinimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
        i += len;
        ++count;
    }
    return count;
}

bool validName(std::string_view name, size_t maxBytes) {
    return !name.empty() && name.size() <= maxBytes && characterCount(name) >= 0;
}

}  // namespace

bool isValidChatName(std::string_view name, std::size_t maxBytes) {
    return validName(name, maxBytes);
}

namespace {

// A steady clock does not jump when the system time is set, so the flood windows measured with it
// keep their length.
double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// One queued listener call. A single struct serves all kinds, and each kind fills just the fields
// its case in service() reads; the others keep their defaults.
struct ChatEvent {
    enum class Kind : uint8_t {
        Debug,
        State,
        Connected,
        Disconnected,
        Messages,
        Private,
        Subscribed,
        Unsubscribed,
        Status,
        UserSubscribed,
        UserUnsubscribed,
    };
    Kind kind = Kind::Debug;
    int32_t number = 0;  // debug level, or status
    ChatState state = ChatState::Uninitialized;
    ChatDisconnectCause cause = ChatDisconnectCause::None;
    std::string channel;
    std::string user;  // sender, friend or subscribing user
    std::string text;
    std::vector<std::string> names;  // channels, or the senders of a batch
    std::vector<std::string> messages;
};

// The hub's side of one connection, guarded by the hub's mutex. The client holds it by shared_ptr
// and State::online holds it too while connected; a pending backplane answer holds it weakly, so
// an answer may arrive after the client is gone. `online` is true exactly while the peer stands in
// State::online.
struct InProcessChatHub::Peer {
    std::string realm;  // application id and version: clients meet only their own
    std::string userId;
    bool online = false;
    std::vector<ChatEvent> inbox;
    std::set<std::string> channels;
    std::set<std::string> friends;
    // Runs with the hub locked, so it must not call service() or anything else that takes the
    // hub's mutex; signalling another thread is the sort of work that fits here.
    std::function<void()> wake;
    int32_t unsettled = 0;  // lines published and not yet kept or refused by the backplane
    int32_t refused = 0;    // lines the backplane refused since the client last waited
    // Told (with the hub locked) when `unsettled` comes to 0: one for each peer, so that a group of
    // lines settled at once wakes only their senders.
    std::condition_variable settled;

    // The connection is woken when its inbox stops being empty: what joins an inbox that waits is
    // taken by the same service() call.
    void push(ChatEvent e) {
        inbox.push_back(std::move(e));
        if (wake && inbox.size() == 1) wake();
    }
    void debug(int32_t level, std::string text) {
        ChatEvent e;
        e.kind = ChatEvent::Kind::Debug;
        e.number = level;
        e.text = std::move(text);
        push(std::move(e));
    }
    void state(ChatState s) {
        ChatEvent e;
        e.kind = ChatEvent::Kind::State;
        e.state = s;
        push(std::move(e));
    }
    void disconnected(ChatDisconnectCause cause) {
        // The state change is queued first, so the listener hears onChatStateChange(Disconnected)
        // before onDisconnected.
        state(ChatState::Disconnected);
        ChatEvent e;
        e.kind = ChatEvent::Kind::Disconnected;
        e.cause = cause;
        push(std::move(e));
    }
    // Just the newest event is looked at for merging, which keeps the order against everything
    // else queued. Lines of channels a, a, b, a become three batches: two lines of a, one of b,
    // one of a. A merged line needs no wake, as the inbox was not empty.
    void message(const std::string& channel, const std::string& sender, const std::string& text) {
        // Lines of one channel that arrive between two service() calls come as one batch.
        if (!inbox.empty() && inbox.back().kind == ChatEvent::Kind::Messages &&
            inbox.back().channel == channel) {
            inbox.back().names.push_back(sender);
            inbox.back().messages.push_back(text);
            return;
        }
        ChatEvent e;
        e.kind = ChatEvent::Kind::Messages;
        e.channel = channel;
        e.names = {sender};
        e.messages = {text};
        push(std::move(e));
    }
    void status(const std::string& user, int32_t number) {
        ChatEvent e;
        e.kind = ChatEvent::Kind::Status;
        e.user = user;
        e.number = number;
        push(std::move(e));
    }
};

// Everything the connections share; its methods expect the hub's mutex to be held by the caller.
struct InProcessChatHub::State {
    struct Line {
        std::string sender;
        std::string text;
        int64_t id = 0;
    };
    // One entry per connection, so a user connected twice appears twice. That is why going online
    // or offline is decided by userOnline() and not by a single connection's coming or going.
    std::vector<std::shared_ptr<Peer>> online;
    std::map<std::string, std::deque<Line>> history;  // by realm + channel
    // Kept apart from the peers, so the count covers all connections of a user and survives a
    // reconnect.
    std::map<std::string, std::deque<double>> posts;  // by realm + user: times of recent lines
    bool shutDown = false;

    static std::string key(const Peer& p, std::string_view name) {
        std::string k = p.realm;
        k += '\n';
        k += name;
        return k;
    }
    // The kept lines of a channel, read from the backplane the first time the channel is used here.
    std::deque<Line>& linesOf(const std::string& realm, const std::string& channel,
                              ChatBackplane* backplane) {
        std::string k = realm;
        k += '\n';
        k += channel;
        auto found = history.find(k);
        if (found != history.end()) return found->second;
        // The entry is made even when the store has no lines, so an empty channel is not asked for
        // again. Map references stay valid as other channels are added, so callers may hold the
        // returned one while the lock lasts.
        auto& lines = history[k];
        if (backplane)
            for (auto& l : backplane->history(realm, channel, kMaxChatHistory))
                lines.push_back({std::move(l.sender), std::move(l.text), l.id});
        while (lines.size() > static_cast<size_t>(kMaxChatHistory))
            lines.pop_front();
        return lines;
    }
    std::shared_ptr<ChatPresence> presence;  // the deployment's other hubs, when there are any

    // Adds a line to a channel's history and hands it to the channel's subscribers; false, doing
    // nothing, for a numbered line heard before. Numbered lines keep the history in their order.
    bool add(const std::string& realm, const std::string& channel, const ChatLine& line,
             ChatBackplane* backplane) {
        auto& lines = linesOf(realm, channel, backplane);
        auto at = lines.end();
        // Numbered lines can come twice or late, from settle() and from deliverFromElsewhere(),
        // hence the search by id. Unnumbered lines skip all this and go to the end.
        if (line.id != 0) {
            for (const Line& l : lines)
                if (l.id == line.id) return false;
            if (lines.size() >= static_cast<size_t>(kMaxChatHistory) && line.id < lines.front().id)
                return false;
            while (at != lines.begin() && std::prev(at)->id > line.id)
                --at;
        }
        lines.insert(at, {line.sender, line.text, line.id});
        while (lines.size() > static_cast<size_t>(kMaxChatHistory))
            lines.pop_front();
        for (auto& p : online)
            if (p->realm == realm && p->channels.count(channel)) p->message(channel, line.sender, line.text);
        return true;
    }
    bool userOnline(const std::string& realm, const std::string& user) const {
        return std::any_of(online.begin(), online.end(),
                           [&](const auto& p) { return p->realm == realm && p->userId == user; });
    }
    // Online here or on another hub of the deployment: what a friend's status says.
    bool userOnlineAnywhere(const std::string& realm, const std::string& user) const {
        return userOnline(realm, user) || (presence && presence->onlineElsewhere(realm, user));
    }
    // Tells everyone who follows the user that its status changed.
    void announce(const std::string& realm, const std::string& user, int32_t status) {
        for (auto& p : online)
            if (p->realm == realm && p->friends.count(user)) p->status(user, status);
    }
    // The user's last connection here went: the other hubs hear of it, and the friends here unless
    // the user is still online elsewhere.
    void wentOffline(const std::string& realm, const std::string& user) {
        if (presence) presence->changed(realm, user, false);
        // By now the user has no connection here, so the outcome rests on what the presence says
        // about the other hubs.
        if (!userOnlineAnywhere(realm, user)) announce(realm, user, chat_status::Offline);
    }
    // Takes a connection out of the hub and tells those who notice. The argument must not be a
    // reference to an element of `online`, because std::remove moves those elements while
    // comparing with it; the callers pass the client's own pointer.
    void leave(const std::shared_ptr<Peer>& peer) {
        // Removed first, so that the peer gets no notice of its own leaving and userOnline() below
        // sees just the user's other connections.
        online.erase(std::remove(online.begin(), online.end(), peer), online.end());
        peer->online = false;
        for (const auto& channel : peer->channels)
            for (auto& p : online)
                if (p->realm == peer->realm && p->channels.count(channel)) {
                    ChatEvent e;
                    e.kind = ChatEvent::Kind::UserUnsubscribed;
                    e.channel = channel;
                    e.user = peer->userId;
                    p->push(std::move(e));
                }
        peer->channels.clear();
        if (!userOnline(peer->realm, peer->userId)) wentOffline(peer->realm, peer->userId);
    }
};

// The clock must count in seconds; mayPost() calls it with the hub locked, so it must not call
// back into the hub. An empty function selects the steady clock.
InProcessChatHub::InProcessChatHub(std::function<double()> clock)
    : state_(std::make_unique<State>()), clock_(clock ? std::move(clock) : steadySeconds) {}

// Defined here because destroying the unique_ptr needs the complete State, which this source file
// alone defines.
InProcessChatHub::~InProcessChatHub() = default;

// Disconnects everyone and makes later connect() calls end in ServerShutdown. It does not use
// leave(), which would erase from the vector being walked and send each peer notices about the
// others. A second call finds no peers and tells nobody anything.
void InProcessChatHub::shutDown() {
    std::lock_guard lock(mutex_);
    state_->shutDown = true;
    for (auto& p : state_->online) {
        p->online = false;
        p->channels.clear();
        p->disconnected(ChatDisconnectCause::ServerShutdown);
    }
    // The other hubs hear that every user of this one went offline.
    if (state_->presence) {
        // A set, because presence speaks of users and not connections: a user connected twice is
        // reported offline once.
        std::set<std::pair<std::string, std::string>> users;
        for (auto& p : state_->online)
            users.emplace(p->realm, p->userId);
        for (const auto& [realm, user] : users)
            state_->presence->changed(realm, user, false);
    }
    state_->online.clear();
}

void InProcessChatHub::setPresence(std::shared_ptr<ChatPresence> presence) {
    std::lock_guard lock(mutex_);
    state_->presence = std::move(presence);
}

void InProcessChatHub::presenceFromElsewhere(const std::string& realm, const std::string& user, bool online) {
    if (!validName(user, kMaxChatUserIdBytes)) return;
    std::lock_guard lock(mutex_);
    // A user connected here already shows as online to its friends, so news from another hub
    // changes nothing for them.
    if (state_->userOnline(realm, user)) return;
    state_->announce(realm, user, online ? chat_status::Online : chat_status::Offline);
}

// Channels already in `history` are not read again from a backplane set later, so set it before
// clients start using channels.
void InProcessChatHub::setBackplane(std::shared_ptr<ChatBackplane> backplane) {
    std::lock_guard lock(mutex_);
    backplane_ = std::move(backplane);
}

void InProcessChatHub::deliverFromElsewhere(const std::string& realm, const std::string& channel,
                                            const ChatLine& line) {
    // The text limit is in bytes here: a UTF-8 character takes at most 4, so 500 characters fit in
    // 2000 bytes. It bounds memory without counting characters again.
    if (!validName(channel, kMaxChatChannelBytes) || !validName(line.sender, kMaxChatUserIdBytes) ||
        line.text.size() > kMaxChatMessageCharacters * 4)
        return;
    std::lock_guard lock(mutex_);
    state_->add(realm, channel, line, backplane_.get());
}

// The backplane's answer to one published line. It takes the hub's mutex, so it must run on a
// thread that does not hold it. A null sender means the client is gone; a kept line still reaches
// the channel then.
void InProcessChatHub::settle(const std::shared_ptr<Peer>& sender, const std::string& realm,
                              const std::string& channel, const ChatLine& line, bool kept) {
    {
        std::lock_guard lock(mutex_);
        // The sender hears its line through the same call as the other subscribers, provided it is
        // still subscribed. A line that already came in by deliverFromElsewhere() is recognised by
        // its id and not shown twice.
        if (kept) state_->add(realm, channel, line, backplane_.get());
        if (sender) {
            if (!kept) {
                ++sender->refused;
                sender->debug(chat_level::Warning,
                              "chat: message not sent: the server could not keep it; try again");
            }
            // Each accepted line is counted once in publishMessage() and taken off once here, so 0
            // means every answer is in and waitUntilKept() may go on.
            if (--sender->unsettled == 0) sender->settled.notify_all();
        }
    }
}

void InProcessChatHub::deliverPrivateFromElsewhere(const std::string& realm, const std::string& target,
                                                   const ChatLine& line) {
    if (!validName(target, kMaxChatUserIdBytes) || !validName(line.sender, kMaxChatUserIdBytes) ||
        line.text.size() > kMaxChatMessageCharacters * 4)
        return;
    std::lock_guard lock(mutex_);
    for (auto& p : state_->online)
        if (p->realm == realm && p->userId == target) {
            ChatEvent e;
            e.kind = ChatEvent::Kind::Private;
            e.user = line.sender;
            e.text = line.text;
            e.channel = line.sender + ":" + target;
            p->push(std::move(e));
        }
}

int32_t InProcessChatHub::connectedClients() const {
    std::lock_guard lock(mutex_);
    return static_cast<int32_t>(state_->online.size());
}

std::unique_ptr<ChatClient> InProcessChatService::newClient(ChatListener& listener) {
    return std::make_unique<InProcessChatClient>(hub_, listener);
}

InProcessChatClient::InProcessChatClient(std::shared_ptr<InProcessChatHub> hub, ChatListener& listener)
    : hub_(std::move(hub)), listener_(listener), peer_(std::make_shared<Peer>()) {}

// Leaving here keeps the hub from holding a peer that nobody services. A client that never got
// online, or was already disconnected, has nothing to undo.
InProcessChatClient::~InProcessChatClient() {
    std::lock_guard lock(hub_->mutex_);
    if (peer_->online) hub_->state_->leave(peer_);
}

// True means that the attempt was made, not that it succeeded: a closed hub or an unusable user id
// is reported through service() as a disconnection. The client is spent either way, as
// connectAsked_ is not reset.
bool InProcessChatClient::connect(std::string_view appId, std::string_view appVersion,
                                  std::string_view userId) {
    if (connectAsked_) return false;
    connectAsked_ = true;
    userId_ = std::string(userId);
    state_ = ChatState::ConnectingToNameServer;
    std::lock_guard lock(hub_->mutex_);
    State& s = *hub_->state_;
    peer_->state(ChatState::ConnectingToNameServer);
    if (s.shutDown) {
        peer_->disconnected(ChatDisconnectCause::ServerShutdown);
        return true;
    }
    peer_->state(ChatState::Authenticating);
    if (!validName(userId, kMaxChatUserIdBytes)) {
        peer_->debug(chat_level::Error, "chat: a user id of 1 to " + std::to_string(kMaxChatUserIdBytes) +
                                            " bytes of UTF-8 is needed to connect");
        peer_->disconnected(ChatDisconnectCause::InvalidUserId);
        return true;
    }
    peer_->realm = std::string(appId) + '\n' + std::string(appVersion);
    peer_->userId = userId_;
    // Asked before the peer joins `online`, since afterwards the answer would be true for
    // everyone. A second connection of the same user therefore announces nothing.
    const bool wasOnline = s.userOnline(peer_->realm, userId_);
    peer_->online = true;
    s.online.push_back(peer_);
    peer_->state(ChatState::ConnectedToFrontEnd);
    ChatEvent connected;
    connected.kind = ChatEvent::Kind::Connected;
    peer_->push(std::move(connected));
    if (!wasOnline) {
        // Friends are told only if the user was offline everywhere; if it was online on another
        // hub, its status does not change for them. The presence hears of the first connection
        // here in both cases.
        const bool elsewhere = s.presence && s.presence->onlineElsewhere(peer_->realm, userId_);
        if (s.presence) s.presence->changed(peer_->realm, userId_, true);
        if (!elsewhere) s.announce(peer_->realm, userId_, chat_status::Online);
    }
    return true;
}

std::size_t InProcessChatClient::service() {
    std::vector<ChatEvent> events;
    {
        std::lock_guard lock(hub_->mutex_);
        // Swapping keeps the lock short and lets handlers call back into the client without
        // deadlock. What those calls queue waits in the fresh inbox for the next service(). A
        // handler must not destroy the client, as the loop goes on using it.
        events.swap(peer_->inbox);
    }
    for (auto& e : events) {
        switch (e.kind) {
            case ChatEvent::Kind::Debug:
                listener_.debugReturn(e.number, e.text);
                break;
            case ChatEvent::Kind::State:
                // Set before the handler runs, so a handler for ConnectedToFrontEnd can already
                // subscribe.
                state_ = e.state;
                listener_.onChatStateChange(e.state);
                break;
            case ChatEvent::Kind::Connected:
                listener_.onConnected();
                break;
            case ChatEvent::Kind::Disconnected:
                listener_.onDisconnected(e.cause);
                break;
            case ChatEvent::Kind::Messages:
                listener_.onGetMessages(e.channel, e.names, e.messages);
                break;
            case ChatEvent::Kind::Private:
                listener_.onPrivateMessage(e.user, e.text, e.channel);
                break;
            case ChatEvent::Kind::Subscribed:
                // All results are true because subscribe() refuses the whole list when one name is
                // invalid, and then queues no such event.
                listener_.onSubscribed(e.names, std::vector<bool>(e.names.size(), true));
                break;
            case ChatEvent::Kind::Unsubscribed:
                listener_.onUnsubscribed(e.names);
                break;
            case ChatEvent::Kind::Status:
                listener_.onStatusUpdate(e.user, e.number, false, {});
                break;
            case ChatEvent::Kind::UserSubscribed:
                listener_.onUserSubscribed(e.channel, e.user);
                break;
            case ChatEvent::Kind::UserUnsubscribed:
                listener_.onUserUnsubscribed(e.channel, e.user);
                break;
        }
    }
    return events.size();
}

void InProcessChatClient::disconnect(ChatDisconnectCause cause) {
    std::lock_guard lock(hub_->mutex_);
    // Makes repeated calls harmless: a connection already ended by the hub keeps its first cause,
    // and no second onDisconnected is queued.
    if (!peer_->online) return;
    hub_->state_->leave(peer_);
    // Holds until service() replays the Disconnected event queued below; events already waiting
    // are delivered before it.
    state_ = ChatState::Disconnecting;
    peer_->disconnected(cause);
}

// Setting it does not signal events that already wait, and push() wakes just on the first event of
// an empty inbox. Set it before connect(), or call service() once afterwards.
void InProcessChatClient::setWake(std::function<void()> wake) {
    std::lock_guard lock(hub_->mutex_);
    peer_->wake = std::move(wake);
}

void InProcessChatClient::dropConnection() {
    disconnect(ChatDisconnectCause::ConnectionLost);
}

void InProcessChatClient::warn(std::string text) {
    // Called with the hub locked.
    peer_->debug(chat_level::Warning, std::move(text));
}

// Checks a message and, if it passes, spends one place of the user's flood allowance, so call it
// last, after the checks that can refuse for other reasons. Public and private messages share the
// allowance. Needs the hub locked.
bool InProcessChatClient::mayPost(std::string_view message) {
    const long chars = characterCount(message);
    if (chars < 0) {
        warn("chat: message not sent: it is not valid UTF-8");
        return false;
    }
    if (static_cast<size_t>(chars) > kMaxChatMessageCharacters) {
        warn("chat: message not sent: " + std::to_string(chars) + " characters, more than " +
             std::to_string(kMaxChatMessageCharacters));
        return false;
    }
    State& s = *hub_->state_;
    auto& times = s.posts[State::key(*peer_, peer_->userId)];
    const double now = hub_->clock_();
    // Drops the times that left the window. With eight lines at 0, 1, ... 7 s, a ninth at 9.5 s is
    // refused with a wait of 0.5 s; at 10 s the first time is dropped and the line passes. Refused
    // lines are not recorded, so retrying does not lengthen the wait.
    while (!times.empty() && times.front() <= now - kChatFloodWindowSeconds)
        times.pop_front();
    if (static_cast<int32_t>(times.size()) >= kChatFloodMessages) {
        char wait[32];
        std::snprintf(wait, sizeof wait, "%.1f", times.front() + kChatFloodWindowSeconds - now);
        warn("chat: message not sent: more than " + std::to_string(kChatFloodMessages) + " messages in " +
             std::to_string(static_cast<int>(kChatFloodWindowSeconds)) + " s; wait " + wait + " s");
        return false;
    }
    times.push_back(now);
    return true;
}

bool InProcessChatClient::subscribe(const std::vector<std::string>& channels, int32_t historyLength) {
    if (!canChat() || channels.empty()) return false;
    std::lock_guard lock(hub_->mutex_);
    // canChat() tells what the last service() delivered, while shutDown() may have ended the
    // connection since. The flag read under the lock is the current truth; the other calls check
    // it for the same reason.
    if (!peer_->online) return false;
    // Every name is checked before anything changes, so a refused call leaves no channel half
    // subscribed.
    for (const auto& c : channels)
        if (!validName(c, kMaxChatChannelBytes)) {
            warn("chat: not subscribed: a channel name needs 1 to " + std::to_string(kMaxChatChannelBytes) +
                 " bytes of UTF-8");
            return false;
        }
    State& s = *hub_->state_;
    ChatEvent subscribed;
    subscribed.kind = ChatEvent::Kind::Subscribed;
    subscribed.names = channels;
    // Queued ahead of the history, so the listener hears onSubscribed before the first
    // onGetMessages of these channels.
    peer_->push(std::move(subscribed));
    // Negative lengths become 0 and anything above 100 becomes 100.
    const size_t wanted = static_cast<size_t>(std::clamp(historyLength, 0, kMaxChatHistory));
    for (const auto& c : channels) {
        // A channel already joined, or named twice in the list, gets no second history and no
        // second notice to the others, though onSubscribed still names it.
        if (!peer_->channels.insert(c).second) continue;
        const auto& lines = s.linesOf(peer_->realm, c, hub_->backplane_.get());
        // Starts at the last `wanted` lines: of 30 kept, 10 wanted gives 20 to 29. The min keeps
        // the unsigned subtraction from wrapping when more are wanted than kept.
        for (size_t i = lines.size() - std::min(wanted, lines.size()); i < lines.size(); ++i)
            peer_->message(c, lines[i].sender, lines[i].text);
        for (auto& p : s.online)
            if (p != peer_ && p->realm == peer_->realm && p->channels.count(c)) {
                ChatEvent e;
                e.kind = ChatEvent::Kind::UserSubscribed;
                e.channel = c;
                e.user = peer_->userId;
                p->push(std::move(e));
            }
    }
    return true;
}

bool InProcessChatClient::unsubscribe(const std::vector<std::string>& channels) {
    if (!canChat() || channels.empty()) return false;
    std::lock_guard lock(hub_->mutex_);
    if (!peer_->online) return false;
    for (const auto& c : channels)
        peer_->channels.erase(c);
    ChatEvent e;
    e.kind = ChatEvent::Kind::Unsubscribed;
    e.names = channels;
    peer_->push(std::move(e));
    return true;
}

bool InProcessChatClient::publishMessage(std::string_view channel, std::string_view message) {
    if (!canChat()) return false;
    std::lock_guard lock(hub_->mutex_);
    if (!peer_->online) return false;
    const std::string name(channel);
    if (!peer_->channels.count(name)) {
        warn("chat: message not sent: not subscribed to " + name);
        return false;
    }
    if (!mayPost(message)) return false;
    State& s = *hub_->state_;
    ChatBackplane* backplane = hub_->backplane_.get();
    // Loaded before the line is kept, so that the history read from the store does not hold it yet.
    s.linesOf(peer_->realm, name, backplane);
    ChatLine line{peer_->userId, std::string(message)};
    if (!backplane) {
        s.add(peer_->realm, name, line, nullptr);
        return true;
    }
    // Heard by the channel (its history, its subscribers and the sender too) once it is kept.
    std::weak_ptr<InProcessChatHub> hub = hub_;
    std::weak_ptr<Peer> sender = peer_;
    // The answer cannot overtake this count: settle() needs the mutex held here until the call
    // returns.
    ++peer_->unsettled;
    const bool taken = backplane->published(
        peer_->realm, name, line, [hub, sender, realm = peer_->realm, name, line](bool kept, int64_t id) {
            auto h = hub.lock();
            if (!h) return;
            ChatLine numbered = line;
            numbered.id = id;
            h->settle(sender.lock(), realm, name, numbered, kept);
        });
    if (!taken) {
        --peer_->unsettled;
        warn("chat: message not sent: the server is stopping");
        return false;
    }
    return true;
}

// Waits for the answers to all lines this client published; the wait releases the hub's mutex,
// without which settle() could not run. False means time ran out or a line was refused. The
// refusals are cleared only when the wait completes: after one refused line the first finished
// wait gives false, and the next, with nothing new, true.
bool InProcessChatClient::waitUntilKept(std::chrono::milliseconds limit) {
    std::unique_lock lock(hub_->mutex_);
    if (!peer_->settled.wait_for(lock, limit, [this] { return peer_->unsettled == 0; })) return false;
    return std::exchange(peer_->refused, 0) == 0;
}

bool InProcessChatClient::sendPrivateMessage(std::string_view target, std::string_view message) {
    if (!canChat()) return false;
    std::lock_guard lock(hub_->mutex_);
    if (!peer_->online) return false;
    if (!validName(target, kMaxChatUserIdBytes)) {
        warn("chat: private message not sent: no such user id");
        return false;
    }
    if (!mayPost(message)) return false;
    ChatEvent e;
    e.kind = ChatEvent::Kind::Private;
    e.user = peer_->userId;
    e.text = std::string(message);
    e.channel = peer_->userId + ":" + std::string(target);
    State& s = *hub_->state_;
    bool delivered = false;
    for (auto& p : s.online)
        if (p != peer_ && p->realm == peer_->realm && p->userId == target) {
            p->push(e);
            delivered = true;
        }
    peer_->push(std::move(e));
    // The other hubs are asked just when nobody here took the message. True from the backplane
    // means passed on, not received, so no warning is given then.
    if (!delivered && hub_->backplane_ &&
        hub_->backplane_->sentPrivately(peer_->realm, std::string(target),
                                        {peer_->userId, std::string(message)}))
        return true;
    if (!delivered)
        warn("chat: " + std::string(target) + " is not online; the private message was not delivered");
    // True although nobody may have received it: the sender has its copy, and the warning tells
    // the rest.
    return true;
}

bool InProcessChatClient::addFriends(const std::vector<std::string>& userIds) {
    if (!canChat() || userIds.empty()) return false;
    std::lock_guard lock(hub_->mutex_);
    if (!peer_->online) return false;
    for (const auto& id : userIds)
        if (!validName(id, kMaxChatUserIdBytes)) {
            warn("chat: friends not added: a user id needs 1 to " + std::to_string(kMaxChatUserIdBytes) +
                 " bytes of UTF-8");
            return false;
        }
    // Counts the ids as given, before repeats are sorted out: with 510 friends, a list of three is
    // refused whatever it holds.
    if (peer_->friends.size() + userIds.size() > kMaxChatFriends) {
        warn("chat: friends not added: at most " + std::to_string(kMaxChatFriends) + " friends");
        return false;
    }
    State& s = *hub_->state_;
    for (const auto& id : userIds)
        if (peer_->friends.insert(id).second)
            peer_->status(
                id, s.userOnlineAnywhere(peer_->realm, id) ? chat_status::Online : chat_status::Offline);
    return true;
}

bool InProcessChatClient::removeFriends(const std::vector<std::string>& userIds) {
    if (!canChat() || userIds.empty()) return false;
    std::lock_guard lock(hub_->mutex_);
    for (const auto& id : userIds)
        peer_->friends.erase(id);
    return true;
}

}  // namespace hv
