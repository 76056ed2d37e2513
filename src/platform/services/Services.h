// The service clients of one device other than the room service: the game backend with its
// leaderboards, the authentication service, the remote configuration, the secret store, the
// rewarded-video service and the localisation terms manager. Answers meant for the main thread reach
// their handlers at the start of the device's frame.
#pragma once

#include <memory>

#include "platform/core/World.h"
#include "platform/services/Authentication.h"
#include "platform/services/GameBackend.h"
#include "platform/services/Localization.h"
#include "platform/services/RemoteConfig.h"
#include "platform/services/RewardedVideo.h"
#include "platform/services/SecretStore.h"

namespace hv {

class Services final : public WorldSystem {
public:
    // `log` (optional) receives the services' notes about their own sources.
    Services(std::unique_ptr<GameBackend> backend, std::string_view systemLanguage, Log* log = nullptr)
        : backend_(std::move(backend)),
          authentication_(std::make_unique<InProcessAuthentication>()),
          remoteConfig_(std::make_unique<FileRemoteConfig>(std::filesystem::path(), std::filesystem::path())),
          secretStore_(std::make_unique<MemorySecretStore>(false)),
          rewardedVideo_(std::make_unique<InProcessRewardedVideo>()),
          localization_(systemLanguage),
          log_(log) {}

    static Services* of(World& world) { return world.system<Services>(); }

    GameBackend& backend() { return *backend_; }
    AuthenticationService& authentication() { return *authentication_; }
    RemoteConfigService& remoteConfig() { return *remoteConfig_; }
    SecretStore& secretStore() { return *secretStore_; }
    RewardedVideoService& rewardedVideo() { return *rewardedVideo_; }
    Localization& localization() { return localization_; }

    // Replace the in-process services (tests, other implementations).
    void setAuthentication(std::unique_ptr<AuthenticationService> s) { authentication_ = std::move(s); }
    void setRemoteConfig(std::unique_ptr<RemoteConfigService> s) { remoteConfig_ = std::move(s); }
    void setSecretStore(std::unique_ptr<SecretStore> s) { secretStore_ = std::move(s); }
    void setRewardedVideo(std::unique_ptr<RewardedVideoService> s) { rewardedVideo_ = std::move(s); }

    void beginFrame() override {
        backend_->pump();
        authentication_->pump();
        remoteConfig_->pump();
        rewardedVideo_->pump();
        if (log_) {
            for (auto& note : authentication_->takeNotes())
                log_->warning(note);
            for (auto& note : remoteConfig_->takeNotes())
                log_->warning(note);
        }
    }

private:
    std::unique_ptr<GameBackend> backend_;
    std::unique_ptr<AuthenticationService> authentication_;
    std::unique_ptr<RemoteConfigService> remoteConfig_;
    std::unique_ptr<SecretStore> secretStore_;
    std::unique_ptr<RewardedVideoService> rewardedVideo_;
    Localization localization_;
    Log* log_;
};

}  // namespace hv
