// Two devices of one process in a room of two, the master and the guest, both in the online
// battle's scene: the fixture of the tests of online battle rules, items and buildings.
#pragma once

#include <gtest/gtest.h>

#include "battle/GameManager.h"
#include "battle/UIManager.h"
#include "data/PrefKeys.h"
#include "game/GameTypes.h"
#include "platform/services/NetworkView.h"
#include "support/Devices.h"

namespace game::test {

struct OnlineBattleDevices : hv::test::Devices {
    hv::World* master = nullptr;
    hv::World* guest = nullptr;

    void SetUp() override {
        addBoth();
        enterBattle();
        frames(5);
    }
    // The two devices, online, not yet connected; `guestRooms` wraps the guest's room client.
    void addBoth(const hv::ServiceHub::RoomsWrapper& guestRooms = {}) {
        master = &addDevice(gameRegistry(), "M", HALVICOR_SOURCE_DIR "/assets");
        guest = &addDevice(gameRegistry(), "G", HALVICOR_SOURCE_DIR "/assets", {}, "English", guestRooms);
        for (hv::World* w : {master, guest})
            pref::IsSinglePlay.write(w->prefs(), false);
    }
    // Both in one room, and both load the online battle's scene.
    void enterBattle() {
        joinRoom(*master, *guest);
        for (hv::World* w : {master, guest})
            ASSERT_TRUE(w->loadSceneNow("battlefield_original_2"));
    }
    static GameManager& gm(hv::World& w) { return *GameManager::instance(w); }
    static UIManager& ui(hv::World& w) { return *UIManager::instance(w); }
    static hv::NetworkView& view(hv::World& w) { return *gm(w).getComponent<hv::NetworkView>(); }
};

}  // namespace game::test
