/*
 * Runs one chat connection on the calling thread, from its hello to its close. The connection gets
 * its own client of the shared hub; what that client delivers is queued as frames by a listener,
 * and the serving loop writes the queue to the stream. The loop sleeps on two descriptors, the
 * socket for requests and a pipe the client writes to when something waits for it, so only this
 * loop writes to the stream. Requests are handled one at a time, each answered after the events it
 * caused.
 */
#include "server/services/ChatSessions.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/services/net/ChatWire.h"

namespace hv::server {

namespace {

// How long a line may wait for the store before its sender is told it was not sent: less than the
// game's client waits for an answer (NetworkChatClient::kCallTimeoutMs, 5 s).
constexpr std::chrono::milliseconds kKeepWait{4'000};
// How often a connection asks whether its session still holds.
constexpr std::chrono::seconds kSessionCheckEvery{1};

// Turns what the connection's chat client delivers into ChatEvent frames.
struct Forwarder final : ChatListener {
    // Frames in the order they were delivered, held until the next flush writes them.
    std::vector<net::ServiceMessage> out;
    // Set once the hub client has disconnected; the flush still sends the queued frames, the
    // Disconnected one among them, and then ends the loop.
    bool ended = false;
    // Chat lines queued since the last flush. It counts messages and not frames, as one batch may
    // carry several lines.
    int64_t lines = 0;

    void debugReturn(int32_t level, const std::string& message) override {
        out.push_back(net::chatEvent(net::ChatEventType::Debug, level, {}, {}, message));
    }
    void onDisconnected(ChatDisconnectCause cause) override {
        out.push_back(
            net::chatEvent(net::ChatEventType::Disconnected, static_cast<int32_t>(cause), {}, {}, {}));
        ended = true;
    }
    void onGetMessages(const std::string& channel, const std::vector<std::string>& senders,
                       const std::vector<std::string>& messages) override {
        net::appendChatBatch(out, channel, senders, messages);
        lines += static_cast<int64_t>(messages.size());
    }
    void onPrivateMessage(const std::string& sender, const std::string& message,
                          const std::string& channel) override {
        out.push_back(net::chatEvent(net::ChatEventType::Private, 0, channel, sender, message));
        ++lines;
    }
    void onSubscribed(const std::vector<std::string>& channels, const std::vector<bool>&) override {
        out.push_back(net::chatNames(net::ChatEventType::Subscribed, channels));
    }
    void onUnsubscribed(const std::vector<std::string>& channels) override {
        out.push_back(net::chatNames(net::ChatEventType::Unsubscribed, channels));
    }
    void onStatusUpdate(const std::string& user, int32_t status, bool, const std::string&) override {
        out.push_back(net::chatEvent(net::ChatEventType::Status, status, {}, user, {}));
    }
    void onUserSubscribed(const std::string& channel, const std::string& user) override {
        out.push_back(net::chatEvent(net::ChatEventType::UserSubscribed, 0, channel, user, {}));
    }
    void onUserUnsubscribed(const std::string& channel, const std::string& user) override {
        out.push_back(net::chatEvent(net::ChatEventType::UserUnsubscribed, 0, channel, user, {}));
    }
};

// The repeated texts of a request follow its fixed fields, so reading starts at fixedCount(); a
// request with none gives an empty list.
std::vector<std::string> groupTexts(const net::ServiceMessage& m) {
    std::vector<std::string> names;
    for (std::size_t i = m.fixedCount(); i < m.fields.size(); ++i)
        names.push_back(m.text(i));
    return names;
}

// The answer to the request numbered id. Where no request can be named, as when the session ends
// or a frame cannot be read, the callers pass 0.
net::ServiceMessage reply(uint32_t id, bool accepted, std::string message = {}) {
    net::ServiceMessage m;
    m.kind = net::ServiceKind::ChatReply;
    m.id = id;
    m.fields = {int64_t{accepted ? 1 : 0}, std::move(message)};
    return m;
}

}  // namespace

ChatSessions::ChatSessions(Identify identify, StructuredLog& log, std::function<double()> clock)
    : identify_(std::move(identify)), log_(log), hub_(std::make_shared<InProcessChatHub>(std::move(clock))) {}

// Blocks the calling thread for as long as the connection lasts. The user id is settled first,
// then the wake pipe and the hub client are made, and the loop runs until a write fails, a request
// is refused or one of the ending conditions holds.
void ChatSessions::serve(net::TlsStream& stream, const net::ServiceMessage& hello, const std::string& address,
                         const std::atomic<bool>& stopping, int idleTimeoutMs, int requestTimeoutMs) {
    std::string error;
    const std::string& claimed = hello.text(3);
    std::optional<std::string> user;
    try {
        // Without an identify function nobody is known, so every hello is refused below.
        user = identify_ ? identify_(hello.text(0)) : std::nullopt;
    } catch (const std::exception& e) {
        log_.error("chat_refused", {{"address", address}, {"why", e.what()}});
        stream.writeMessage(reply(hello.id, false, "chat: the accounts could not be read; try again"), error);
        return;
    }
    // The id found through the token is the one used from here on; the claimed id serves only for
    // this comparison.
    if (!user || *user != claimed) {
        log_.warning("chat_refused",
                     {{"address", address},
                      {"why", user ? "a user id that is not the session's" : "no such session"}});
        stream.writeMessage(reply(hello.id, false, "chat: the session does not speak for this user id"),
                            error);
        return;
    }
    int wake[2] = {-1, -1};
    // Non-blocking at both ends: the drain below must stop when the pipe is empty, and a wake must
    // not hold up its caller when the pipe is full. A full pipe is readable already, so the byte
    // lost then does not matter.
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        stream.writeMessage(reply(hello.id, false, "chat: the server is out of resources"), error);
        return;
    }
    Forwarder forwarder;
    {
        // Declared after the forwarder, so it is destroyed before the listener it refers to, and
        // its block ends before the pipe is closed.
        InProcessChatClient client(hub_, forwarder);
        const int wakeWrite = wake[1];
        // Captures the descriptor by value and only writes a byte; the events themselves are
        // fetched by flush on the serving thread.
        client.setWake([wakeWrite] {
            char c = 1;
            [[maybe_unused]] auto n = ::write(wakeWrite, &c, 1);
        });
        client.connect(hello.text(1), hello.text(2), *user);
        client.service();
        forwarder.out.clear();  // the states of the connection: the reply tells the client
        bool open = client.canChat() && stream.writeMessage(reply(hello.id, client.canChat()), error);
        if (open) log_.info("chat_connected", {{"address", address}});
        // Sends what waits for this connection; false once it cannot go on.
        auto flush = [&] {
            client.service();
            // Taken and set back to 0 in one step, so a line is added to the total once however
            // often flush runs.
            linesRelayed_ += std::exchange(forwarder.lines, 0);
            for (const auto& m : forwarder.out)
                if (!stream.writeMessage(m, error)) return false;
            forwarder.out.clear();
            return !forwarder.ended;
        };
        auto idleSince = std::chrono::steady_clock::now();
        auto checkedAt = idleSince;
        // The session is asked again every second: a connection whose session was signed out, revoked
        // or has expired is told so and closed, instead of speaking for the player until it drops.
        auto sessionHolds = [&] {
            const auto t = std::chrono::steady_clock::now();
            if (t - checkedAt < kSessionCheckEvery) return true;
            checkedAt = t;
            std::optional<std::string> still;
            try {
                // identify_ is set here, since an empty one would have failed the hello.
                still = identify_(hello.text(0));
            } catch (const std::exception&) {
                return true;  // the accounts could not be read this time: asked again in a second
            }
            if (still && *still == *user) return true;
            log_.info("chat_session_ended", {{"address", address}});
            stream.writeMessage(reply(0, false, "chat: the session has ended; sign in again"), error);
            return false;
        };
        while (open && !stopping && sessionHolds()) {
            // Bytes the TLS layer has already decrypted are no longer in the socket, so poll would
            // not report them. With such input the wait is skipped and the next request is read at
            // once.
            if (!stream.hasBufferedInput()) {
                pollfd fds[2] = {{stream.fd(), POLLIN, 0}, {wake[0], POLLIN, 0}};
                // Wakes after 250 ms at the latest, so that stopping, the session check and the
                // idle limit are looked at on a silent connection. An interrupted poll leaves both
                // revents at 0 and counts as a quiet round.
                if (poll(fds, 2, 250) < 0 && errno != EINTR) break;
                if (fds[1].revents & POLLIN) {
                    char drain[64];
                    // Emptied before the flush and not after it: an event that arrives in between
                    // writes a new byte and wakes the next poll, where a later drain would swallow
                    // that byte and leave the event waiting.
                    while (::read(wake[0], drain, sizeof drain) > 0) {
                    }
                    if (!flush()) break;
                }
                // A hang-up or an error goes on to the read, which then fails and ends the loop.
                if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
                    // Idle time runs from the last valid request. Events sent to the client do not
                    // extend it, so a client that only listens must send pings.
                    if (std::chrono::steady_clock::now() - idleSince >
                        std::chrono::milliseconds(idleTimeoutMs))
                        break;
                    continue;
                }
            }
            stream.setReadTimeout(requestTimeoutMs);
            std::string header, body, fault;
            uint32_t length = 0;
            if (!stream.readExact(net::kFrameHeaderBytes, header, error)) break;
            // The length is checked before the body is read, so an oversized frame is never taken
            // in. The connection ends here because the start of the next frame is unknown.
            if (!net::readFrameLength(header, net::kMaxRequestBytes, length, fault)) {
                log_.warning("request_refused", {{"address", address}, {"why", fault}});
                stream.writeMessage(reply(0, false, fault), error);
                break;
            }
            if (!stream.readExact(length, body, error)) break;
            const net::ServiceDecodeResult got = net::decodeService(body, net::kMaxRequestBytes);
            // A second hello is refused as well: the user of a connection is fixed by its first.
            if (!got.ok() || !net::isChatRequest(got.message.kind) ||
                got.message.kind == net::ServiceKind::ChatHello) {
                fault = got.ok() ? "not a chat request"
                                 : "malformed at byte " + std::to_string(got.errorOffset) + ": " + got.error;
                log_.warning("request_refused", {{"address", address}, {"why", fault}});
                // The id can be used only if the message decoded.
                stream.writeMessage(reply(got.ok() ? got.message.id : 0, false, fault), error);
                break;
            }
            idleSince = std::chrono::steady_clock::now();
            const net::ServiceMessage& m = got.message;
            if (m.kind == net::ServiceKind::ChatBye) {
                // Leaves the hub before the goodbye is answered; the loop ends without another
                // flush.
                client.disconnect(ChatDisconnectCause::DisconnectByClientLogic);
                stream.writeMessage(reply(m.id, true), error);
                break;
            }
            bool accepted = true;
            switch (m.kind) {
                case net::ServiceKind::ChatSubscribe:
                    // The requested history length is brought into 0..kMaxChatHistory before it is
                    // narrowed to 32 bits, so a huge number cannot wrap: -5 becomes 0.
                    accepted = client.subscribe(groupTexts(m), static_cast<int32_t>(std::clamp<int64_t>(
                                                                   m.number(0), 0, kMaxChatHistory)));
                    break;
                case net::ServiceKind::ChatUnsubscribe:
                    accepted = client.unsubscribe(groupTexts(m));
                    break;
                case net::ServiceKind::ChatPublish:
                    // Answered once the line is kept (the store's group commit), never before.
                    accepted = client.publishMessage(m.text(0), m.text(1)) && client.waitUntilKept(kKeepWait);
                    linesAccepted_ += accepted ? 1 : 0;
                    break;
                case net::ServiceKind::ChatPrivate:
                    accepted = client.sendPrivateMessage(m.text(0), m.text(1));
                    linesAccepted_ += accepted ? 1 : 0;
                    break;
                case net::ServiceKind::ChatAddFriends:
                    accepted = client.addFriends(groupTexts(m));
                    break;
                case net::ServiceKind::ChatRemoveFriends:
                    accepted = client.removeFriends(groupTexts(m));
                    break;
                default:
                    break;  // a ping: answered once what waits has gone
            }
            // The events this request caused go before its reply.
            if (!flush() || !stream.writeMessage(reply(m.id, accepted), error)) break;
        }
        // Must come before the pipe is closed: a late wake would otherwise write to a descriptor
        // number that may by then belong to another connection.
        client.setWake({});
    }
    ::close(wake[0]);
    ::close(wake[1]);
}

}  // namespace hv::server
