/*
 * Tests a connection's first message by type, application id and game version, in that order, and
 * returns the first failure as text; RelayServer unpacks the message as a Hello only after this
 * returns nothing.
 */
#include "server/Handshake.h"

#include <algorithm>

namespace hv::server {

std::optional<std::string> Handshake::check(const net::Message& first) const {
    const auto* hello = std::get_if<net::Hello>(&first);
    if (!hello)
        return "the first message must be Hello, not " +
               std::string(net::messageKindName(net::kindOf(first)));
    // An empty id is refused even when rules_.appId is empty too, so a server without an id serves
    // nobody.
    if (hello->appId.empty() || hello->appId != rules_.appId)
        return "application id \"" + hello->appId + "\" is not served here";
    if (hello->gameVersion.empty()) return "no game version";
    if (!rules_.gameVersions.empty() && std::find(rules_.gameVersions.begin(), rules_.gameVersions.end(),
                                                  hello->gameVersion) == rules_.gameVersions.end())
        return "game version \"" + hello->gameVersion + "\" is not served here";
    return std::nullopt;
}

}  // namespace hv::server
