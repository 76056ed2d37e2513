/*
 * Keeps a chat connection on a thread of its own and meets the caller's thread at two queues:
 * outbox_ takes requests out, inbox_ brings states and events back until service() hands them to
 * the listener. run() repeats connectOnce() until the client is finished, with growing waits
 * between attempts. call() blocks its caller until the reply with the same id fills in a verdict.
 * mutex_ guards the queues, the verdicts and the flags both threads use, and changed_ announces
 * their changes; state_ is written on the caller's side only.
 */
#include "platform/services/NetworkChat.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <limits>
#include <random>
#include <utility>

#include "platform/services/net/ChatWire.h"
#include "platform/services/net/TlsStream.h"

namespace hv {

namespace {

using net::ChatEventType;
using net::ServiceKind;
using net::ServiceMessage;

// The longest line of kMaxChatMessageCharacters characters in UTF-8: anything longer is refused here,
// the characters themselves are counted by the server.
constexpr std::size_t kMaxLineBytes = 4 * kMaxChatMessageCharacters;

ServiceMessage request(ServiceKind kind, std::vector<net::ServiceField> fields = {}) {
    ServiceMessage m;
    m.kind = kind;
    m.fields = std::move(fields);
    return m;
}

// Collects one column of the groups that follow the fixed fields. With 5 fixed fields, a width of
// 2 and column 1 it reads fields 6, 8, 10 and so on. A width of 0 gives an empty list, where the
// loop would otherwise never advance.
std::vector<std::string> groupTexts(const ServiceMessage& m, std::size_t column) {
    std::vector<std::string> out;
    const std::size_t width = m.groupWidth();
    for (std::size_t i = m.fixedCount() + column; width && i < m.fields.size(); i += width)
        out.push_back(m.text(i));
    return out;
}

// Clamps because a plain cast would wrap: 4294967296 would turn into 0, which looks valid, and
// here becomes 2147483647.
int32_t toInt32(int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

// Each call counts one more failure. The first after a reset gives 0, the second kFirstDelay, the
// third twice that, up to kMaxDelay. unit is a random number from 0 to 1 that shortens the wait by
// up to the share kJitter, so that clients cut off together do not all return together.
double ChatReconnectDelay::next(double unit) {
    const int32_t retry = failures_++;
    if (retry == 0) return 0.0;
    double d = kFirstDelay;
    // For retry 3 the loop doubles at i = 1 and i = 2, giving four times kFirstDelay. It stops
    // once the limit is reached, so a long run of failures cannot make d grow without end.
    for (int32_t i = 1; i < retry && d < kMaxDelay; ++i)
        d *= 2.0;
    d = std::min(d, kMaxDelay);
    return d * (1.0 - kJitter * std::clamp(unit, 0.0, 1.0));
}

std::unique_ptr<ChatClient> NetworkChatService::newClient(ChatListener& listener) {
    return std::make_unique<NetworkChatClient>(endpoint_, token_, listener);
}

// The listener is held by reference and must outlive the client. Nothing is sent until connect()
// starts the thread.
NetworkChatClient::NetworkChatClient(net::ServiceEndpoint endpoint, NetworkChatService::TokenSource token,
                                     ChatListener& listener)
    : endpoint_(std::move(endpoint)), token_(std::move(token)), listener_(listener) {}

// Says goodbye, stops the thread and then closes the pipe. No listener callback runs here, and
// events still in inbox_ are dropped with the client.
NetworkChatClient::~NetworkChatClient() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            // Set before the goodbye, so that the thread treats the end of the connection as
            // intended: no warning and no new attempt.
            finished_ = true;
        }
        call(request(ServiceKind::ChatBye), false);
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
            wakeLocked();
        }
        changed_.notify_all();
        thread_.join();
    }
    // Closed only after the join, because the thread polls and drains this pipe.
    for (int fd : wake_)
        if (fd >= 0) ::close(fd);
}

// The caller holds mutex_. One byte makes the poll() in connectOnce() return, so new requests and
// flags are seen now and not after kKeepAliveMs. A write that fails on a full pipe can be ignored,
// as the bytes already in it wake the thread just as well.
void NetworkChatClient::wakeLocked() {
    if (wake_[1] < 0) return;
    char c = 1;
    [[maybe_unused]] auto n = ::write(wake_[1], &c, 1);
}

