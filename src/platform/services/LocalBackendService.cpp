/*
 * Creates the shared leaderboard service and hands out its clients. create opens the store early
 * but returns the service even when that fails, so callers always get a usable pointer.
 */
#include "platform/services/LocalBackendService.h"

#include <filesystem>

#include "platform/services/LocalBackendClient.h"

namespace hv {

std::string LocalBackendService::defaultDatabasePath(std::string_view dataFolder) {
    return (std::filesystem::path(dataFolder) / kDatabaseFile).string();
}

std::shared_ptr<LocalBackendService> LocalBackendService::create(std::string databasePath,
                                                                 LeaderboardStore::Logger logger,
                                                                 LeaderboardStore::Options options) {
    // The logger is copied into the service, not moved, because the failure line below still calls
    // it.
    auto service = std::make_shared<LocalBackendService>(Token{}, std::move(databasePath), logger, options);
    StoreStatus opened = service->withStore([](LeaderboardStore& s) { return s.open(); });
    if (!opened.ok && logger) logger(LogLevel::Error, opened.message);
    return service;
}

LocalBackendService::LocalBackendService(Token, std::string databasePath, LeaderboardStore::Logger logger,
                                         LeaderboardStore::Options options)
    : store_(std::move(databasePath), std::move(logger), options) {}

std::unique_ptr<GameBackend> LocalBackendService::newClient() {
    // Each client holds a share of the service, so the store outlives its clients.
    // shared_from_this needs the service to be owned by a shared_ptr, as create arranges.
    return std::make_unique<LocalBackendClient>(shared_from_this());
}

}  // namespace hv
