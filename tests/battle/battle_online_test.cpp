// The battle controller between two devices of a room: who may decide what.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/GameManager.h"
#include "battle/HeroAutoPilot.h"
#include "battle/PlayerCharacterCtrl.h"
#include "battle/PlayerControllerTotal.h"
#include "battle/UIManager.h"
#include "data/PrefKeys.h"
#include "game/GameTypes.h"
#include "platform/anim/Animator.h"
#include "platform/input/Joystick.h"
#include "platform/ui/Text.h"
#include "rules/GameNames.h"
#include "support/Devices.h"
#include "support/HeldStreams.h"
#include "support/OnlineBattleDevices.h"
#include "units/LivingEntity.h"

namespace game {
namespace {

using OnlineBattle = test::OnlineBattleDevices;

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

// A device alone in its room that closes the waiting panel.
struct Practice : hv::test::Devices {
    hv::World* alone = nullptr;

    void SetUp() override {
        alone = &addDevice(gameRegistry(), "P", HALVICOR_SOURCE_DIR "/assets");
        pref::IsSinglePlay.write(alone->prefs(), false);
        net(*alone).client().connect({"t", "r"}, "1");
        frames();
        net(*alone).client().createRoom("waiting", {2, true, true});
        frames();
        ASSERT_TRUE(alone->loadSceneNow("battlefield_original_2"));
        frames(60);
        auto ui = UIManager::instance(*alone);
        ASSERT_TRUE(ui && ui->readyUI && ui->readyUI->activeSelf());
        ui->readyUI->setActive(false);
        frames(61);
    }
    hv::GameObject* enemyHero() {
        std::vector<hv::GameObject*> heroes;
        alone->findAllWithTag(tag::Player, heroes);
        for (hv::GameObject* h : heroes)
            if (h != GameManager::instance(*alone)->playerCharacter.get()) return h;
        return nullptr;
    }
};

TEST_F(Practice, ClosesTheRoomAndSpawnsAComputerControlledHeroNearTheEnemySpawnPoint) {
    GameManager& gm = *GameManager::instance(*alone);
    EXPECT_TRUE(gm.isExcercisePlay);
    EXPECT_TRUE(gm.isAllPlayerHere);
    const auto rooms = hub->multiplayer()->rooms();
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_FALSE(rooms[0].isOpen);
    EXPECT_FALSE(rooms[0].isVisible);

    hv::GameObject* enemy = enemyHero();
    ASSERT_NE(enemy, nullptr);
    const std::string name = enemy->name().substr(0, enemy->name().find('('));
    bool firstSix = false;
    for (size_t i = 0; i < 6 && i < gm.playerTemplates.size(); ++i)
        firstSix = firstSix || gm.playerTemplates[i]->name() == name;
    EXPECT_TRUE(firstSix) << name;
    const hv::Vec3 point = alone->findWithTag(tag::SpawnPointsEnemy)->position();
    const hv::Vec3 offset = enemy->position() - point;
    EXPECT_LE(std::sqrt(offset.x * offset.x + offset.z * offset.z), 5.0f);
    EXPECT_EQ(enemy->layer(), layer::Enemy);
    EXPECT_EQ(PlayerControllerTotal::LocalPlayerInstance(*alone), gm.playerCharacter.get());
    EXPECT_EQ(PlayerCharacterCtrl::LocalPlayerInstance(*alone), gm.playerCharacter.get());
    ASSERT_NE(enemy->getComponent<HeroAutoPilot>(), nullptr);

    // It walks towards the player's side by itself; its death is not the end of the battle.
    const float startX = enemy->position().x;
    frames(120);
    EXPECT_LT(enemy->position().x, startX - 3.0f);
    enemy->getComponent<LivingEntity>()->OnDamage(1e6f, {}, {0, 1, 0});
    frames(200);
    EXPECT_TRUE(enemy->getComponent<LivingEntity>()->dead());
    EXPECT_FALSE(gm.isGameOver());
}

TEST_F(OnlineBattle, EachCommanderWalksAndSwingsOnTheOtherDeviceAsItsOwnerMovesIt) {
    hv::GameObject* mine = gm(*guest).playerCharacter.get();
    ASSERT_NE(mine, nullptr);
    hv::NetworkView* view = mine->getComponent<hv::NetworkView>();
    ASSERT_TRUE(view && view->isMine());
    hv::NetworkView* copyView = net(*master).view(view->viewId);
    ASSERT_NE(copyView, nullptr);
    hv::GameObject& copy = copyView->gameObject();
    auto* animator = mine->getComponent<hv::Animator>();
    ASSERT_NE(animator, nullptr);

    // The guest's player pushes the stick for a second, then lets go and swings twice.
    hv::GameObject* stickObject = guest->findWithTag(hv::Joystick::kTag);
    ASSERT_NE(stickObject, nullptr);
    auto* stick = stickObject->getComponent<hv::Joystick>();
    ASSERT_NE(stick, nullptr);
    const hv::Vec3 start = mine->position();
    stick->setAxes(1, 0);
    frames(60);
    const float running = animator->getFloat("speedv");
    ASSERT_GT(running, 0) << "the guest's commander runs";
    auto* copyAnimator = copy.getComponent<hv::Animator>();
    ASSERT_NE(copyAnimator, nullptr);
    EXPECT_FLOAT_EQ(copyAnimator->getFloat("speedv"), running);
    stick->setAxes(0, 0);
    animator->setTrigger("Attack");
    animator->setTrigger("Attack");
    frames(30);
    ASSERT_GT(hv::distance(mine->position(), start), 2.0f);
    EXPECT_LT(hv::distance(copy.position(), mine->position()), 0.3f);
    EXPECT_FLOAT_EQ(copyAnimator->getFloat("speedv"), 0);
    EXPECT_EQ(copyAnimator->triggerCount("Attack"), animator->triggerCount("Attack"));
    // The master's own commander stays where the master keeps it on the guest's screen too.
    hv::GameObject* masters = gm(*master).playerCharacter.get();
    ASSERT_NE(masters, nullptr);
    hv::NetworkView* mastersCopy = net(*guest).view(masters->getComponent<hv::NetworkView>()->viewId);
    ASSERT_NE(mastersCopy, nullptr);
    EXPECT_LT(hv::distance(mastersCopy->gameObject().position(), masters->position()), 0.3f);
}

// The practice boss waits switched off until practice begins; switched on, it raises the bounty
// on its "Wanted" text, and its fall wins the battle and pays that bounty.
TEST_F(Practice, SwitchesOnThePracticeBossWhoseFallWinsAndPaysItsBounty) {
    GameManager& gm = *GameManager::instance(*alone);
    hv::GameObject* boss = alone->findWithTag(tag::Boss);
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->layer(), layer::Enemy);
    EXPECT_GE(gm.wantedMoney, 500);
    EXPECT_LE(gm.wantedMoney, 1400);
    hv::GameObject* wanted = alone->findWithTag(tag::Wanted);
    ASSERT_NE(wanted, nullptr);
    EXPECT_EQ(wanted->getComponent<hv::Text>()->text(), "Wanted: " + std::to_string(gm.wantedMoney));

