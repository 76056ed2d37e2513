// The hosted services of one process, shared by all its devices (the embedded default): the room
// service, the game backend, the chat, the accounts and the remote configuration's source file. Each device
// reaches them through the clients of its `Services`.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/services/InProcessChat.h"
#include "platform/services/InProcessMultiplayer.h"
#include "platform/services/LocalBackendService.h"
#include "platform/services/NetworkMultiplayerClient.h"
#include "platform/services/SecretStore.h"
#include "platform/services/net/ServiceConnection.h"

namespace hv {

class World;

class AccountStore;

class ServiceHub {
public:
    using SecretStoreFactory = std::function<std::unique_ptr<SecretStore>()>;

    // The services' databases and the operator's remote configuration file live in `databaseFolder`
    // (the first device's data folder). Each device gets a secret store from `secretStores`; without
    // one, devices have no secret service.
    explicit ServiceHub(std::filesystem::path databaseFolder, SecretStoreFactory secretStores = {});
    ~ServiceHub();

    const std::shared_ptr<InProcessMultiplayerHub>& multiplayer() const { return multiplayer_; }
    const std::shared_ptr<InProcessChatHub>& chat() const { return chat_; }
    // Opened on first use; its failures are written to the log of the device that opened it.
    std::shared_ptr<LocalBackendService> backend(World& askingWorld);
    // The accounts' database, opened on first use; null (and logged) when it cannot be opened.
    std::shared_ptr<AccountStore> accounts(World& askingWorld);
    const std::filesystem::path& databaseFolder() const { return databaseFolder_; }

    // Accounts, leaderboards and remote configuration from halvicor-server instead of in-process
    // (set before the first device is attached), the chat too. Rooms are chosen by useMultiplayerServer.
    void useServer(net::ServiceEndpoint endpoint) { server_ = std::move(endpoint); }
    // Rooms through a halvicor-server at this address for the devices attached from now on, instead
    // of the in-process hub.
    void useMultiplayerServer(ServerAddress server) { multiplayerServer_ = std::move(server); }

    // Adds the per-device clients (Network and Services) to a world. `wrapRooms`, when given, is
    // handed the device's room client and returns the one the world uses (a test's slow link).
    using RoomsWrapper =
        std::function<std::unique_ptr<MultiplayerService>(std::unique_ptr<MultiplayerService>)>;
    void attach(World& world, const RoomsWrapper& wrapRooms = {});

private:
    std::filesystem::path databaseFolder_;
    std::shared_ptr<InProcessMultiplayerHub> multiplayer_;
    std::optional<ServerAddress> multiplayerServer_;
    std::shared_ptr<InProcessChatHub> chat_;
    std::shared_ptr<LocalBackendService> backend_;
    std::shared_ptr<AccountStore> accounts_;
    SecretStoreFactory secretStores_;
    std::optional<net::ServiceEndpoint> server_;
    std::mutex mutex_;
};

}  // namespace hv
