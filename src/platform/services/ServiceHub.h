// The hosted services of one process, shared by all its devices (the embedded default): the room
// service, the game backend and the chat. Each device reaches them through the clients of its `Services`.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/services/InProcessChat.h"
#include "platform/services/InProcessMultiplayer.h"
#include "platform/services/LocalBackendService.h"

namespace hv {

class World;

class ServiceHub {
public:
    // The backend's database lives in `databaseFolder` (the first device's data folder).
    explicit ServiceHub(std::filesystem::path databaseFolder);

    const std::shared_ptr<InProcessMultiplayerHub>& multiplayer() const { return multiplayer_; }
    const std::shared_ptr<InProcessChatHub>& chat() const { return chat_; }
    // Opened on first use; its failures are written to the log of the device that opened it.
    std::shared_ptr<LocalBackendService> backend(World& askingWorld);

    // Adds the per-device clients (Network and Services) to a world.
    void attach(World& world);

private:
    std::filesystem::path databaseFolder_;
    std::shared_ptr<InProcessMultiplayerHub> multiplayer_;
    std::shared_ptr<InProcessChatHub> chat_;
    std::shared_ptr<LocalBackendService> backend_;
    std::mutex mutex_;
};

}  // namespace hv
