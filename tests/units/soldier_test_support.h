// Devices for the soldier tests: worlds with every game class and the soldier field (ground, spawn
// points, battle controller, screen, spawner) with small soldier templates that have one volume each,
// so that counts of volumes found are counts of units.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/GameManager.h"
#include "battle/UIManager.h"
#include "data/PrefKeys.h"
#include "game/GameProduct.h"
#include "game/GameTypes.h"
#include "platform/services/Network.h"
#include "platform/ui/Text.h"
#include "rules/GameNames.h"
#include "support/Devices.h"
#include "units/Enemy.h"
#include "units/EnemyMulti.h"
#include "units/EnemySpawner.h"

namespace game::test {

inline const char* kSoldierAssets = HALVICOR_SOURCE_DIR "/tests/units/soldier-assets";

struct SoldierDevices : hv::test::Devices {
    struct Options {
        bool singlePlay = true;
        int32_t stage = 1;
        std::string language = "English";
    };
    // A device with the soldier field loaded and one frame run (the commander is in place).
    hv::World& device(const std::string& name, Options o) {
        hv::World& w = addDevice(gameRegistry(), name, kSoldierAssets, gameProduct(), o.language);
        pref::IsSinglePlay.write(w.prefs(), o.singlePlay);
        pref::PlayingStageNo.write(w.prefs(), o.stage);
        pref::Selected_PlayerCharacter_Name.write(w.prefs(), std::string("GaunYu"));
        EXPECT_TRUE(w.loadSceneNow("SoldierField"));
        return w;
    }
    hv::World& single(int32_t stage = 1, std::string language = "English") {
        hv::World& w = device("solo", {true, stage, std::move(language)});
        frames(1);
        return w;
    }

    // A plain copy of a fixture template, put on `layer` before it first becomes active.
    static hv::GameObject* place(hv::World& w, const std::string& templ, hv::Vec3 at, int32_t layer = -1) {
        hv::GameObject* original = w.findTemplate(templ);
        EXPECT_NE(original, nullptr) << templ;
        if (!original) return nullptr;
        hv::GameObject* o = w.instantiate(*original, at, hv::Quat::identity());
        if (layer >= 0) o->setLayer(layer);
        return o;
    }
    template <class T>
    static T& get(hv::GameObject* o) {
        T* c = o ? o->getComponent<T>() : nullptr;
        EXPECT_NE(c, nullptr);
        return *c;
    }
    static GameManager& gm(hv::World& w) { return *GameManager::instance(w); }
    static UIManager& ui(hv::World& w) { return *UIManager::instance(w); }
    static EnemySpawner& spawner(hv::World& w) { return *w.findObjectOfType<EnemySpawner>(); }
    static hv::GameObject& commander(hv::World& w) { return *gm(w).playerCharacter; }
    static std::string information(hv::World& w) {
        return ui(w).infromationText ? ui(w).infromationText->text() : std::string();
    }
    static int countNamed(hv::World& w, const std::string& name) {
        int n = 0;
        w.forEachSceneObject([&](hv::GameObject& o) {
            if (o.name() == name && o.activeInHierarchy()) ++n;
        });
        return n;
    }
    static int logCount(hv::World& w, std::string_view line) {
        int n = 0;
        for (const auto& l : w.log().lines())
            if (l.text == line) ++n;
        return n;
    }
    void seconds(float s) { frames(static_cast<int>(s * 60 + 0.5f)); }
};

}  // namespace game::test
