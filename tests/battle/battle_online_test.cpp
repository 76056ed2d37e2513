// The battle controller between two devices of a room: who may decide what.
#include <gtest/gtest.h>

#include "battle/GameManager.h"
#include "battle/UIManager.h"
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

// Who may announce which outcome to whom: the master decides both; the guest may only concede.
struct OutcomeCase {
    const char* name;
    bool fromMaster;
    bool isWin;
    bool accepted;
};

class OnlineOutcome : public OnlineBattle, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(OnlineOutcome, IsCheckedAgainstItsSender) {
    const OutcomeCase& c = GetParam();
    hv::World& sender = c.fromMaster ? *master : *guest;
    hv::World& receiver = c.fromMaster ? *guest : *master;
    view(sender).rpc(rpc::Win_VictoryDisplyed,
                     c.fromMaster ? hv::RpcTarget::Others : hv::RpcTarget::MasterClient,
                     {hv::Value(c.isWin)});
    frames(2);
    EXPECT_EQ(gm(receiver).isGameOver(), c.accepted);
    EXPECT_FALSE(gm(sender).isGameOver()) << "sent to the other device only";
    EXPECT_EQ(net(receiver).drops().notFromMaster, c.accepted ? 0u : 1u);
    if (c.accepted) {
        auto ui = UIManager::instance(receiver);
        ASSERT_TRUE(ui);
        EXPECT_EQ(ui->winUI->activeSelf(), c.isWin);
    }
}

INSTANTIATE_TEST_SUITE_P(Senders, OnlineOutcome,
                         ::testing::Values(OutcomeCase{"MasterDeclaresTheGuestsVictory", true, true, true},
                                           OutcomeCase{"MasterDeclaresTheGuestsDefeat", true, false, true},
                                           OutcomeCase{"GuestConcedes", false, true, true},
                                           OutcomeCase{"GuestClaimsVictory", false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnlineBattle, TheFallBackOrderOfTheGuestsSoldiersComesFromTheGuestOnly) {
    // The guest's button flips its own copy and the master's.
    gm(*guest).PressedBtnForBack();
    frames(2);
    EXPECT_TRUE(gm(*guest).isOrderToBack_from_Local);
    EXPECT_TRUE(gm(*master).isOrderToBack_from_Local);
    EXPECT_FALSE(gm(*master).isOrderToBack_from_Master);

    // The master may not flip the guest's order, on itself or on the guest.
    view(*master).rpc(rpc::ChangeIsOrderToBack_from_Local, hv::RpcTarget::MasterClient, {});
    view(*master).rpc(rpc::ChangeIsOrderToBack_from_Local, hv::RpcTarget::Others, {});
    frames(2);
    EXPECT_TRUE(gm(*master).isOrderToBack_from_Local);
    EXPECT_TRUE(gm(*guest).isOrderToBack_from_Local);
    EXPECT_EQ(net(*master).drops().wrongSender, 1u);
    EXPECT_EQ(net(*guest).drops().wrongSender, 1u);
    EXPECT_TRUE(master->log().contains("refused: only the other device sends it"));
}

TEST_F(OnlineBattle, TheFirstOutcomeHolds) {
    // The guest lost; the master leaving afterwards is no victory for it, and pays nothing.
    gm(*guest).gold = 3000;
    gm(*guest).DecisionOfGameOver_in_Master();
    frames(2);
    EXPECT_TRUE(gm(*master).isGameOver());
    frames(130);
    EXPECT_EQ(gm(*guest).gold, 3000 - (2 * 500 + 100));
    net(*master).client().leaveRoom();
    frames(180);
    auto ui = UIManager::instance(*guest);
    ASSERT_TRUE(ui);
    EXPECT_FALSE(ui->winUI->activeSelf());
    EXPECT_FALSE(ui->winPOP->activeSelf());
    EXPECT_FALSE(gm(*guest).winPopUp);
    EXPECT_EQ(gm(*guest).gold, 3000 - (2 * 500 + 100));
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
