// halvicor-server's chat: the channels, private messages and friends' status of every player connected
// to this server, kept by one chat hub (the same rules as the game's in-process chat: the message cap,
// the flood limit, the history kept per channel), and the chat connections that speak for them. A chat
// connection begins with a hello that carries a session token; the user id it claims must be the
// session's, and every line it sends afterwards goes out under that user id (no request names a
// sender). Every method may be called from any thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/services/InProcessChat.h"
#include "platform/services/net/ServiceProtocol.h"
#include "platform/services/net/TlsStream.h"
#include "server/services/StructuredLog.h"

namespace hv::server {

class ChatSessions {
public:
    // The chat user id of a session token, or nothing when the token is unknown or expired.
    using Identify = std::function<std::optional<std::string>(const std::string& token)>;

    // `clock` gives seconds on a steady clock for the flood limit (the real one by default).
    ChatSessions(Identify identify, StructuredLog& log, std::function<double()> clock = {});

    // Serves one connection whose first request was `hello` until the peer closes it, `stopping`
    // turns true or the hub shuts down. `requestTimeoutMs` bounds the read of one request.
    void serve(net::TlsStream& stream, const net::ServiceMessage& hello, const std::string& address,
               const std::atomic<bool>& stopping, int idleTimeoutMs, int requestTimeoutMs);

    const std::shared_ptr<InProcessChatHub>& hub() const { return hub_; }
    // Lines delivered to connections; lines (public or private) accepted from them.
    int64_t linesRelayed() const { return linesRelayed_; }
    int64_t linesAccepted() const { return linesAccepted_; }

private:
    Identify identify_;
    StructuredLog& log_;
    std::shared_ptr<InProcessChatHub> hub_;
    std::atomic<int64_t> linesRelayed_{0};
    std::atomic<int64_t> linesAccepted_{0};
};

}  // namespace hv::server