// The caller holds mutex_. States share inbox_ with the events, which keeps the order in which the
// two happened.
void NetworkChatClient::pushState(ChatState s) {
    Pending p;
    p.what = Pending::What::State;
    p.state = s;
    inbox_.push_back(std::move(p));
}

// The caller holds mutex_, as inbox_ is changed here.
void NetworkChatClient::pushWire(ServiceMessage m) {
    // Lines of one channel that arrive between two service() calls come as one batch.
    if (m.number(0) == static_cast<int32_t>(ChatEventType::Messages) && !inbox_.empty()) {
        Pending& last = inbox_.back();
        if (last.what == Pending::What::Wire &&
            last.wire.number(0) == static_cast<int32_t>(ChatEventType::Messages) &&
            last.wire.text(2) == m.text(2)) {
            // Only the groups are appended, and the first message's fixed fields serve the batch:
            // two lines followed by one become a single message with three groups. Because just
            // the newest entry is looked at, a line never moves ahead of an event that came
            // between.
            for (std::size_t i = m.fixedCount(); i < m.fields.size(); ++i)
                last.wire.fields.push_back(std::move(m.fields[i]));
            return;
        }
    }
    Pending p;
    p.wire = std::move(m);
    inbox_.push_back(std::move(p));
}

void NetworkChatClient::pushDebug(int32_t level, std::string text) {
    pushWire(net::chatEvent(ChatEventType::Debug, level, {}, {}, std::move(text)));
}

// Works once in the life of a client; a second call gives false. True means only that the attempt
// was taken on: a bad user id or a failure to start also gives true and is reported through
// events.
bool NetworkChatClient::connect(std::string_view appId, std::string_view appVersion,
                                std::string_view userId) {
    if (connectAsked_) return false;
    connectAsked_ = true;
    userId_ = std::string(userId);
    appId_ = std::string(appId);
    appVersion_ = std::string(appVersion);
    state_ = ChatState::ConnectingToNameServer;
    std::lock_guard lock(mutex_);
    pushState(ChatState::ConnectingToNameServer);
    // Refused without starting a thread. The listener still sees the sequence of a refusal by the
    // server: Authenticating, an error line, then Disconnected with InvalidUserId.
    if (!isValidChatName(userId, kMaxChatUserIdBytes) || appId_.size() > 128 || appVersion_.size() > 128) {
        pushState(ChatState::Authenticating);
        pushDebug(chat_level::Error, "chat: a user id of 1 to " + std::to_string(kMaxChatUserIdBytes) +
                                         " bytes of UTF-8 is needed to connect");
        pushState(ChatState::Disconnected);
        pushWire(net::chatEvent(ChatEventType::Disconnected,
                                static_cast<int32_t>(ChatDisconnectCause::InvalidUserId), {}, {}, {}));
        // settled_ lets waitForServer() return, and finished_ turns a later disconnect() into a
        // no-op.
        finished_ = settled_ = true;
        return true;
    }
    // Neither end may block: wakeLocked() writes while holding mutex_, and the thread reads until
    // the pipe is empty.
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        pushDebug(chat_level::Error, "chat: cannot make the connection's wake-up pipe");
        pushState(ChatState::Disconnected);
        pushWire(net::chatEvent(ChatEventType::Disconnected,
                                static_cast<int32_t>(ChatDisconnectCause::ConnectionLost), {}, {}, {}));
        finished_ = settled_ = true;
        return true;
    }
    // mutex_ is still held here, so nothing the thread pushes can come before the first state
    // pushed above.
    thread_ = std::thread([this] { run(); });
    return true;
}

