// Devices of one process with the game's classes, and small helpers to build the ranking view and
// the chat popup in code.
#pragma once

#include <string>

#include <memory>
#include <optional>

#include "data/PrefKeys.h"
#include "game/GameTypes.h"
#include "online/LoginCtrl.h"
#include "platform/core/GameObject.h"
#include "platform/services/Services.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "support/Devices.h"

namespace game::test {

// An authentication service with a user signed in (or none) as the test says; requests are
// answered at once as failed.
class SignedInAuthentication final : public hv::AuthenticationService {
public:
    std::optional<hv::AuthUser> user;

    void checkAndFixDependencies(DependencyHandler onAnswer) override {
        onAnswer(hv::DependencyStatus::Available);
    }
    std::shared_ptr<const hv::AuthApp> defaultApp() const override { return app_; }
    size_t pump() override { return 0; }
    std::optional<hv::AuthUser> currentUser() const override { return user; }
    int32_t subscribeStateChanged(StateHandler) override { return 1; }
    void unsubscribeStateChanged(int32_t) override {}
    void signInWithEmailAndPassword(std::string, std::string, ResultHandler onAnswer) override {
        onAnswer(hv::AuthResult{});
    }
    void createUserWithEmailAndPassword(std::string, std::string, ResultHandler onAnswer) override {
        onAnswer(hv::AuthResult{});
    }
    void updateUserProfile(std::string, ResultHandler onAnswer) override { onAnswer(hv::AuthResult{}); }
    void signOut() override { user.reset(); }

private:
    std::shared_ptr<const hv::AuthApp> app_ = std::make_shared<hv::AuthApp>(hv::AuthApp{"test"});
};

struct OnlineDevices : hv::test::Devices {
    hv::World& device(const std::string& name) {
        return addDevice(gameRegistry(), name, HALVICOR_TEST_FIXTURES "/assets");
    }

    // An inactive object, so that the component's fields can be set before it wakes.
    template <class T>
    static T* dormant(hv::World& w, const std::string& name) {
        hv::GameObject* o = w.createObject(name);
        o->setActive(false);
        return o->addComponent<T>();
    }
    // Signs `email` in on the device's authentication service (none: signs out), as a sign-in would.
    static SignedInAuthentication& signIn(hv::World& w, std::optional<std::string> email) {
        auto* services = hv::Services::of(w);
        auto* auth = dynamic_cast<SignedInAuthentication*>(&services->authentication());
        if (!auth) {
            auto fresh = std::make_unique<SignedInAuthentication>();
            auth = fresh.get();
            services->setAuthentication(std::move(fresh));
        }
        if (email)
            auth->user = hv::AuthUser{"uid-" + *email, *email, *email};
        else
            auth->user.reset();
        return *auth;
    }
    // A guest on the device: the login screen has made its guest id `id` (none signed in).
    static void guest(hv::World& w, const std::string& id) {
        pref::GuestId.write(w.prefs(), id);
        hv::GameObject* o = w.createObject("LoginObj");
        o->setActive(false);
        o->addComponent<LoginCtrl>()->email = id;
        o->setActive(true);
    }
    static hv::Ref<hv::Text> text(hv::World& w, const std::string& name, hv::GameObject* parent = nullptr) {
        return hv::Ref<hv::Text>(w.createObject(name, parent)->addComponent<hv::Text>());
    }
    static hv::Ref<hv::InputField> input(hv::World& w, const std::string& name) {
        return hv::Ref<hv::InputField>(w.createObject(name)->addComponent<hv::InputField>());
    }
    static hv::Ref<hv::GameObject> panel(hv::World& w, const std::string& name, bool active = false) {
        hv::GameObject* o = w.createObject(name);
        o->setActive(active);
        return hv::Ref<hv::GameObject>(o);
    }
};

}  // namespace game::test
