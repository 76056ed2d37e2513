/*
 * Answers GET /health over plain HTTP with a small JSON body made of a status and the counters of
 * the request handler. The constructor binds the socket and starts one thread, which accepts a
 * client, answers it and closes it before taking the next. A pipe wakes that thread when the
 * endpoint stops.
 */
#include "server/services/HealthEndpoint.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

namespace hv::server {

// Does not throw when the address cannot be used: it leaves the reason in error_ and starts no
// thread.
HealthEndpoint::HealthEndpoint(const std::string& host, uint16_t port, ServiceRequests& requests)
    : requests_(requests) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // Only a numeric address is accepted, so start-up never waits for a name lookup.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
        error_ = "cannot listen on " + host + ": " + gai_strerror(rc);
        return;
    }
    int fd = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    // Lets a restarted server bind the port while old connections still linger in TIME_WAIT.
    if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (fd < 0 || bind(fd, found->ai_addr, found->ai_addrlen) != 0 || listen(fd, 16) != 0 ||
        pipe2(wake_, O_CLOEXEC) != 0) {
        error_ = "cannot listen on " + host + ":" + service + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        freeaddrinfo(found);
        return;
    }
    freeaddrinfo(found);
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    // Asks the socket for its port, since with port 0 the system has chosen one.
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                              : reinterpret_cast<sockaddr_in&>(bound).sin_port);
    // Set before the thread starts, because loop() reads it without a lock.
    fd_ = fd;
    thread_ = std::thread([this] { loop(); });
}

HealthEndpoint::~HealthEndpoint() {
    stop();
}

void HealthEndpoint::stop() {
    // Only the first call does the work, so the destructor may follow an explicit stop.
    if (stopping_.exchange(true)) return;
    if (wake_[1] >= 0) {
        char c = 1;
        [[maybe_unused]] auto n = write(wake_[1], &c, 1);
    }
    // The thread is joined before the descriptors are closed; otherwise it could poll a number
    // already reused elsewhere.
    if (thread_.joinable()) thread_.join();
    for (int* fd : {&fd_, &wake_[0], &wake_[1]})
        if (*fd >= 0) ::close(*fd), *fd = -1;
}

void HealthEndpoint::loop() {
    while (!stopping_) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (poll(fds, 2, 1000) < 0 && errno != EINTR) return;
        // The byte is left unread: any event on the pipe means the end.
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        // Splits milliseconds into seconds and microseconds: 2500 would give 2 and 500,000. The
        // limits keep a silent client from holding the only thread in one read or write.
        timeval tv{kTimeoutMs / 1000, (kTimeoutMs % 1000) * 1000};
        setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        answer(client);
        ::close(client);
    }
}

void HealthEndpoint::answer(int client) {
    std::string request;
    char buf[512];
    // Reads up to the blank line that ends the headers. The last read may pass the limit, which is
    // why the size is tested again below.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < kMaxRequestBytes) {
        ssize_t n = recv(client, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
    }
    int status = 400;
    std::string body = "{\"status\":\"bad request\"}";
    const std::size_t lineEnd = request.find("\r\n");
    if (lineEnd != std::string::npos && request.size() <= kMaxRequestBytes) {
        const std::string line = request.substr(0, lineEnd);
        // The whole line must match, so /health?x=1 gets 404; a method other than GET keeps the
        // 400 set above.
        if (line == "GET /health HTTP/1.1" || line == "GET /health HTTP/1.0") {
            // The ordered type keeps insertion order, so status comes first.
            nlohmann::ordered_json j;
            j["status"] = "ok";
            for (auto& [name, v] : requests_.counterValues())
                j[name] = v;
            status = 200;
            body = j.dump();
        } else if (line.rfind("GET ", 0) == 0) {
            status = 404;
            body = "{\"status\":\"not found\"}";
        }
    }
    const char* reason = status == 200 ? "OK" : status == 404 ? "Not Found" : "Bad Request";
    std::string response = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                           "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n" + body;
    std::size_t done = 0;
    while (done < response.size()) {
        // send may take only part of the response, hence the loop. MSG_NOSIGNAL turns a closed
        // peer into an error return instead of a SIGPIPE, which would by default end the process.
        ssize_t n = send(client, response.data() + done, response.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace hv::server
