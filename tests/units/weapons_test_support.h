// Devices for the weapon tests: worlds with every game class and the game's own templates (arrows,
// bombs, heroes), on a small field with a battle controller, a screen and two networked targets;
// units built in code stand where a test needs them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "battle/GameManager.h"
#include "data/PrefKeys.h"
#include "game/GameTypes.h"
#include "health_test_support.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/services/Network.h"
#include "support/Devices.h"
#include "units/LivingEntity.h"

namespace game::test {

inline const char* kWeaponsField = HALVICOR_SOURCE_DIR "/tests/units/assets/scenes/WeaponsField.json";

struct WeaponDevices : hv::test::Devices {
    // A device with the field loaded; `singlePlay` is the lobby's stored choice.
    hv::World& device(const std::string& name, bool singlePlay) {
        hv::World& w = addDevice(gameRegistry(), name, HALVICOR_SOURCE_DIR "/assets");
        pref::IsSinglePlay.write(w.prefs(), singlePlay);
        EXPECT_TRUE(w.loadSceneNow(kWeaponsField));
        return w;
    }
    void frames(int n = 1, float dt = 0.01f) { hv::test::Devices::frames(n, dt); }
    void seconds(float s, float dt = 0.01f) { frames(static_cast<int>(s / dt + 0.5f), dt); }

    // A living thing standing at `at` with a body volume (and a second, trigger volume when asked).
    static LivingEntity& unit(hv::World& w, const std::string& name, int32_t layer, hv::Vec3 at,
                              std::string_view tag = "Untagged", float health = 100,
                              bool twoVolumes = false) {
        hv::GameObject* o = w.createObject(name);
        o->setLayer(layer);
        o->setTag(std::string(tag));
        o->setPosition(at);
        auto* body = o->addComponent<hv::CapsuleCollider>();
        body->setCenter({0, 1, 0});
        if (twoVolumes) {
            auto* reach = o->addComponent<hv::SphereCollider>();
            reach->setIsTrigger(true);
            reach->setRadius(1.2f);
            reach->setCenter({0, 1, 0});
        }
        auto* e = o->addComponent<LivingEntity>();
        e->startingHealth = health;
        e->setHealth(health);
        return *e;
    }
    // Objects named `name` in the scene.
    static int count(hv::World& w, const std::string& name) {
        int n = 0;
        w.forEachSceneObject([&](hv::GameObject& o) { n += o.name() == name; });
        return n;
    }
    template <class T>
    static std::vector<T*> all(hv::World& w) {
        std::vector<T*> out;
        w.forEachSceneObject([&](hv::GameObject& o) {
            if (auto* c = o.getComponent<T>()) out.push_back(c);
        });
        return out;
    }
    // Steps `s` seconds and returns the floating numbers that appeared on `w` meanwhile, in order
    // (each lives a moment only).
    std::vector<std::string> watchFloating(hv::World& w, float s, float dt = 0.01f) {
        std::vector<std::string> shown;
        const int n = static_cast<int>(s / dt + 0.5f);
        for (int i = 0; i < n; ++i) {
            frames(1, dt);
            w.forEachSceneObject([&](hv::GameObject& o) {
                auto* slide = o.getComponent<SlidingTextEffect>();
                if (!slide || std::find(seen_.begin(), seen_.end(), o.id()) != seen_.end()) return;
                seen_.push_back(o.id());
                hv::Text* t =
                    slide->moving_text ? slide->moving_text.get() : o.getComponentInChildren<hv::Text>(true);
                if (t) shown.push_back(t->text());
            });
        }
        return shown;
    }
    static LivingEntity& target(hv::World& w) { return *w.find("Target")->getComponent<LivingEntity>(); }

private:
    std::vector<hv::ObjectId> seen_;
};

}  // namespace game::test