// Body of the connection thread. It leaves when connectOnce() wants no further attempt, when the
// client is stopped or finished, or when the retries are used up.
void NetworkChatClient::run() {
    std::minstd_rand random(std::random_device{}());
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    ChatReconnectDelay delay;
    bool first = true;
    for (;;) {
        bool wasUp = false;
        const bool more = connectOnce(first, wasUp);
        if (wasUp) {
            // A connection that worked clears earlier failures. The zero delay is then used up at
            // once, so the next attempt waits for kFirstDelay less its jitter, and a server that
            // accepts and drops clients is not called in a tight loop.
            delay.reset();
            delay.next(0.0);  // the attempt that just ended was the one at once
        }
        first = false;
        if (!more) return;
        std::unique_lock lock(mutex_);
        if (stop_ || finished_) return;
        // Tested before the next delay is taken, so giving up is reported without one more wait.
        if (delay.failures() >= kMaxRetries) {
            pushDebug(chat_level::Error, "chat: the server cannot be reached; giving up after " +
                                             std::to_string(kMaxRetries) + " attempts");
            pushState(ChatState::Disconnected);
            pushWire(net::chatEvent(ChatEventType::Disconnected,
                                    static_cast<int32_t>(ChatDisconnectCause::ConnectionLost), {}, {}, {}));
            finished_ = settled_ = true;
            changed_.notify_all();
            return;
        }
        const double wait = delay.next(unit(random));
        // Waits on changed_ instead of sleeping, so that disconnect() or the destructor can end a
        // long delay early through stop_.
        changed_.wait_for(lock, std::chrono::duration<double>(wait), [this] { return stop_; });
        if (stop_) return;
    }
}

