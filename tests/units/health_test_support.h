// Devices for the health tests: worlds with every game class, the health test field (a battle
// controller, a screen with a blood-screen image, a camera) and templates of a soldier and a
// commander; two devices share one room service.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/GameManager.h"
#include "battle/GameTypes.h"
#include "battle/UIManager.h"
#include "data/DataTypes.h"
#include "feedback/SlidingTextEffect.h"
#include "platform/PlatformTypes.h"
#include "platform/TestSupport.h"
#include "platform/anim/AnimTypes.h"
#include "platform/audio/AudioTypes.h"
#include "platform/camera/CameraTypes.h"
#include "platform/input/InputTypes.h"
#include "platform/services/Network.h"
#include "platform/services/ServiceHub.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiTypes.h"
#include "units/LivingEntity.h"
#include "units/PlayerHealth.h"

namespace game::test {

inline const hv::Registry& gameTestRegistry() {
    static const hv::Registry* r = [] {
        auto* reg = new hv::Registry();
        hv::registerPlatformTypes(*reg);
        hv::registerUiTypes(*reg);
        hv::registerAnimTypes(*reg);
        hv::registerAudioTypes(*reg);
        hv::registerCameraTypes(*reg);
        hv::registerInputTypes(*reg);
        registerDataTypes(*reg);
        registerGameTypes(*reg);
        EXPECT_EQ(reg->finalize(), "");
        return reg;
    }();
    return *r;
}

inline const char* kHealthAssets = HALVICOR_SOURCE_DIR "/tests/units/assets";

struct HealthDevices : ::testing::Test {
    hv::test::TempFolder folder;
    std::shared_ptr<hv::ServiceHub> hub = std::make_shared<hv::ServiceHub>(folder.path());
    std::vector<std::unique_ptr<hv::World>> worlds;

    // A device with the field loaded; `singlePlay` is the lobby's stored choice.
    hv::World& device(const std::string& name, bool singlePlay) {
        hv::WorldConfig c = hv::test::quietConfig(name);
        c.assetsDir = kHealthAssets;
        c.dataDir = folder.path() / name;
        worlds.push_back(std::make_unique<hv::World>(gameTestRegistry(), c));
        hv::World& w = *worlds.back();
        hv::attachPlatformSystems(w);
        hub->attach(w);
        w.prefs().setString("IsSinglePlay", singlePlay ? "true" : "false");
        EXPECT_TRUE(w.loadSceneNow("HealthField"));
        return w;
    }
    void frames(int n = 1, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i)
            for (auto& w : worlds)
                w->tick(dt);
    }
    static hv::Network& net(hv::World& w) { return *hv::Network::of(w); }
    void joinRoom(hv::World& master, hv::World& guest) {
        net(master).client().connect({"t", "r"}, "1");
        net(guest).client().connect({"t", "r"}, "1");
        frames();
        net(master).client().createRoom("battle", {2, true, true});
        frames();
        net(guest).client().joinRoom("battle");
        frames(2);
        ASSERT_TRUE(net(master).isMasterClient());
        ASSERT_TRUE(net(guest).inRoom());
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
