/*
 * Gives CachedRemoteConfig a fetch function that asks the server for the values over a shared
 * ServiceConnection, which the function keeps alive; the cache file and defaults go straight to
 * the base.
 */
#include "platform/services/NetworkRemoteConfig.h"

namespace hv {

NetworkRemoteConfig::NetworkRemoteConfig(std::shared_ptr<net::ServiceConnection> connection,
                                         std::filesystem::path cacheFile,
                                         std::map<std::string, std::string> defaults)
    : CachedRemoteConfig(
          [connection = std::move(connection)](std::map<std::string, std::string>& values,
                                               std::string& error) {
              net::ServiceMessage request;
              request.kind = net::ServiceKind::FetchConfig;
              request.fields = {std::string()};
              net::ServiceCall call = connection->call(std::move(request));
              // Both failure returns come before anything is written to values, so a failed fetch
              // leaves the map as it was.
              if (!call.ok) {
                  error = "the configuration server cannot be reached: " + call.error;
                  return false;
              }
              const net::ServiceMessage& a = call.answer;
              if (a.kind != net::ServiceKind::ConfigAnswer) {
                  error = "the configuration server gave an answer of the wrong kind";
                  return false;
              }
              // Fields alternate key and value: group 1 takes its key from field 2 and its value
              // from field 3. A repeated key keeps the last value.
              for (std::size_t i = 0; i < a.groupCount(); ++i)
                  values[a.text(2 * i)] = a.text(2 * i + 1);
              return true;
          },
          std::move(cacheFile), std::move(defaults)) {}

}  // namespace hv
