// halvicor-server's TLS listener for the accounts, leaderboards, remote configuration and health
// requests: one TCP port beside the relay's UDP port, one thread per connection up to a limit, one
// request at a time per connection, or a chat connection (ChatSessions) that the server also pushes to. A
// frame over the request limit, a message that does not decode or an answer kind sent as a request gets a
// Failure answer and the connection is closed; other connections go on.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/services/ChatSessions.h"
#include "server/services/ServiceRequests.h"
#include "server/services/TlsIdentity.h"

namespace hv::server {

struct ServiceServerSettings {
    std::string host = "127.0.0.1";
    uint16_t port = 0;  // 0: any free port, port() tells which
    std::size_t maxConnections = 512;
    int handshakeTimeoutMs = 5000;
    int idleTimeoutMs = 60'000;   // between requests
    int requestTimeoutMs = 5000;  // inside one
};

class ServiceServer {
public:
    // With `chat`, a connection that begins with a chat hello becomes a chat connection.
    ServiceServer(ServiceServerSettings settings, const TlsIdentity& identity, ServiceRequests& requests,
                  StructuredLog& log, ChatSessions* chat = nullptr);
    ~ServiceServer();
    ServiceServer(const ServiceServer&) = delete;
    ServiceServer& operator=(const ServiceServer&) = delete;

    // False when the certificate or the address could not be used; error() says why.
    bool listening() const { return listenFd_ >= 0; }
    const std::string& error() const { return error_; }
    uint16_t port() const { return port_; }
    // Stops accepting, closes every connection and waits for their threads.
    void stop();

private:
    struct Connection {
        int fd = -1;
        std::thread thread;
        std::atomic<bool> done{false};
    };
    void acceptLoop();
    void serve(Connection& connection, std::string address);
    void reapLocked();

    ServiceServerSettings settings_;
    ServiceRequests& requests_;
    StructuredLog& log_;
    ChatSessions* chat_ = nullptr;
    std::string error_;
    struct ssl_ctx_st* context_ = nullptr;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;
    std::mutex mutex_;
    std::list<Connection> connections_;
};

}  // namespace hv::server
