// A plain HTTP health endpoint for operators and load balancers: GET /health answers 200 with a JSON
// object of the server's counters ({"status":"ok", "requests":..., ...}); any other path 404, anything
// that is not a short GET request 400. It serves no account data; bind it to loopback or an
// operators' network. One connection at a time, each bounded in size and time.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "server/services/ServiceRequests.h"

namespace hv::server {

class HealthEndpoint {
public:
    static constexpr std::size_t kMaxRequestBytes = 2048;
    static constexpr int kTimeoutMs = 2000;

    HealthEndpoint(const std::string& host, uint16_t port, ServiceRequests& requests);
    ~HealthEndpoint();
    HealthEndpoint(const HealthEndpoint&) = delete;
    HealthEndpoint& operator=(const HealthEndpoint&) = delete;

    bool listening() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }
    uint16_t port() const { return port_; }
    void stop();

private:
    void loop();
    void answer(int client);

    ServiceRequests& requests_;
    std::string error_;
    int fd_ = -1;
    int wake_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace hv::server
