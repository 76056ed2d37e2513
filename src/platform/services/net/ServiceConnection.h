// The game's connection to halvicor-server's services: one TLS connection, opened when first needed
// and opened again after it broke, carrying one request at a time and waiting for its answer.
// Every method may be called from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/services/net/ServiceProtocol.h"
#include "platform/services/net/TlsStream.h"

namespace hv::net {

struct ServiceEndpoint {
    std::string host;
    uint16_t port = 0;
    TlsTrust trust;
    int timeoutMs = 5000;
};

struct ServiceCall {
    bool ok = false;
    ServiceMessage answer;
    std::string error;  // why there is no answer, for the log (never holds a password or token)
};

class ServiceConnection {
public:
    explicit ServiceConnection(ServiceEndpoint endpoint) : endpoint_(std::move(endpoint)) {}

    // Sends the request and waits for the answer with the same id. A connection found broken when the
    // request is written is opened again once. A Failure answer comes back as an error.
    ServiceCall call(ServiceMessage request);
    const ServiceEndpoint& endpoint() const { return endpoint_; }
    void close();

private:
    bool ensureOpen(std::string& error);

    static constexpr std::chrono::seconds kIdleReopen{45};

    ServiceEndpoint endpoint_;
    std::mutex mutex_;
    std::chrono::steady_clock::time_point lastUse_;
    std::unique_ptr<TlsStream> stream_;
    uint32_t nextId_ = 1;
};

}  // namespace hv::net
