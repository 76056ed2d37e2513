// The service clients of one device other than the room service: the game backend with its
// leaderboards, and the localisation terms manager. Backend answers reach their handlers at the
// start of the device's frame.
#pragma once

#include <memory>

#include "platform/core/World.h"
#include "platform/services/GameBackend.h"
#include "platform/services/Localization.h"

namespace hv {

class Services final : public WorldSystem {
public:
    Services(std::unique_ptr<GameBackend> backend, std::string_view systemLanguage)
        : backend_(std::move(backend)), localization_(systemLanguage) {}

    static Services* of(World& world) { return world.system<Services>(); }

    GameBackend& backend() { return *backend_; }
    Localization& localization() { return localization_; }

    void beginFrame() override { backend_->pump(); }

private:
    std::unique_ptr<GameBackend> backend_;
    Localization localization_;
};

}  // namespace hv
