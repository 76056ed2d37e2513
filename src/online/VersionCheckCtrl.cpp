/*
 * Runs two strands that do not wait for each other. The awake step hides the login screen,
 * subscribes to the remote configuration and starts a fetch whose answer lands in SetRemoteConfig.
 * The start step schedules VersionCheck, which decides from a stored flag whether to show the
 * login screen and never looks at isLoaded. Without a configuration service config_ stays null,
 * and the login strand works all the same.
 */
#include "online/VersionCheckCtrl.h"

#include "data/PrefKeys.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"
#include "platform/services/Services.h"
#include "rules/GameNames.h"

namespace game {

void VersionCheckCtrl::awake() {
    if (loginCtrlUI) loginCtrlUI->setActive(false);
    auto* services = hv::Services::of(world());
    if (!services) {
        world().log().warning("VersionCheckCtrl: no remote configuration service on this device");
        return;
    }
    config_ = &services->remoteConfig();
    config_->setCustomUserId(std::string(kCustomUserId));
    // Subscribed before the fetch starts: an answer that comes before this component's start step
    // would otherwise reach nobody.
    subscription_ = config_->subscribeFetchCompleted([this](hv::ConfigOrigin o) { SetRemoteConfig(o); });
    // No user attributes; the app attributes' one field, the platform, is left unset.
    config_->fetchConfigs({}, {});
    // The fetch may still be under way, so this logs what the service holds at this moment.
    world().log().info("Awake Load Test:" + config_->getString(config::LatestVersion));
}

void VersionCheckCtrl::start() {
    // The name must match the one VersionCheck cancels: its first call ends the repeat, so the
    // check runs once.
    invokeRepeating("VersionCheck", 0.5f, 1.0f);
}

void VersionCheckCtrl::onDestroy() {
    // The callback captures this, so it has to be gone before the component is.
    if (config_ && subscription_) config_->unsubscribeFetchCompleted(subscription_);
    subscription_ = 0;
    config_ = nullptr;
}

void VersionCheckCtrl::SetRemoteConfig(hv::ConfigOrigin origin) {
    switch (origin) {
        case hv::ConfigOrigin::Remote: {
            world().log().info("원격데이터 로드");
            std::string value = config_ ? config_->getString(config::LatestVersion) : std::string();
            world().log().info("Reomote Load Test:" + value);
            // Only a Remote answer stores the version and sets isLoaded; cached data is logged and
            // defaults are passed over.
            latsetVersion = value;
            isLoaded = true;
            break;
        }
        case hv::ConfigOrigin::Cached:
            world().log().info("캐시된 데이터로드");
            break;
        case hv::ConfigOrigin::Default:
            break;
    }
}

void VersionCheckCtrl::VersionCheck() {
    if (newVersionAvailable) newVersionAvailable->setActive(false);
    cancelInvoke("VersionCheck");
    world().log().info("안드로이드는 일단 홀드");
    if (pref::isFirstOpen.read(world().prefs())) {
        // Cleared on the first pass, so a later lobby that reads false leaves the login screen as
        // awake hid it.
        pref::isFirstOpen.write(world().prefs(), false);
        if (loginCtrlUI) loginCtrlUI->setActive(true);
    }
}

// The argument is ignored: kStorePage is recorded whatever is passed.
void VersionCheckCtrl::OpenURL(std::string) {
    openedAddress_ = std::string(kStorePage);
    world().log().info("store page: " + openedAddress_);
}

void VersionCheckCtrl::reflect(hv::ClassBuilder<VersionCheckCtrl>& c) {
    c.field("URL", &VersionCheckCtrl::URL)
        .field("CurVersion", &VersionCheckCtrl::CurVersion)
        .field("latsetVersion", &VersionCheckCtrl::latsetVersion)
        .field("newVersionAvailable", &VersionCheckCtrl::newVersionAvailable)
        .field("isLoaded", &VersionCheckCtrl::isLoaded)
        .field("loginCtrlUI", &VersionCheckCtrl::loginCtrlUI)
        .method("VersionCheck", &VersionCheckCtrl::VersionCheck)
        .method("OpenURL", &VersionCheckCtrl::OpenURL);
}

}  // namespace game