// Makes one attempt and, once the hello is accepted, serves the connection until it ends. wasUp
// tells run() whether it got that far. True asks for another attempt; false means that the client
// was stopped or finished. A refused hello is final, while an unreachable or silent server is
// tried again.
bool NetworkChatClient::connectOnce(bool first, bool& wasUp) {
    std::string error;
    std::unique_ptr<net::TlsStream> stream =
        net::TlsStream::connect(endpoint_.host, endpoint_.port, endpoint_.trust, endpoint_.timeoutMs, error);
    // The common end of a connection, called without mutex_ held. Open verdicts become false, so
    // callers blocked in call() return now and not at their timeout. After stop_ or finished_ it
    // reports nothing and asks for no new attempt.
    auto lost = [&](const std::string& why) {
        std::lock_guard lock(mutex_);
        const bool wasConnected = up_;
        up_ = false;
        settled_ = true;
        for (auto& [id, verdict] : verdicts_)
            if (!verdict) verdict = false;
        changed_.notify_all();
        if (stop_ || finished_) return false;
        // Only the loss of a working connection changes the state; failed attempts in a row add
        // just their warnings.
        if (wasConnected) pushState(ChatState::ConnectingToNameServer);
        pushDebug(chat_level::Warning, "chat: " + why + "; connecting again");
        return true;
    };
    if (!stream) return lost("cannot reach the server (" + error + ")");
    {
        std::lock_guard lock(mutex_);
        if (stop_) return false;
        if (first) pushState(ChatState::Authenticating);
    }
    stream->setReadTimeout(endpoint_.timeoutMs);
    // The token source is called on this thread and again for each attempt, so a reconnection can
    // present a newer token.
    net::ServiceMessage hello = request(
        ServiceKind::ChatHello, {token_ ? token_(userId_) : std::string(), appId_, appVersion_, userId_});
    hello.id = 1;
    net::ServiceDecodeResult got;
    if (!stream->writeMessage(hello, error) || !stream->readMessage(net::kMaxAnswerBytes, got, error))
        return lost("the server did not answer the hello (" + error + ")");
    // An undecodable reply, or one of another kind or id, ends the client for good. The server's
    // reason is text 1 in a ChatReply and text 0 in other kinds.
    if (!got.ok() || got.message.kind != ServiceKind::ChatReply || got.message.id != hello.id) {
        std::lock_guard lock(mutex_);
        const std::string why =
            got.ok() ? got.message.text(got.message.kind == ServiceKind::ChatReply ? 1 : 0) : got.error;
        pushDebug(chat_level::Error, "chat: the server refused the connection: " + why);
        pushState(ChatState::Disconnected);
        pushWire(net::chatEvent(ChatEventType::Disconnected,
                                static_cast<int32_t>(ChatDisconnectCause::ServerShutdown), {}, {}, {}));
        finished_ = settled_ = true;
        changed_.notify_all();
        return false;
    }
    // A proper reply that says no: field 0 is the verdict, field 1 the reason. This too is final.
    if (got.message.number(0) == 0) {
        std::lock_guard lock(mutex_);
        pushDebug(chat_level::Error, got.message.text(1));
        pushState(ChatState::Disconnected);
        pushWire(net::chatEvent(ChatEventType::Disconnected,
                                static_cast<int32_t>(ChatDisconnectCause::InvalidUserId), {}, {}, {}));
        finished_ = settled_ = true;
        changed_.notify_all();
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        if (!first) {
            // What this client had, restored before anything else it sends (no caller waits for these).
            std::deque<ServiceMessage> restore;
            // Splits the names into requests of at most kMaxChatNamesPerRequest. If that were 100,
            // 250 names would give requests of 100, 100 and 50. The history field is not counted
            // as a name, and resize(fixed) keeps it in place for the next request.
            auto chunked = [&](ServiceKind kind, const std::set<std::string>& names, bool history) {
                ServiceMessage m = request(kind);
                // A history length of 0, so rejoining a channel does not ask for its old lines
                // again.
                if (history) m.fields.emplace_back(int64_t{0});
                const std::size_t fixed = m.fields.size();
                for (const auto& n : names) {
                    m.fields.emplace_back(n);
                    if (m.fields.size() - fixed == net::kMaxChatNamesPerRequest) {
                        restore.push_back(m);
                        m.fields.resize(fixed);
                    }
                }
                if (m.fields.size() > fixed) restore.push_back(m);
            };
            chunked(ServiceKind::ChatSubscribe, channels_, true);
            chunked(ServiceKind::ChatAddFriends, friends_, false);
            // These ids get no entry in verdicts_, so the replies to them are dropped.
            for (auto& m : restore)
                m.id = nextId_++;
            outbox_.insert(outbox_.begin(), restore.begin(), restore.end());
        }
        // Set in the same locked step that queues the restored requests: call() refuses while up_
        // is false, so no caller's request can get in front of them.
        up_ = settled_ = true;
        pushState(ChatState::ConnectedToFrontEnd);
        // onConnected() is given once per client; later reconnections show only as state changes.
        if (first) {
            Pending p;
            p.what = Pending::What::Connected;
            inbox_.push_back(std::move(p));
        }
        changed_.notify_all();
    }
    wasUp = true;
    // Each turn sends all that is queued and then handles at most one message from the server.
    for (;;) {
        std::deque<ServiceMessage> sending;
        bool stopping = false, dropping = false;
        {
            // The queue is taken whole under the lock and written after it is released, so a slow
            // write does not hold up callers.
            std::lock_guard lock(mutex_);
            stopping = stop_;
            dropping = std::exchange(drop_, false);
            sending.swap(outbox_);
        }
        if (stopping) return lost("closed");
        if (dropping) {
            stream->shutdown();
            return lost("the connection was dropped");
        }
        for (const auto& m : sending)
            if (!stream->writeMessage(m, error))
                return lost("the connection to the server was lost (" + error + ")");
        // TLS may already have decrypted a further message into its own buffer, where poll() on
        // the socket cannot see it. Polling first could leave that message lying for kKeepAliveMs.
        if (!stream->hasBufferedInput()) {
            pollfd fds[2] = {{stream->fd(), POLLIN, 0}, {wake_[0], POLLIN, 0}};
            const int n = poll(fds, 2, kKeepAliveMs);
            if (n < 0 && errno != EINTR) return lost("the connection could not be watched");
            // Nothing happened for kKeepAliveMs. The ping is only queued here and goes out at the
            // top of the next turn; its id has no verdict entry, so its reply is dropped.
            if (n == 0) {
                std::lock_guard lock(mutex_);
                ServiceMessage ping = request(ServiceKind::ChatPing);
                ping.id = nextId_++;
                outbox_.push_back(std::move(ping));
                continue;
            }
            if (fds[1].revents & POLLIN) {
                char drain[64];
                // Drained before outbox_ is looked at again: a byte written after this point stays
                // in the pipe and wakes the next poll(), so no request is left waiting.
                while (::read(wake_[0], drain, sizeof drain) > 0) {
                }
            }
            // After a wake-up or an interrupted poll() there is nothing to read, and the next turn
            // looks at the queue and the flags. A hang-up or error goes on to the read, which
            // supplies the reason for the loss.
            if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        }
        if (!stream->readMessage(net::kMaxAnswerBytes, got, error))
            return lost("the connection to the server was lost (" + error + ")");
        if (!got.ok()) return lost("the server's message is malformed (" + got.error + ")");
        ServiceMessage& m = got.message;
        std::string refused;
        {
            std::lock_guard lock(mutex_);
            if (m.kind == ServiceKind::ChatReply && m.id != 0) {
                // A caller that timed out has erased its entry, so a late reply finds none and is
                // dropped.
                if (auto it = verdicts_.find(m.id); it != verdicts_.end()) it->second = m.number(0) != 0;
                changed_.notify_all();
            } else if (m.kind == ServiceKind::ChatEvent) {
                // The server itself ended the session, which is final: no new attempt follows, and
                // callers still waiting get false.
                if (m.number(0) == static_cast<int32_t>(ChatEventType::Disconnected)) {
                    pushState(ChatState::Disconnected);
                    pushWire(std::move(m));
                    finished_ = true;
                    up_ = false;
                    for (auto& [id, verdict] : verdicts_)
                        if (!verdict) verdict = false;
                    changed_.notify_all();
                    return false;
                }
                pushWire(std::move(m));
            } else {
                // Kept until the lock is released, because lost() locks mutex_ itself and a
                // std::mutex must not be locked twice by one thread.
                refused = m.text(m.kind == ServiceKind::ChatReply ? 1 : 0);
            }
        }
        // A reply with id 0 answers no request and ends the connection even without a text; a
        // message of an unexpected kind does so only when it carries one.
        if (!refused.empty() || (m.kind == ServiceKind::ChatReply && m.id == 0))
            return lost("the server refused a request (" + refused + ")");
    }
}

