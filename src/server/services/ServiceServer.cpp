/*
 * Listens on one TCP port and runs a TLS request loop for accepted connections, each on a thread
 * of its own. The constructor either leaves an error message or starts the accept thread, which
 * polls the listening socket beside a wake pipe and keeps the connections in a list guarded by
 * mutex_. A connection's thread reads a frame, decodes it, passes it to ServiceRequests or
 * ChatSessions and marks its entry done at the end; the accept thread or stop() then joins it.
 * stop() ends accepting before it touches the connections.
 */
#include "server/services/ServiceServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/services/net/TlsStream.h"

namespace hv::server {

namespace {

// Gives an empty string for a family other than IPv4 and IPv6, since the buffer starts zeroed.
std::string peerAddress(const sockaddr_storage& addr) {
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(addr).sin_addr, text, sizeof text);
    } else if (addr.ss_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(addr).sin6_addr, text, sizeof text);
    }
    return text;
}

}  // namespace

ServiceServer::ServiceServer(ServiceServerSettings settings, const TlsIdentity& identity,
                             ServiceRequests& requests, StructuredLog& log, ChatSessions* chat)
    : settings_(std::move(settings)), requests_(requests), log_(log), chat_(chat) {
    context_ = makeServerContext(identity, error_);
    if (!context_) return;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The host must be a numeric address: a name such as localhost fails here instead of being
    // looked up. Only the first result is used below.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(settings_.port);
    if (int rc = getaddrinfo(settings_.host.c_str(), service.c_str(), &hints, &found); rc != 0) {
        error_ = "cannot listen on " + settings_.host + ": " + gai_strerror(rc);
        return;
    }
    int fd = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (fd < 0 || bind(fd, found->ai_addr, found->ai_addrlen) != 0 || listen(fd, 128) != 0) {
        error_ = "cannot listen on " + settings_.host + ":" + service + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        freeaddrinfo(found);
        return;
    }
    freeaddrinfo(found);
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    // With port 0 the system picks the port, so the real one is read back from the socket.
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                              : reinterpret_cast<sockaddr_in&>(bound).sin_port);
    if (pipe2(wakeFds_, O_CLOEXEC) != 0) {
        error_ = std::string("cannot make the stop pipe: ") + std::strerror(errno);
        ::close(fd);
        return;
    }
    // Set last, so that listening() is true only once the socket and the pipe both exist, and
    // before the thread starts, because acceptLoop() reads it.
    listenFd_ = fd;
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

ServiceServer::~ServiceServer() {
    stop();
    if (context_) SSL_CTX_free(context_);
}

void ServiceServer::stop() {
    // Only the first call does the work, so the destructor may follow an explicit stop().
    if (stopping_.exchange(true)) return;
    if (wakeFds_[1] >= 0) {
        char c = 1;
        [[maybe_unused]] auto n = write(wakeFds_[1], &c, 1);
    }
    if (acceptThread_.joinable()) acceptThread_.join();
    {
        std::lock_guard lock(mutex_);
        for (Connection& c : connections_)
            if (!c.done) ::shutdown(c.fd, SHUT_RDWR);
    }
    // Joined without mutex_, which serve() takes on its way out: holding it here would deadlock.
    // The list no longer grows, as the accept thread is gone.
    for (Connection& c : connections_)
        if (c.thread.joinable()) c.thread.join();
    connections_.clear();
    if (listenFd_ >= 0) ::close(listenFd_);
    for (int& fd : wakeFds_)
        if (fd >= 0) ::close(fd), fd = -1;
    listenFd_ = -1;
}

// The caller holds mutex_. The join is short, because serve() sets done as one of its last steps.
void ServiceServer::reapLocked() {
    for (auto it = connections_.begin(); it != connections_.end();) {
        if (it->done) {
            it->thread.join();
            it = connections_.erase(it);
        } else {
            ++it;
        }
    }
}

