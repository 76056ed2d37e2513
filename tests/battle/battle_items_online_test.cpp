// Items and buildings between the two devices of a room: the guest's requests are carried out by the
// master around the guest's commander and charged to the guest, forged requests change nothing, a
// building needs its price and its death is counted, and the building menu disables its entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "battle/DropDownController.h"
#include "battle/GameManager.h"
#include "battle/MyInfoViewCtrl.h"
#include "battle/UIManager.h"
#include "data/PrefKeys.h"
#include "game/GameTypes.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "rules/GameNames.h"
#include "support/OnlineBattleDevices.h"
#include "units/EnemyMulti.h"
#include "units/EnemySpawner.h"
#include "units/LivingEntity.h"

namespace game {
namespace {

struct ItemsOnline : test::OnlineBattleDevices {
    void SetUp() override {
        OnlineBattleDevices::SetUp();
        // No waves: the soldiers on the field are the ones a test makes.
        spawner(*master).cancelInvoke();
    }
    static EnemySpawner& spawner(hv::World& w) { return *w.findObjectOfType<EnemySpawner>(); }
    static std::string information(hv::World& w) { return ui(w).infromationText->text(); }
    // The commander on the layer: on each device its own is on "Player", the other one on "Enemy".
    static hv::GameObject* commanderOn(hv::World& w, int32_t layer) {
        std::vector<hv::GameObject*> all;
        w.findAllWithTag(tag::Player, all);
        for (hv::GameObject* c : all)
            if (c->layer() == layer) return c;
        return nullptr;
    }
    static std::vector<hv::GameObject*> named(hv::World& w, const std::string& name) {
        std::vector<hv::GameObject*> out;
        w.forEachSceneObject([&](hv::GameObject& o) {
            if (o.name() == name && o.activeInHierarchy() && !o.isDestroying()) out.push_back(&o);
        });
        return out;
    }
    // The guest's gold as the master knows it, once the guest's commander has streamed it.
    void guestGold(int32_t gold) {
        gm(*guest).gold = gold;
        frames(12);
        ASSERT_EQ(gm(*master).other_Gold_Client, gold);
    }
};

TEST_F(ItemsOnline, TheGuestsItemsAreCarriedOutByTheMasterAroundTheGuestsCommander) {
    hv::GameObject* guestThere = commanderOn(*master, layer::Enemy);
    hv::GameObject* masterHere = commanderOn(*master, layer::Player);
    ASSERT_TRUE(guestThere && masterHere);
    // The guest's commander is hurt on its own device, which streams its health to the master.
    auto* guestHealth = gm(*guest).playerCharacter->getComponent<LivingEntity>();
    auto* masterHealth = masterHere->getComponent<LivingEntity>();
    guestHealth->setHealth(100);
    masterHealth->setHealth(100);
    frames(12);
    ASSERT_FLOAT_EQ(guestThere->getComponent<LivingEntity>()->health(), 100);

    // The guest's device only asks; the master heals around the guest's commander, on its side only.
    gm(*guest).DrugItemEffect(true);
    EXPECT_TRUE(named(*guest, "HealingEffect_Item(Clone)").empty());
    frames(2);
    EXPECT_FLOAT_EQ(guestThere->getComponent<LivingEntity>()->health(), 150);
    EXPECT_FLOAT_EQ(guestHealth->health(), 150);
    EXPECT_FLOAT_EQ(masterHealth->health(), 100);
    ASSERT_EQ(named(*master, "HealingEffect_Item(Clone)").size(), 1u);

    // The ring of arrows flies from the guest's commander on the guest's side: "Enemy" on the master,
    // "Player" on the guest.
    gm(*guest).ArrowItemEffect(true);
    frames(2);
    const auto arrowsThere = named(*master, "CrossBow_Arrow_Enemy(Clone)");
    const auto arrowsHere = named(*guest, "CrossBow_Arrow_Enemy(Clone)");
    ASSERT_EQ(arrowsThere.size(), 35u);
    ASSERT_EQ(arrowsHere.size(), 35u);
    EXPECT_TRUE(std::all_of(arrowsThere.begin(), arrowsThere.end(),
                            [](hv::GameObject* a) { return a->layer() == layer::Enemy; }));
    EXPECT_TRUE(std::all_of(arrowsHere.begin(), arrowsHere.end(),
                            [](hv::GameObject* a) { return a->layer() == layer::Player; }));

    // The horn needs a headquarters; with one standing, the master sends four soldiers to the guest's
    // side (no headquarters among them).
    gm(*master).other_Gold_Client = 1000;
    gm(*guest).GoDongItemEffect(true);
    frames(2);
    EXPECT_TRUE(spawner(*master).enemyMultis.empty());
    spawner(*master).CreatOur(0.2f, 1);
    frames(2);
    gm(*guest).gold = 1000;
    gm(*guest).GoDongItemEffect(true);
    frames(2);
    EXPECT_EQ(spawner(*master).enemyMultis.size(), 4u);
    EXPECT_EQ(net(*master).drops().wrongSender, 0u);
}

TEST_F(ItemsOnline, TheHealingItemHealsTheAlliesAroundTheCommanderOnceAndNeverTheEnemy) {
    hv::GameObject& commander = *gm(*master).playerCharacter;
    commander.setPosition({0, 0, 5});
    auto soldierAt = [&](hv::Vec3 at, int32_t side) {
        hv::GameObject* o =
            master->instantiate(*master->findTemplate("Multi_Sword"), at, hv::Quat::identity());
        o->setLayer(side);
        return o->getComponent<EnemyMulti>();
    };
    EnemyMulti* near = soldierAt({3, 0, 5}, layer::Player);
    // Beyond the radius with its reach volume too.
    EnemyMulti* far = soldierAt({8, 0, 5}, layer::Player);
    EnemyMulti* enemy = soldierAt({-3, 0, 5}, layer::Enemy);
    frames(2);
    for (EnemyMulti* s : {near, far, enemy})
        s->setHealth(10);
    auto* own = commander.getComponent<LivingEntity>();
    own->setHealth(100);

    gm(*master).DrugItemEffect(true);
    // A soldier has two volumes and is healed once all the same.
    EXPECT_FLOAT_EQ(near->health(), 60);
    EXPECT_FLOAT_EQ(own->health(), 150);
    EXPECT_FLOAT_EQ(far->health(), 10);
    EXPECT_FLOAT_EQ(enemy->health(), 10);
}

TEST_F(ItemsOnline, TheRepairMendsTheUsersHeadquartersOnlineButNotInPractice) {
    // A headquarters for each side, made by the master.
    gm(*master).gold = 1000;
    gm(*master).other_Gold_Client = 1000;
    spawner(*master).CreatOur(0.2f, 1);
    spawner(*master).CreatEnemy(0.2f, 1);
    frames(3);
    LivingEntity* ours = nullptr;
    LivingEntity* theirs = nullptr;
    for (const auto& s : spawner(*master).OurMultis)
        if (s->gameObject().compareTag(tag::Center)) ours = s.get();
    for (const auto& s : spawner(*master).enemyMultis)
        if (s->gameObject().compareTag(tag::Center)) theirs = s.get();
    ASSERT_TRUE(ours && theirs);
    ours->setHealth(1000);
    theirs->setHealth(1000);

    // The guest's repair, used from its item panel without the question.
    pref::repair.write(guest->prefs(), 2);
    pref::dontAskAgain.write(guest->prefs(), true);
    auto* panel = ui(*guest).userinfoUI->getComponent<MyInfoViewCtrl>();
    ASSERT_NE(panel, nullptr);
    panel->Display_requestUseItemViewOn("repair");
    EXPECT_EQ(pref::repair.read(guest->prefs()), 1);
    EXPECT_EQ(panel->itemeffect_Text->text(), "Headquarters health has been improved.");
    frames(2);
    EXPECT_FLOAT_EQ(theirs->health(), 1250);
    EXPECT_FLOAT_EQ(ours->health(), 1000);

    // In practice the repair is refused and kept.
    gm(*guest).isExcercisePlay = true;
    panel->Display_requestUseItemViewOn("repair");
    EXPECT_EQ(pref::repair.read(guest->prefs()), 1);
    frames(2);
    EXPECT_FLOAT_EQ(theirs->health(), 1250);
}

TEST_F(ItemsOnline, ForgedRequestsAreRefusedAndChangeNothing) {
    hv::GameObject* masterHere = commanderOn(*master, layer::Player);
    ASSERT_NE(masterHere, nullptr);
    masterHere->getComponent<LivingEntity>()->setHealth(100);
    gm(*master).gold = 5000;
    guestGold(5000);

    struct Forged {
        hv::World* from;
        std::string_view method;
        hv::Value argument;
    };
    const Forged forged[] = {
        // The master's own remote call asking for the other device's effect.
        {master, rpc::DrugItemEffect, hv::Value(false)},
        {master, rpc::BombItemEffect, hv::Value(false)},
        // The master's purchase for the other device, or the other device's for the master.
        {master, rpc::CreatEnemy_Building, hv::Value(0)},
        {guest, rpc::CreatOur_Building, hv::Value(0)},
    };
    uint64_t refused = 0;
    for (const Forged& f : forged) {
        SCOPED_TRACE(std::string(f.method));
        view(*f.from).rpc(f.method, hv::RpcTarget::MasterClient, {f.argument});
        frames(2);
        EXPECT_EQ(net(*master).drops().wrongSender, ++refused);
    }
    EXPECT_TRUE(named(*master, "HealingEffect_Item(Clone)").empty());
    EXPECT_TRUE(named(*master, "Bomb_Enemy(Clone)").empty());
    EXPECT_TRUE(named(*master, "Baricade_Player(Clone)").empty());
    EXPECT_TRUE(named(*master, "Baricade_Enemy(Clone)").empty());
    EXPECT_FLOAT_EQ(masterHere->getComponent<LivingEntity>()->health(), 100);
    EXPECT_EQ(gm(*master).gold, 5000);
    EXPECT_EQ(gm(*guest).gold, 5000);

    // A building index that is not on the menu is refused as a bad argument.
    view(*guest).rpc(rpc::CreatEnemy_Building, hv::RpcTarget::MasterClient, {hv::Value(7)});
    frames(2);
    EXPECT_EQ(net(*master).drops().badArguments, 1u);
    EXPECT_EQ(gm(*guest).gold, 5000);
}

TEST_F(ItemsOnline, TheMastersBuildingNeedsItsPriceAndItsDeathIsWorthExperience) {
    // Exactly the price: built at the master's commander, on "Player" here and "Enemy" there.
    gm(*master).gold = 300;
    gm(*master).Set_Building(0);
    auto built = named(*master, "Baricade_Player(Clone)");
    ASSERT_EQ(built.size(), 1u);
    EXPECT_EQ(gm(*master).gold, 0);
    EXPECT_EQ(built[0]->layer(), layer::Player);
    auto* barricade = built[0]->getComponent<EnemyMulti>();
    EXPECT_FLOAT_EQ(barricade->health(), 500);
    EXPECT_FLOAT_EQ(barricade->damage, 20);
    const hv::Vec3 at = gm(*master).playerCharacter->position();
    EXPECT_LE((built[0]->position() - at).length(), 1.0f + 1e-4f);
    frames(3);
    auto copies = named(*guest, "Baricade_Player(Clone)");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0]->layer(), layer::Enemy);

