// The service clients of one device other than the room service: the game backend with its
// leaderboards, the authentication service, the remote configuration, the secret store, the
// rewarded-video service and the localisation terms manager. Answers meant for the main thread reach
// their handlers at the start of the device's frame.
#pragma once

#include <functional>
#include <memory>

#include "platform/core/World.h"
#include "platform/services/Authentication.h"
#include "platform/services/Browser.h"
#include "platform/services/GameBackend.h"
#include "platform/services/Localization.h"
#include "platform/services/RemoteConfig.h"
#include "platform/services/RewardedVideo.h"
#include "platform/services/SecretStore.h"

namespace hv {

class Services final : public WorldSystem {
public:
    // `gameClock` gives the device's game time, on which the in-process videos play; `log` (optional)
    // receives the services' notes about their own sources.
    Services(std::unique_ptr<GameBackend> backend, Localization localization,
             std::function<double()> gameClock, Log* log = nullptr)
        : backend_(std::move(backend)),
          authentication_(std::make_unique<InProcessAuthentication>()),
          remoteConfig_(std::make_unique<FileRemoteConfig>(std::filesystem::path(), std::filesystem::path())),
          secretStore_(std::make_unique<MemorySecretStore>(false)),
          rewardedVideo_(std::make_unique<InProcessRewardedVideo>(std::move(gameClock))),
          localization_(std::move(localization)),
          log_(log) {
        // Whatever authentication the device ends up with (it may be replaced) vouches for the records.
        backend_->setSignedInIdentity([this]() -> std::optional<std::string> {
            if (auto user = authentication_->currentUser()) return user->email;
            return std::nullopt;
        });
    }

    static Services* of(World& world) { return world.system<Services>(); }

    GameBackend& backend() { return *backend_; }
    AuthenticationService& authentication() { return *authentication_; }
    RemoteConfigService& remoteConfig() { return *remoteConfig_; }
    SecretStore& secretStore() { return *secretStore_; }
    RewardedVideoService& rewardedVideo() { return *rewardedVideo_; }
    Localization& localization() { return localization_; }
    // Opens nothing until the app gives it the desktop's browser (headless runs and tests keep this).
    Browser& browser() { return *browser_; }

    // Replace the in-process services (tests, other implementations).
    void setAuthentication(std::unique_ptr<AuthenticationService> s) { authentication_ = std::move(s); }
    void setRemoteConfig(std::unique_ptr<RemoteConfigService> s) { remoteConfig_ = std::move(s); }
    void setSecretStore(std::unique_ptr<SecretStore> s) { secretStore_ = std::move(s); }
    void setRewardedVideo(std::unique_ptr<RewardedVideoService> s) { rewardedVideo_ = std::move(s); }
    void setBrowser(std::unique_ptr<Browser> b) { browser_ = std::move(b); }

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
    std::unique_ptr<Browser> browser_ = std::make_unique<RecordingBrowser>();
    Log* log_;
};

}  // namespace hv
