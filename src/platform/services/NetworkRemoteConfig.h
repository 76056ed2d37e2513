// The remote configuration of a game connected to halvicor-server: the operator's values are fetched
// from the server and cached on the device as the in-process configuration caches its file's.
#pragma once

#include <memory>

#include "platform/services/RemoteConfig.h"
#include "platform/services/net/ServiceConnection.h"

namespace hv {

class NetworkRemoteConfig final : public CachedRemoteConfig {
public:
    NetworkRemoteConfig(std::shared_ptr<net::ServiceConnection> connection, std::filesystem::path cacheFile,
                        std::map<std::string, std::string> defaults = {});
};

}  // namespace hv
