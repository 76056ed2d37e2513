// The service clients of one device other than the room service: the game backend with its
// leaderboards, the authentication service, the rewarded-video service and the localisation terms
// manager. Answers reach their handlers at the start of the device's frame.
#pragma once

#include <memory>

#include "platform/core/World.h"
#include "platform/services/Authentication.h"
#include "platform/services/GameBackend.h"
#include "platform/services/Localization.h"
#include "platform/services/RewardedVideo.h"

namespace hv {

class Services final : public WorldSystem {
public:
    Services(std::unique_ptr<GameBackend> backend, std::string_view systemLanguage)
        : backend_(std::move(backend)),
          authentication_(std::make_unique<InProcessAuthentication>()),
          rewardedVideo_(std::make_unique<InProcessRewardedVideo>()),
          localization_(systemLanguage) {}

    static Services* of(World& world) { return world.system<Services>(); }

    GameBackend& backend() { return *backend_; }
    AuthenticationService& authentication() { return *authentication_; }
    RewardedVideoService& rewardedVideo() { return *rewardedVideo_; }
    Localization& localization() { return localization_; }

    // Replace the in-process services (tests, other implementations).
    void setAuthentication(std::unique_ptr<AuthenticationService> s) { authentication_ = std::move(s); }
    void setRewardedVideo(std::unique_ptr<RewardedVideoService> s) { rewardedVideo_ = std::move(s); }

    void beginFrame() override {
        backend_->pump();
        authentication_->pump();
        rewardedVideo_->pump();
    }

private:
    std::unique_ptr<GameBackend> backend_;
    std::unique_ptr<AuthenticationService> authentication_;
    std::unique_ptr<RewardedVideoService> rewardedVideo_;
    Localization localization_;
};

}  // namespace hv