// Queues a request and blocks until its reply, a loss of the connection or kCallTimeoutMs. Must be
// called without mutex_ held. False after a timeout does not withdraw the request: the server may
// still carry it out.
bool NetworkChatClient::call(ServiceMessage m, bool warnWhenDown) {
    std::unique_lock lock(mutex_);
    if (!up_) {
        if (warnWhenDown) pushDebug(chat_level::Warning, "chat: not connected to the server");
        return false;
    }
    const uint32_t id = nextId_++;
    m.id = id;
    // Creates an empty verdict, meaning not answered yet. It has to exist before the wait below
    // releases the mutex, or the thread would find no place for the reply and drop it.
    verdicts_[id];
    outbox_.push_back(std::move(m));
    wakeLocked();
    const bool answered = changed_.wait_for(lock, std::chrono::milliseconds(kCallTimeoutMs),
                                            [&] { return verdicts_[id].has_value(); });
    const bool accepted = answered && *verdicts_[id];
    verdicts_.erase(id);
    if (!answered) pushDebug(chat_level::Warning, "chat: the server did not answer in time");
    return accepted;
}

// False means that no attempt had an outcome within timeoutMs. True does not promise a connection,
// since a failed attempt also sets settled_. When connected, a ping is sent and awaited, which can
// add up to kCallTimeoutMs to the wait.
bool NetworkChatClient::waitForServer(int timeoutMs) {
    {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [this] { return up_ || finished_ || settled_; }))
            return false;
        if (!up_) return true;
    }
    call(request(ServiceKind::ChatPing), false);
    return true;
}

// Makes the thread close the connection and treat it as an ordinary loss, so channels and friends
// are restored after the usual delay.
void NetworkChatClient::dropConnection() {
    std::lock_guard lock(mutex_);
    drop_ = true;
    wakeLocked();
}

