// What the server accepts at the handshake: the first message of a connection must be a Hello of this
// protocol version, for the application the server serves and a game version it serves.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/services/net/Protocol.h"

namespace hv::server {

struct HandshakeRules {
    std::string appId;
    // Game versions served; empty serves every version (rooms are kept apart by version anyway).
    std::vector<std::string> gameVersions;
};

class Handshake {
public:
    explicit Handshake(HandshakeRules rules) : rules_(std::move(rules)) {}

    // Nothing when the client may go on; otherwise the reason it is refused, sent to it in Refused.
    std::optional<std::string> check(const net::Message& first) const;

private:
    HandshakeRules rules_;
};

}  // namespace hv::server
