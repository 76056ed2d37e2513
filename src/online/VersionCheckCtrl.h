// The version check of the lobby's start: fetches the latest version number from the remote
// configuration and, the first time the lobby opens in a run of the app, brings up the login screen
// half a second after the lobby starts. This build compares no versions: the new-version panel is
// only ever hidden.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/services/RemoteConfig.h"

namespace hv {
class GameObject;
}

namespace game {

class VersionCheckCtrl : public hv::Behaviour {
public:
    // The one id sent with every fetch (8 lower-case letters and digits).
    static constexpr std::string_view kCustomUserId = "hv7q2k9m";
    // The game's page in the app store (opened by OpenURL).
    static constexpr std::string_view kStorePage = "https://halvicor.example/store";

    std::string URL;
    std::string CurVersion;
    std::string latsetVersion;
    hv::Ref<hv::GameObject> newVersionAvailable;
    bool isLoaded = false;
    hv::Ref<hv::GameObject> loginCtrlUI;

    void awake() override;
    void start() override;
    void onDestroy() override;

    void SetRemoteConfig(hv::ConfigOrigin origin);
    void VersionCheck();
    void OpenURL(std::string url);

    // The address last asked to open (the desktop has no app store to hand it to).
    const std::string& openedAddress() const { return openedAddress_; }

    static void reflect(hv::ClassBuilder<VersionCheckCtrl>& c);

private:
    hv::RemoteConfigService* config_ = nullptr;
    int32_t subscription_ = 0;
    std::string openedAddress_;
};

}  // namespace game