void ServiceServer::acceptLoop() {
    while (!stopping_) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
        if (poll(fds, 2, 1000) < 0) {
            if (errno == EINTR) continue;
            log_.error("accept_failed", {{"why", std::strerror(errno)}});
            return;
        }
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        // Finished entries go first, so they do not count against the limit. With maxConnections
        // 512, a newcomer is refused when 512 entries remain.
        reapLocked();
        if (connections_.size() >= settings_.maxConnections) {
            ++requests_.counters().connectionsRefused;
            log_.warning("connection_refused",
                         {{"address", peerAddress(addr)}, {"why", "too many connections"}});
            ::close(fd);
            continue;
        }
        // A list keeps its elements in place, so the reference given to the thread holds while
        // other entries come and go.
        Connection& c = connections_.emplace_back();
        c.fd = fd;
        c.thread = std::thread([this, &c, address = peerAddress(addr)] { serve(c, address); });
    }
}

void ServiceServer::serve(Connection& connection, std::string address) {
    ServiceCounters& counters = requests_.counters();
    std::string error;
    // The handshake runs on the connection's thread, so a slow client does not hold up accepting.
    std::unique_ptr<net::TlsStream> stream =
        net::TlsStream::accept(context_, connection.fd, settings_.handshakeTimeoutMs, error);
    if (!stream) {
        // accept() closed the socket.
        ++counters.connectionsRefused;
        log_.info("handshake_failed", {{"address", address}, {"why", error}});
        connection.done = true;
        return;
    }
    ++counters.connectionsOpen;
    ++counters.connectionsTotal;
    // The wait between requests is a poll, so the socket keeps one read time limit (the one inside a
    // request) instead of two changes of it per request.
    stream->setReadTimeout(settings_.requestTimeoutMs);
    std::string header, body;
    while (!stopping_) {
        // Bytes of the next request may already sit in the stream's buffer, where poll cannot see
        // them; polling then could wait out idleTimeoutMs for a request that has arrived.
        if (!stream->hasBufferedInput()) {
            pollfd p = {stream->fd(), POLLIN, 0};
            const int n = poll(&p, 1, settings_.idleTimeoutMs);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
        }
        if (!stream->readExact(net::kFrameHeaderBytes, header, error)) break;
        uint32_t length = 0;
        std::string fault;
        if (!net::readFrameLength(header, net::kMaxRequestBytes, length, fault)) {
            log_.warning("request_refused", {{"address", address}, {"why", fault}});
            // The id is 0 because the body that carries the real one has not been read.
            stream->writeMessage(requests_.refuse(0, fault), error);
            break;
        }
        if (!stream->readExact(length, body, error)) break;
        net::ServiceDecodeResult got = net::decodeService(body, net::kMaxRequestBytes);
        if (!got.ok() || !net::isServiceRequest(got.message.kind)) {
            fault = got.ok() ? "an answer kind sent as a request"
                             : "malformed at byte " + std::to_string(got.errorOffset) + ": " + got.error;
            log_.warning("request_refused", {{"address", address}, {"why", fault}});
            stream->writeMessage(requests_.refuse(got.ok() ? got.message.id : 0, fault), error);
            break;
        }
        if (net::isChatRequest(got.message.kind)) {
            ++counters.requests;
            if (chat_ && got.message.kind == net::ServiceKind::ChatHello) {
                chat_->serve(*stream, got.message, address, stopping_, settings_.idleTimeoutMs,
                             settings_.requestTimeoutMs);
            } else {
                fault = chat_ ? "a chat request before the chat hello" : "this server has no chat";
                log_.warning("request_refused", {{"address", address}, {"why", fault}});
                stream->writeMessage(requests_.refuse(got.message.id, fault), error);
            }
            // Chat or refusal, the connection ends here and never returns to the request loop.
            break;
        }
        if (!stream->writeMessage(requests_.answer(got.message, address), error)) break;
    }
    stream->shutdown();
    --counters.connectionsOpen;
    // The stream closes the socket; the fd is not shut down by stop() once done is set.
    {
        // Marking done and closing the socket happen under one lock, so stop() finds either an
        // open descriptor or done set, not a number the system may have given to another socket.
        std::lock_guard lock(mutex_);
        connection.done = true;
        stream.reset();
    }
}

}  // namespace hv::server