    // One short: refused with the message, nothing built or charged.
    gm(*master).gold = 499;
    gm(*master).Set_Building(1);
    EXPECT_TRUE(named(*master, "BombWagon_Player(Clone)").empty());
    EXPECT_EQ(gm(*master).gold, 499);
    EXPECT_EQ(information(*master), "Not enough Gold. You can't Install");

    // The bomb wagon leaves its bomb lit on its side where it falls.
    gm(*master).gold = 500;
    gm(*master).Set_Building(1);
    auto wagons = named(*master, "BombWagon_Player(Clone)");
    ASSERT_EQ(wagons.size(), 1u);
    EXPECT_EQ(gm(*master).gold, 0);
    frames(2);
    const hv::Vec3 fell = wagons[0]->position();
    wagons[0]->getComponent<EnemyMulti>()->OnDamage(1.0e5f, fell, {0, 0, 1});
    auto bombs = named(*master, "Bomb_Enemy(Clone)");
    ASSERT_EQ(bombs.size(), 1u);
    EXPECT_EQ(bombs[0]->layer(), layer::Player);
    EXPECT_LE((bombs[0]->position() - fell).length(), 1e-3f);
    frames(3);
    auto bombsThere = named(*guest, "Bomb_Enemy(Clone)");
    ASSERT_EQ(bombsThere.size(), 1u);
    EXPECT_EQ(bombsThere[0]->layer(), layer::Enemy);

