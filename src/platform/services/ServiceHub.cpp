/*
 * Builds each device's service clients and owns the back ends that devices of the process share.
 * attach() chooses between in-process and server versions, then adds Network, Services and Chat to
 * the world in that order. Rooms follow multiplayerServer_ and the rest follows server_, so the
 * two choices are independent. The accounts and the backend are opened on first use under mutex_
 * and then handed to later callers.
 */
#include "platform/services/ServiceHub.h"

#include <cstdio>

#include "platform/core/World.h"
#include "platform/services/AccountStore.h"
#include "platform/services/Chat.h"
#include "platform/services/Network.h"
#include "platform/services/NetworkAuthentication.h"
#include "platform/services/NetworkBackendClient.h"
#include "platform/services/NetworkChat.h"
#include "platform/services/NetworkRemoteConfig.h"
#include "platform/services/Services.h"

namespace hv {

ServiceHub::ServiceHub(std::filesystem::path databaseFolder, SecretStoreFactory secretStores)
    : databaseFolder_(std::move(databaseFolder)),
      multiplayer_(std::make_shared<InProcessMultiplayerHub>()),
      chat_(std::make_shared<InProcessChatHub>()),
      secretStores_(std::move(secretStores)) {}

ServiceHub::~ServiceHub() = default;

// A failure leaves accounts_ null, so the next call tries to open it again. With no
// databaseFolder_, the first world to succeed decides the folder for all later ones.
std::shared_ptr<AccountStore> ServiceHub::accounts(World& askingWorld) {
    std::lock_guard lock(mutex_);
    if (!accounts_) {
        std::filesystem::path folder = databaseFolder_.empty() ? askingWorld.dataDir() : databaseFolder_;
        try {
            accounts_ = std::make_shared<AccountStore>((folder / AccountStore::kDatabaseFile).string());
        } catch (const std::exception& e) {
            askingWorld.log().error(e.what());
        }
    }
    return accounts_;
}

std::shared_ptr<LocalBackendService> ServiceHub::backend(World& askingWorld) {
    std::lock_guard lock(mutex_);
    if (!backend_) {
        std::filesystem::path folder = databaseFolder_.empty() ? askingWorld.dataDir() : databaseFolder_;
        // The service outlives any one device, so it reports to standard error, not to a device's log.
        // Without a data folder there is no place for the database (never the working folder).
        std::string database =
            folder.empty() ? std::string() : LocalBackendService::defaultDatabasePath(folder.string());
        // The precision argument is needed because the message is a string_view and may not end in
        // a zero byte. Messages below Warning are dropped.
        backend_ = LocalBackendService::create(std::move(database), [](LogLevel level, std::string_view m) {
            if (level >= LogLevel::Warning)
                std::fprintf(stderr, "[backend] %.*s\n", static_cast<int>(m.size()), m.data());
        });
    }
    return backend_;
}

// Takes no lock itself: backend() and accounts() each lock mutex_, which is not recursive, so
// holding it here would deadlock.
void ServiceHub::attach(World& world, const RoomsWrapper& wrapRooms) {
    std::unique_ptr<MultiplayerService> rooms;
    if (multiplayerServer_)
        rooms = std::make_unique<NetworkMultiplayerClient>(*multiplayerServer_);
    else
        rooms = std::make_unique<InProcessMultiplayerClient>(multiplayer_);
    // The wrapper sees whichever client was chosen, and Network receives only what it returns.
    if (wrapRooms) rooms = wrapRooms(std::move(rooms));
    world.addSystem(std::make_unique<Network>(world, std::move(rooms)));
    // The clock callbacks below keep this pointer, so the world must outlive the services that use
    // it.
    World* device = &world;
    std::filesystem::path folder = databaseFolder_.empty() ? world.dataDir() : databaseFolder_;
    std::shared_ptr<ChatService> chat;
    if (server_) {
        // Each device has its own connection: its requests wait for no other device's.
        auto connection = std::make_shared<net::ServiceConnection>(*server_);
        // Made before Services because the chat and the backend client both need its token source.
        // Handing it over further down moves only the pointer, so the object behind those sources
        // stays the same.
        auto auth = std::make_unique<NetworkAuthentication>(connection, world.dataDir());
        // The chat speaks for the signed-in session: the server checks it against the user id.
        chat = std::make_shared<NetworkChatService>(
            *server_, [tokens = auth->tokenSource()](const std::string&) { return tokens(); });
        auto& services = world.addSystem(std::make_unique<Services>(
            std::make_unique<NetworkBackendClient>(connection, auth->tokenSource()),
            Localization(world.config().product, world.systemLanguage()),
            [device] { return device->time().time; }, &world.log()));
        services.setAuthentication(std::move(auth));
        // Shares the connection with the authentication and the backend client. The cache lies in
        // the device's own folder, so devices do not overwrite each other's.
        services.setRemoteConfig(std::make_unique<NetworkRemoteConfig>(
            connection, world.dataDir() / FileRemoteConfig::kCacheFile));
        // The factory may return null, and the device then goes without a secret store.
        if (secretStores_)
            if (auto secrets = secretStores_()) services.setSecretStore(std::move(secrets));
    } else {
        auto& services = world.addSystem(std::make_unique<Services>(
            backend(world)->newClient(), Localization(world.config().product, world.systemLanguage()),
            [device] { return device->time().time; }, &world.log()));
        // When the accounts cannot be opened, no authentication is set, but the rest of the
        // device's services are still added.
        if (auto store = accounts(world))
            services.setAuthentication(std::make_unique<InProcessAuthentication>(store, world.dataDir()));
        // The operator's file comes from the shared folder and the cache from the device's own:
        // one edit reaches every device that uses this folder, while each remembers its own last
        // fetch.
        services.setRemoteConfig(std::make_unique<FileRemoteConfig>(
            folder / FileRemoteConfig::kOperatorFile, world.dataDir() / FileRemoteConfig::kCacheFile));
        if (secretStores_)
            if (auto secrets = secretStores_()) services.setSecretStore(std::move(secrets));
    }
    // Still null only on the in-process path, where the devices talk through the one chat_ hub.
    if (!chat) chat = std::make_shared<InProcessChatService>(chat_);
    world.addSystem(std::make_unique<Chat>(std::move(chat)));
}

}  // namespace hv