// Runs the listener on the calling thread and returns the number of entries handled. The queue is
// swapped out first, so callbacks run without mutex_ and may use the client; what they cause to be
// queued waits for the next call.
std::size_t NetworkChatClient::service() {
    std::vector<Pending> events;
    {
        std::lock_guard lock(mutex_);
        events.swap(inbox_);
    }
    for (auto& e : events) {
        if (e.what == Pending::What::State) {
            // state_ follows the events and not the connection itself, so it agrees with what the
            // listener has been told.
            state_ = e.state;
            listener_.onChatStateChange(e.state);
            continue;
        }
        if (e.what == Pending::What::Connected) {
            listener_.onConnected();
            continue;
        }
        const ServiceMessage& m = e.wire;
        // An event type without a case is passed over, though it still counts in the result.
        switch (static_cast<ChatEventType>(toInt32(m.number(0)))) {
            case ChatEventType::Debug:
                listener_.debugReturn(toInt32(m.number(1)), m.text(4));
                break;
            case ChatEventType::Disconnected: {
                // Checked before the cast: -1, or a number past the last cause, is reported as
                // ConnectionLost.
                const int64_t cause = m.number(1);
                listener_.onDisconnected(
                    cause >= 0 && cause <= static_cast<int64_t>(ChatDisconnectCause::ConnectionLost)
                        ? static_cast<ChatDisconnectCause>(cause)
                        : ChatDisconnectCause::ConnectionLost);
                break;
            }
            case ChatEventType::Messages:
                listener_.onGetMessages(m.text(2), groupTexts(m, 0), groupTexts(m, 1));
                break;
            case ChatEventType::Private:
                listener_.onPrivateMessage(m.text(3), m.text(4), m.text(2));
                break;
            case ChatEventType::Subscribed: {
                const auto names = groupTexts(m, 0);
                // The event carries channel names without results, so each one is reported as
                // joined.
                listener_.onSubscribed(names, std::vector<bool>(names.size(), true));
                break;
            }
            case ChatEventType::Unsubscribed:
                listener_.onUnsubscribed(groupTexts(m, 0));
                break;
            case ChatEventType::Status:
                listener_.onStatusUpdate(m.text(3), toInt32(m.number(1)), false, {});
                break;
            case ChatEventType::UserSubscribed:
                listener_.onUserSubscribed(m.text(2), m.text(3));
                break;
            case ChatEventType::UserUnsubscribed:
                listener_.onUserUnsubscribed(m.text(2), m.text(3));
                break;
        }
    }
    return events.size();
}

// Does nothing before connect() has started a thread or once the client is finished. The closing
// events are pushed after the thread has ended, so nothing from it can follow them; the listener
// gets them at the next service().
void NetworkChatClient::disconnect(ChatDisconnectCause cause) {
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable() || finished_) return;
        finished_ = true;  // what follows the goodbye is no loss
    }
    call(request(ServiceKind::ChatBye), false);
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        wakeLocked();
    }
    changed_.notify_all();
    // mutex_ must be free here, because the thread needs it to see stop_.
    thread_.join();
    state_ = ChatState::Disconnecting;
    std::lock_guard lock(mutex_);
    pushState(ChatState::Disconnected);
    pushWire(net::chatEvent(ChatEventType::Disconnected, static_cast<int32_t>(cause), {}, {}, {}));
}

// One bad name refuses the whole list with a single warning; an empty list passes.
bool NetworkChatClient::checkedNames(const std::vector<std::string>& names, std::size_t maxBytes,
                                     const std::string& refusal) {
    for (const auto& n : names)
        if (!isValidChatName(n, maxBytes)) {
            std::lock_guard lock(mutex_);
            pushDebug(chat_level::Warning, refusal);
            return false;
        }
    return true;
}

// Sends all channels in one request, so a list over the limit is refused and not split as the
// friends are. channels_ is what a reconnection restores, so names enter it only after the server
// has accepted them.
bool NetworkChatClient::subscribe(const std::vector<std::string>& channels, int32_t historyLength) {
    if (!canChat() || channels.empty()) return false;
    if (!checkedNames(channels, kMaxChatChannelBytes,
                      "chat: not subscribed: a channel name needs 1 to " +
                          std::to_string(kMaxChatChannelBytes) + " bytes of UTF-8"))
        return false;
    if (channels.size() > net::kMaxChatNamesPerRequest) {
        std::lock_guard lock(mutex_);
        pushDebug(chat_level::Warning, "chat: not subscribed: at most " +
                                           std::to_string(net::kMaxChatNamesPerRequest) +
                                           " channels at a time");
        return false;
    }
    // A negative history length becomes 0, and one above kMaxChatHistory is cut to it.
    ServiceMessage m =
        request(ServiceKind::ChatSubscribe, {int64_t{std::clamp(historyLength, 0, kMaxChatHistory)}});
    for (const auto& c : channels)
        m.fields.emplace_back(c);
    if (!call(std::move(m))) return false;
    std::lock_guard lock(mutex_);
    channels_.insert(channels.begin(), channels.end());
    return true;
}

