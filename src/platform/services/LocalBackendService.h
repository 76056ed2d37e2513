// The in-process game backend: one database file shared by every device of the process; each device
// talks to it through a client of its own (newClient), whose answers wait for that device's pump.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/services/GameBackend.h"
#include "platform/services/LeaderboardStore.h"

namespace hv {

class LocalBackendService : public std::enable_shared_from_this<LocalBackendService> {
    struct Token {};

public:
    static constexpr std::string_view kDatabaseFile = "backend.sqlite";
    static std::string defaultDatabasePath(std::string_view dataFolder);

    // Opens (or creates) the database at once; a failure is logged and tried again by later requests,
    // which answer with a storage failure while it lasts.
    static std::shared_ptr<LocalBackendService> create(std::string databasePath,
                                                       LeaderboardStore::Logger logger = {},
                                                       LeaderboardStore::Options options = {});
    LocalBackendService(Token, std::string databasePath, LeaderboardStore::Logger logger,
                        LeaderboardStore::Options options);

    std::unique_ptr<GameBackend> newClient();
    const std::string& databasePath() const { return store_.path(); }

    // Devices may tick on different threads, so every use of the store goes through here.
    template <class F>
    auto withStore(F&& f) -> decltype(f(std::declval<LeaderboardStore&>())) {
        std::lock_guard lock(mutex_);
        return f(store_);
    }

private:
    std::mutex mutex_;
    LeaderboardStore store_;
};

}  // namespace hv