    // The building's death: 20 experience for the master, its object gone 2 s later.
    const int32_t exp = gm(*master).exp_Count;
    barricade->OnDamage(1.0e5f, built[0]->position(), {0, 0, 1});
    ASSERT_TRUE(barricade->dead());
    EXPECT_EQ(gm(*master).exp_Count, exp + 20);
    frames(130);
    EXPECT_TRUE(named(*master, "Baricade_Player(Clone)").empty());
}

TEST_F(ItemsOnline, TheGuestsBuildingIsMadeByTheMasterAndChargedToTheGuest) {
    // Too little gold: the guest is told, nothing is built, nothing charged.
    guestGold(999);
    gm(*guest).Set_Building(2);
    EXPECT_EQ(information(*guest), "A mercenary appeared.");
    frames(3);
    EXPECT_TRUE(named(*master, "Mercenary_Enemy(Clone)").empty());
    EXPECT_EQ(information(*guest), "Not enough Gold. You can't Install");
    EXPECT_EQ(gm(*guest).gold, 999);

    // Enough: the mercenary comes out of the guest's spawn point, joins the guest's side of the
    // spawner and is charged to the guest.
    guestGold(1000);
    gm(*guest).Set_Building(2);
    frames(3);
    auto made = named(*master, "Mercenary_Enemy(Clone)");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->layer(), layer::Enemy);
    const hv::Vec3 point = spawner(*master).spawnPoints[1]->position();
    EXPECT_LE((made[0]->position() - point).length(), 1.0f + 1e-4f);
    auto* mercenary = made[0]->getComponent<EnemyMulti>();
    auto& theirs = spawner(*master).enemyMultis;
    ASSERT_EQ(theirs.size(), 1u);
    EXPECT_EQ(theirs[0].get(), mercenary);
    EXPECT_TRUE(spawner(*master).OurMultis.empty());
    EXPECT_EQ(gm(*guest).gold, 0);
    auto copies = named(*guest, "Mercenary_Enemy(Clone)");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0]->layer(), layer::Player);

    // Its death takes it off the list.
    mercenary->OnDamage(1.0e5f, made[0]->position(), {0, 0, 1});
    EXPECT_TRUE(theirs.empty());
}