// Malformed names are left out and the rest still goes to the server. False when no usable name
// remains, when there are too many, or when the server does not accept.
bool NetworkChatClient::unsubscribe(const std::vector<std::string>& channels) {
    if (!canChat() || channels.empty()) return false;
    std::vector<std::string> known;
    for (const auto& c : channels)
        if (isValidChatName(c, kMaxChatChannelBytes)) known.push_back(c);  // others were never subscribed
    if (known.empty() || known.size() > net::kMaxChatNamesPerRequest) return false;
    ServiceMessage m = request(ServiceKind::ChatUnsubscribe);
    for (const auto& c : known)
        m.fields.emplace_back(c);
    if (!call(std::move(m))) return false;
    std::lock_guard lock(mutex_);
    for (const auto& c : known)
        channels_.erase(c);
    return true;
}

// Only the form of the channel name is tested here, not whether it is in channels_; for a
// well-formed name the result is the server's verdict.
bool NetworkChatClient::publishMessage(std::string_view channel, std::string_view message) {
    if (!canChat()) return false;
    std::string refusal;
    if (!isValidChatName(channel, kMaxChatChannelBytes))
        refusal = "chat: message not sent: not subscribed to " + std::string(channel);
    else if (message.size() > kMaxLineBytes)
        refusal =
            "chat: message not sent: more than " + std::to_string(kMaxChatMessageCharacters) + " characters";
    if (!refusal.empty()) {
        std::lock_guard lock(mutex_);
        pushDebug(chat_level::Warning, refusal);
        return false;
    }
    return call(request(ServiceKind::ChatPublish, {std::string(channel), std::string(message)}));
}

// A well-formed id is sent even if nobody has it, and the server decides.
bool NetworkChatClient::sendPrivateMessage(std::string_view target, std::string_view message) {
    if (!canChat()) return false;
    std::string refusal;
    if (!isValidChatName(target, kMaxChatUserIdBytes))
        refusal = "chat: private message not sent: no such user id";
    else if (message.size() > kMaxLineBytes)
        refusal =
            "chat: message not sent: more than " + std::to_string(kMaxChatMessageCharacters) + " characters";
    if (!refusal.empty()) {
        std::lock_guard lock(mutex_);
        pushDebug(chat_level::Warning, refusal);
        return false;
    }
    return call(request(ServiceKind::ChatPrivate, {std::string(target), std::string(message)}));
}

bool NetworkChatClient::addFriends(const std::vector<std::string>& userIds) {
    if (!canChat() || userIds.empty()) return false;
    if (!checkedNames(userIds, kMaxChatUserIdBytes,
                      "chat: friends not added: a user id needs 1 to " + std::to_string(kMaxChatUserIdBytes) +
                          " bytes of UTF-8"))
        return false;
    // The callback changes friends_ without locking, because sendNamesInBatches() holds mutex_
    // while it runs.
    return sendNamesInBatches(ServiceKind::ChatAddFriends, userIds,
                              [this](const std::string& id) { friends_.insert(id); });
}

// Malformed ids are left out. If none remains, nothing is sent and the result is true.
bool NetworkChatClient::removeFriends(const std::vector<std::string>& userIds) {
    if (!canChat() || userIds.empty()) return false;
    std::vector<std::string> known;
    for (const auto& id : userIds)
        if (isValidChatName(id, kMaxChatUserIdBytes)) known.push_back(id);
    return sendNamesInBatches(ServiceKind::ChatRemoveFriends, known,
                              [this](const std::string& id) { friends_.erase(id); });
}

// Sends one request per batch and waits for each reply. With a limit of 100, 250 names go as 0 to
// 99, 100 to 199 and 200 to 249. A refused batch stops the rest, but earlier batches stay in force
// and recorded, so false can mean that part of the list was done.
bool NetworkChatClient::sendNamesInBatches(ServiceKind kind, const std::vector<std::string>& names,
                                           const std::function<void(const std::string&)>& accepted) {
    for (std::size_t first = 0; first < names.size(); first += net::kMaxChatNamesPerRequest) {
        const std::size_t end = std::min(names.size(), first + net::kMaxChatNamesPerRequest);
        ServiceMessage m = request(kind);
        for (std::size_t i = first; i < end; ++i)
            m.fields.emplace_back(names[i]);
        if (!call(std::move(m))) return false;
        // Taken only after call() has returned, since call() locks mutex_ itself; for the same
        // reason accepted must not lock it.
        std::lock_guard lock(mutex_);
        for (std::size_t i = first; i < end; ++i)
            accepted(names[i]);
    }
    return true;
}

}  // namespace hv
