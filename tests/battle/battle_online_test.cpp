// The battle controller between two devices of a room: who may decide what.
#include <gtest/gtest.h>

#include "battle/GameManager.h"
#include "data/PrefKeys.h"
#include "game/GameTypes.h"
#include "rules/GameNames.h"
#include "support/Devices.h"

namespace game {
namespace {

struct OnlineBattle : hv::test::Devices {
    hv::World* master = nullptr;
    hv::World* guest = nullptr;

    void SetUp() override {
        master = &addDevice(gameRegistry(), "M", HALVICOR_SOURCE_DIR "/assets");
        guest = &addDevice(gameRegistry(), "G", HALVICOR_SOURCE_DIR "/assets");
        for (hv::World* w : {master, guest})
            pref::IsSinglePlay.write(w->prefs(), false);
        joinRoom(*master, *guest);
        for (hv::World* w : {master, guest})
            ASSERT_TRUE(w->loadSceneNow("battlefield_original_2"));
        frames(5);
    }
    static GameManager& gm(hv::World& w) { return *GameManager::instance(w); }
    static hv::NetworkView& view(hv::World& w) { return *gm(w).getComponent<hv::NetworkView>(); }
};

TEST_F(OnlineBattle, OnlyTheMasterDeclaresTheOutcome) {
    // A guest announcing its own victory to the master is refused there.
    view(*guest).rpc(rpc::Win_VictoryDisplyed, hv::RpcTarget::MasterClient, {hv::Value(false)});
    frames(2);
    EXPECT_FALSE(gm(*master).isGameOver());
    EXPECT_EQ(net(*master).drops().notFromMaster, 1u);

    // The master's decision reaches both devices.
    view(*master).rpc(rpc::Win_VictoryDisplyed, hv::RpcTarget::All, {hv::Value(true)});
    EXPECT_TRUE(gm(*master).isGameOver());
    frames(2);
    EXPECT_TRUE(gm(*guest).isGameOver());
}

TEST_F(OnlineBattle, GoldChargesComeFromTheMasterOnly) {
    const int32_t before = gm(*master).gold;
    view(*guest).rpc(rpc::Add_Gold, hv::RpcTarget::MasterClient, {hv::Value(5000)});
    frames(2);
    EXPECT_EQ(gm(*master).gold, before);
    const int32_t guestBefore = gm(*guest).gold;
    view(*master).rpc(rpc::Add_Gold, hv::RpcTarget::Others, {hv::Value(-300)});
    frames(2);
    EXPECT_EQ(gm(*guest).gold, guestBefore - 300);
}

}  // namespace
}  // namespace game