TEST_F(ItemsOnline, TheBuildingMenuDisablesEachEntryOnceChosen) {
    UIManager& screen = ui(*master);
    hv::Dropdown& menu = *screen.dropdown_build;
    auto* options = menu.getComponent<DropDownController>();
    ASSERT_NE(options, nullptr);
    ASSERT_TRUE(screen.button_D->gameObject().activeInHierarchy());

    // The button opens and shuts the menu.
    EXPECT_FALSE(menu.gameObject().activeSelf());
    screen.button_D->press();
    ASSERT_TRUE(menu.gameObject().activeSelf());

    // A choice the master cannot pay is refused, and the entry is disabled all the same.
    gm(*master).gold = 0;
    ASSERT_EQ(menu.click(), hv::Selectable::Refusal::None);
    ASSERT_TRUE(menu.isExpanded());
    menu.itemToggle(0)->click();
    EXPECT_FALSE(menu.gameObject().activeSelf());
    EXPECT_EQ(information(*master), "Not enough Gold. You can't Install");
    EXPECT_EQ(options->indexesToDisable, std::vector<int32_t>{0});

    // By label on the closed list: shown disabled at the next opening; an unknown label is ignored.
    options->EnableOption(std::string("Bomb in Wagon(500)"), false);
    options->EnableOption(std::string("Bomb in a Wagon"), false);
    EXPECT_EQ(options->indexesToDisable, (std::vector<int32_t>{0, 1}));
    bool warned = false;
    for (const auto& l : master->log().lines())
        warned = warned || l.text == "Index out of range -> ignored!";
    EXPECT_TRUE(warned);

    screen.button_D->press();
    menu.click();
    ASSERT_TRUE(menu.isExpanded());
    const std::vector<bool> expected = {false, false, true, true};
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(menu.itemToggle(k)->interactable(), expected[static_cast<size_t>(k)]) << "option " << k;
    EXPECT_NE(menu.itemToggle(0)->click(), hv::Selectable::Refusal::None);

    // Enabled again while open: at once, and only once in the list.
    options->EnableOption(1, true);
    EXPECT_TRUE(menu.itemToggle(1)->interactable());
    options->EnableOption(0, false);
    EXPECT_EQ(options->indexesToDisable, std::vector<int32_t>{0});
    options->EnableOption(4, false);
    EXPECT_EQ(options->indexesToDisable, std::vector<int32_t>{0});

    // The last entry buys nothing and stays enabled; the button then shuts the menu.
    menu.itemToggle(3)->click();
    EXPECT_FALSE(menu.isExpanded());
    EXPECT_EQ(options->indexesToDisable, std::vector<int32_t>{0});
    screen.button_D->press();
    EXPECT_FALSE(menu.gameObject().activeSelf());
}

}  // namespace
}  // namespace game
