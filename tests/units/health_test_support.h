// Devices for the health tests: worlds with every game class, the health test field (a battle
// controller, a screen with a blood-screen image, a camera) and templates of a soldier and a
// commander; two devices share one room service.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/GameManager.h"
#include "battle/UIManager.h"
#include "data/PrefKeys.h"
#include "feedback/SlidingTextEffect.h"
#include "game/GameTypes.h"
#include "platform/services/Network.h"
#include "platform/ui/Text.h"
#include "support/Devices.h"
#include "units/LivingEntity.h"
#include "units/PlayerHealth.h"

namespace game::test {

inline const hv::Registry& gameTestRegistry() {
    return gameRegistry();
}

inline const char* kHealthAssets = HALVICOR_SOURCE_DIR "/tests/units/assets";

struct HealthDevices : hv::test::Devices {
    // A device with the field loaded; `singlePlay` is the lobby's stored choice.
    hv::World& device(const std::string& name, bool singlePlay) {
        hv::World& w = addDevice(gameTestRegistry(), name, kHealthAssets);
        pref::IsSinglePlay.write(w.prefs(), singlePlay);
        EXPECT_TRUE(w.loadSceneNow("HealthField"));
        return w;
    }
    // A networked copy (a plain copy outside a room) of a fixture template.
    static hv::GameObject* spawn(hv::World& w, const std::string& templ, hv::Vec3 at = {}) {
        return net(w).instantiate(templ, at, hv::Quat());
    }
    template <class T>
    static T* copyOf(hv::World& w, const hv::GameObject& original) {
        const int32_t id = original.getComponent<hv::NetworkView>()->viewId;
        hv::NetworkView* v = net(w).view(id);
        return v ? v->gameObject().getComponent<T>() : nullptr;
    }
    static GameManager& gm(hv::World& w) { return *GameManager::instance(w); }
};

// The floating numbers shown so far on a device, in creation order.
inline std::vector<std::string> floatingNumbers(hv::World& w) {
    std::vector<std::string> out;
    w.forEachSceneObject([&](hv::GameObject& o) {
        if (auto* slide = o.getComponent<SlidingTextEffect>()) {
            hv::Text* t =
                slide->moving_text ? slide->moving_text.get() : o.getComponentInChildren<hv::Text>(true);
            if (t) out.push_back(t->text());
        }
    });
    return out;
}

}  // namespace game::test
