#include "platform/services/ServiceHub.h"

#include <cstdio>

#include "platform/core/World.h"
#include "platform/services/Chat.h"
#include "platform/services/Network.h"
#include "platform/services/Services.h"

namespace hv {

ServiceHub::ServiceHub(std::filesystem::path databaseFolder)
    : databaseFolder_(std::move(databaseFolder)),
      multiplayer_(std::make_shared<InProcessMultiplayerHub>()),
      chat_(std::make_shared<InProcessChatHub>()) {}

std::shared_ptr<LocalBackendService> ServiceHub::backend(World& askingWorld) {
    std::lock_guard lock(mutex_);
    if (!backend_) {
        std::filesystem::path folder = databaseFolder_.empty() ? askingWorld.dataDir() : databaseFolder_;
        // The service outlives any one device, so it reports to standard error, not to a device's log.
        // Without a data folder there is no place for the database (never the working folder).
        std::string database =
            folder.empty() ? std::string() : LocalBackendService::defaultDatabasePath(folder.string());
        backend_ = LocalBackendService::create(std::move(database), [](LogLevel level, std::string_view m) {
            if (level >= LogLevel::Warning)
                std::fprintf(stderr, "[backend] %.*s\n", static_cast<int>(m.size()), m.data());
        });
    }
    return backend_;
}

void ServiceHub::attach(World& world) {
    world.addSystem(
        std::make_unique<Network>(world, std::make_unique<InProcessMultiplayerClient>(multiplayer_)));
    World* device = &world;
    world.addSystem(std::make_unique<Services>(backend(world)->newClient(),
                                               Localization(world.config().product, world.systemLanguage()),
                                               [device] { return device->time().time; }));
    world.addSystem(std::make_unique<Chat>(std::make_shared<InProcessChatService>(chat_)));
}

}  // namespace hv