    const int32_t goldBefore = gm.gold;
    boss->getComponent<LivingEntity>()->OnDamage(1e7f, {}, {0, 1, 0});
    frames(10);
    EXPECT_TRUE(gm.isGameOver());
    frames(120);
    EXPECT_TRUE(gm.winPopUp);
    EXPECT_EQ(gm.gold, goldBefore + gm.wantedMoney);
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

// The guest's link loses the master's state streams for a while: its opponent panel opens with the
// master's commander and waits for the values its stream carries.
struct SlowOpponentStream : test::OnlineBattleDevices {
    hv::test::HeldStreams* link = nullptr;

    void SetUp() override {
        addBoth([this](std::unique_ptr<hv::MultiplayerService> rooms) {
            auto held = std::make_unique<hv::test::HeldStreams>(std::move(rooms));
            link = held.get();
            return held;
        });
        pref::nowLevel.write(master->prefs(), 3);
        pref::nowLevel.write(guest->prefs(), 2);
    }
    // Both battles start; the guest hears the master's streams only after `lateSeconds`.
    void startWithLateStream(float lateSeconds) {
        link->hold = lateSeconds > 0;
        enterBattle();
        frames(static_cast<int>(lateSeconds * 60));
        link->hold = false;
    }
};

TEST_F(SlowOpponentStream, ThePanelWaitsForTheOpponentsFirstStream) {
    startWithLateStream(4);
    ASSERT_TRUE(gm(*guest).isAllPlayerHere);
    EXPECT_GT(link->streamsLost, 0u);
    EXPECT_FALSE(gm(*guest).isDisplayOtherInfo) << "filled before any value came";
    // The next stream comes within a send interval.
    for (int i = 0; i < 60 && !gm(*guest).isDisplayOtherInfo; ++i)
        frames();
    EXPECT_TRUE(gm(*guest).isDisplayOtherInfo);
    EXPECT_EQ(ui(*guest).other_Level_Text->text(), "Lv. 3");
    EXPECT_EQ(ui(*guest).other_Player_ChrName_Text->text(), "Player: RyuBi");
    // Filled once: later values do not change it.
    gm(*master).level_Count = 4;
    frames(30);
    EXPECT_EQ(ui(*guest).other_Level_Text->text(), "Lv. 3");
}

TEST_F(SlowOpponentStream, APromptStreamFillsThePanelTwoSecondsAfterItOpens) {
    startWithLateStream(0);
    for (int i = 0; i < 300 && !gm(*guest).isAllPlayerHere; ++i)
        frames();
    ASSERT_TRUE(gm(*guest).isAllPlayerHere);
    frames(110);
    EXPECT_FALSE(gm(*guest).isDisplayOtherInfo) << "before the 2 s";
    frames(20);
    EXPECT_TRUE(gm(*guest).isDisplayOtherInfo);
    EXPECT_EQ(ui(*guest).other_Level_Text->text(), "Lv. 3");
    EXPECT_EQ(ui(*master).other_Level_Text->text(), "Lv. 2");
}

}  // namespace
}  // namespace game
