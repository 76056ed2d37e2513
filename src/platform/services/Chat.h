// A device's way to the chat service: one new client per connection. The clients deliver their
// answers when the game calls their service() from a per-frame step.
#pragma once

#include <memory>

#include "platform/core/World.h"
#include "platform/services/ChatService.h"

namespace hv {

class Chat final : public WorldSystem {
public:
    explicit Chat(std::shared_ptr<ChatService> service) : service_(std::move(service)) {}

    static Chat* of(World& world) { return world.system<Chat>(); }

    std::unique_ptr<ChatClient> newClient(ChatListener& listener) { return service_->newClient(listener); }

private:
    std::shared_ptr<ChatService> service_;
};

}  // namespace hv
