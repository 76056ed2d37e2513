// The battle controller's battlefield items and buildings: the five item effects, carried out on the
// deciding device around the commander who used them, the building purchases of both devices, which
// the master client makes and charges, and the remote calls that bring the other device's requests.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "battle/AttackContext.h"
#include "battle/BattleText.h"
#include "battle/GameManager.h"
#include "battle/ItemText.h"
#include "battle/UIManager.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/resources/AssetLibrary.h"
#include "platform/services/Network.h"
#include "platform/ui/Text.h"
#include "rules/GameNames.h"
#include "units/EnemyMulti.h"
#include "units/EnemySpawner.h"
#include "units/LivingEntity.h"
#include "units/SideSpawn.h"

namespace game {

namespace {

// Carries out item effects and building purchases on one deciding device. An item used on the
// guest goes to the master client as a remote call; there the matching remote method checks the
// sender and calls the same effect method, which this time does the work. Purchases go through a
// remote call from either device and meet in createBuilding, which checks place and gold, makes
// and sets up the building, charges the buyer and watches for its death. On the deciding device
// the Player layer marks its own side and the Enemy layer the other's, and nearly every choice of
// unit, spawn or target follows from that.
constexpr float kDrugRadius = 5;
constexpr float kDrugHealth = 50;
constexpr int32_t kArrowCount = 35;
constexpr float kArrowStepDegrees = 10;
constexpr float kCenterRepair = 250;
constexpr float kBuildingScatter = 1;
constexpr float kBuildingRemoveAfterDeath = 2;
constexpr int32_t kBuildingDeathScore = 20;

enum class Place { Commander, SpawnPoint };

// The table below fills these fields by position, so their order matters: its first row costs 300
// and has health 500, damage 20 and speed 0. Health, damage and speed go on to EnemyMulti's Setup.
struct Building {
    int32_t cost;
    float health;
    float damage;
    float speed;
    Place place;
};

// By the index of the building menu; its fourth entry buys nothing.
constexpr std::array<Building, 3> kBuildings = {{
    {300, 500, 20, 0, Place::Commander},
    {500, 150, 0, 2, Place::Commander},
    {1000, 500, 30, 2.5f, Place::SpawnPoint},
}};
// Must stay the position of the mercenary's row in kBuildings: the notice in Set_Building and the
// joining of a side in watchBuildingDeath both depend on it.
constexpr int32_t kMercenaryIndex = 2;

void showInformation(hv::World& world, std::string_view text) {
    if (hv::Ref<UIManager> ui = UIManager::instance(world); ui && ui->infromationText)
        ui->infromationText->setText(std::string(text));
}

// Null both when no object has the tag and when the tagged object lacks the component; callers
// test for it.
EnemySpawner* findSpawner(hv::World& world) {
    hv::GameObject* o = world.findWithTag(tag::Enemy_Spawner);
    return o ? o->getComponent<EnemySpawner>() : nullptr;
}

int32_t sideLayer(bool isMaster) {
    return isMaster ? layer::Player : layer::Enemy;
}

}  // namespace

// True tells the calling effect to stop, because the decision is the master's. That holds even
// without a network view, when nothing is sent, so a guest never carries out an effect by itself.
// In single play and on the master it returns false and the effect goes on.
bool GameManager::sendItemRequestToMaster(std::string_view method) {
    if (isSinglePlay || !isOnlineNotMaster()) return false;
    if (auto* v = view()) v->rpc(method, hv::RpcTarget::MasterClient, {hv::Value(false)});
    return true;
}

// The master's own commander is known directly, but it counts only while active; otherwise the
// first commander on the Player layer stands in. The other side's is found by layer alone. The
// effects end without doing anything when this returns null.
hv::GameObject* GameManager::itemUser(bool isMaster) {
    std::vector<hv::GameObject*> commanders;
    world().findAllWithTag(tag::Player, commanders);
    if (isMaster) {
        if (playerCharacter && playerCharacter->activeInHierarchy()) return playerCharacter.get();
        for (hv::GameObject* c : commanders)
            if (c->layer() == layer::Player) return c;
        return nullptr;
    }
    for (hv::GameObject* c : commanders)
        if (c->layer() == layer::Enemy) return c;
    return nullptr;
}

// Looks at the first two tagged commanders at most and takes the first that is not this device's
// own: with the own one at index 0, the result is index 1.
hv::GameObject* GameManager::otherCommander() {
    std::vector<hv::GameObject*> commanders;
    world().findAllWithTag(tag::Player, commanders);
    for (size_t i = 0; i < commanders.size() && i < 2; ++i)
        if (commanders[i] != playerCharacter.get()) return commanders[i];
    return nullptr;
}

hv::GameObject* GameManager::spawnForSide(std::string_view templateName, hv::Vec3 at, hv::Quat rotation,
                                          int32_t layer) {
    // A missing template is logged and gives null. The item effects ignore the result, so
    // DrugItemEffect still heals when its visual is missing.
    if (!world().assets().templateExists(templateName)) {
        world().log().error("GameManager: no template named '" + std::string(templateName) + "'.");
        return nullptr;
    }
    return side::spawn(world(), templateName, at, rotation, layer);
}

void GameManager::DrugItemEffect(bool isMaster) {
    if (sendItemRequestToMaster(rpc::DrugItemEffect)) return;
    hv::GameObject* user = itemUser(isMaster);
    if (!user) return;
    const int32_t side = sideLayer(isMaster);
    const hv::Vec3 at = user->position();
    spawnForSide(templates::HealingEffectItem, at, hv::Quat::identity(), side::kKeepLayer);
    auto* physics = hv::Physics::of(world());
    if (!physics) return;
    std::vector<hv::Collider*> found;
    // The search wants a bit mask, not a layer number: layer 3 would become 8. Just the user's
    // side is found, so enemies within the radius get no health.
    physics->overlapSphere(at, kDrugRadius, 1u << side, found);
    // A unit with two volumes is found twice; it is healed once.
    std::vector<hv::ObjectId> healed;
    for (hv::Collider* c : found) {
        auto* entity = c->gameObject().getComponent<LivingEntity>();
        // Colliders without a LivingEntity on their own object are passed over, and the dead are
        // not healed.
        if (!entity || entity->dead()) continue;
        if (std::find(healed.begin(), healed.end(), entity->id()) != healed.end()) continue;
        healed.push_back(entity->id());
        entity->RestoreHealth(kDrugHealth);
    }
}

void GameManager::ArrowItemEffect(bool isMaster) {
    if (sendItemRequestToMaster(rpc::ArrowItemEffect)) return;
    hv::GameObject* user = itemUser(isMaster);
    if (!user) return;
    hv::GameObject* arrow = world().assets().templateExists(templates::CrossBowArrow)
                                ? world().findTemplate(templates::CrossBowArrow)
                                : nullptr;
    // Tested once before the loop, which calls side::spawn directly; a missing template gives one
    // error instead of one for each arrow.
    if (!arrow) {
        world().log().error("GameManager: no template named '" + std::string(templates::CrossBowArrow) +
                            "'.");
        return;
    }
    const hv::Quat pointing = arrow->rotation();
    const hv::Vec3 at = user->position();
    for (int32_t i = 0; i < kArrowCount; ++i) {
        // Arrow 0 keeps the template's heading, arrow 1 is turned by 10 degrees and the last,
        // number 34, by 340.
        const hv::Quat turn = hv::Quat::angleAxis(kArrowStepDegrees * static_cast<float>(i), hv::Vec3::up());
        // The turn stands on the left so that it is made about the world's vertical after the
        // template's own rotation. The other way round, the arrows would turn about the template's
        // tilted axis.
        side::spawn(world(), templates::CrossBowArrow, at, turn * pointing, sideLayer(isMaster));
    }
}

void GameManager::BombItemEffect(bool isMaster) {
    if (sendItemRequestToMaster(rpc::BombItemEffect)) return;
    hv::GameObject* user = itemUser(isMaster);
    if (!user) return;
    spawnForSide(templates::BombEnemy, user->position(), hv::Quat::identity(), sideLayer(isMaster));
}

void GameManager::RestoreCenter(bool isMaster) {
    if (sendItemRequestToMaster(rpc::RestoreCenter)) return;
    std::vector<hv::GameObject*> centers;
    world().findAllWithTag(tag::Center, centers);
    const int32_t side = sideLayer(isMaster);
    for (hv::GameObject* center : centers) {
        // The centres of both sides carry the same tag, so the layer tells them apart. The first
        // one of the user's side ends the search.
        if (center->layer() != side) continue;
        spawnForSide(templates::HealingEffectItem, center->position(), hv::Quat::identity(),
                     side::kKeepLayer);
        if (auto* entity = center->getComponent<LivingEntity>(); entity && !entity->dead())
            entity->RestoreHealth(kCenterRepair);
        return;
    }
}

void GameManager::GoDongItemEffect(bool isMaster) {
    // Tested before the request is sent, so a guest without any centre in its scene sends nothing.
    // The master makes the same test again when the request arrives.
    if (!world().findWithTag(tag::Center)) return;
    if (sendItemRequestToMaster(rpc::GoDongItemEffect)) return;
    if (EnemySpawner* spawner = findSpawner(world())) spawner->Spawn_By_Godong_by_Item(isMaster);
}

void GameManager::Set_Building(int32_t index) {
    // The mercenary's notice first: a refusal that follows (at once on the master) replaces it.
    if (index >= kMercenaryIndex) showInformation(world(), itemtext::kMercenary.in(currentLanguage(world())));
    auto* v = view();
    if (!v) return;
    auto* net = hv::Network::of(world());
    const bool master = net && net->inRoom() && net->isMasterClient();
    // The master sends its own purchase to itself as well, so both sides take the same path
    // through the remote methods. The name of the call carries the side; only the index travels
    // with it, and gold is not looked at until createBuilding.
    v->rpc(master ? rpc::CreatOur_Building : rpc::CreatEnemy_Building, hv::RpcTarget::MasterClient,
           {hv::Value(index)});
}

void GameManager::CreatOur_Building(int32_t count) {
    createBuilding(count, true);
}

void GameManager::CreatEnemy_Building(int32_t count) {
    createBuilding(count, false);
}

// Every test that can refuse the purchase comes before the charge at the end, so an early return
// leaves the buyer's gold as it was.
void GameManager::createBuilding(int32_t count, bool ours) {
    hv::World& w = world();
    // Repeated here because acceptInRange lets local calls through with any index. Valid are 0 to
    // 2; the menu's fourth entry, index 3, ends here without a message.
    if (count < 0 || static_cast<size_t>(count) >= kBuildings.size()) return;
    const Building& b = kBuildings[static_cast<size_t>(count)];
    auto ui = UIManager::instance(w);
    hv::GameObject* original = nullptr;
    if (ui) {
        const auto& list = ours ? ui->buildingTemplates_Player : ui->buildingTemplates_Enemy;
        // The template lists are filled separately from kBuildings and may be shorter, so their
        // length is tested by itself.
        if (static_cast<size_t>(count) < list.size()) original = list[static_cast<size_t>(count)].get();
    }
    if (!original) {
        w.log().error("GameManager: building template " + std::to_string(count) + " of " +
                      (ours ? "buildingTemplates_Player" : "buildingTemplates_Enemy") + " is not set.");
        return;
    }

    hv::GameObject* placeObject = nullptr;
    EnemySpawner* spawner = findSpawner(w);
    if (b.place == Place::Commander) {
        placeObject = ours ? playerCharacter.get() : otherCommander();
    } else if (spawner) {
        // Spawn point 0 belongs to the deciding device's side and point 1 to the other side.
        const size_t point = ours ? 0 : 1;
        if (point < spawner->spawnPoints.size()) placeObject = spawner->spawnPoints[point].get();
    }
    if (!placeObject) return;

    // The other device's gold is judged by the figure this device holds for it. Having exactly the
    // price is enough: 300 buys the first building, 299 does not.
    const int32_t available = ours ? gold : other_Gold_Client;
    auto* v = view();
    if (available < b.cost) {
        if (v)
            v->rpc(rpc::DisplayUI_SpwanFail, ours ? hv::RpcTarget::MasterClient : hv::RpcTarget::Others, {});
        // Outside an online battle the notice is shown directly instead of being left to the
        // remote call.
        if (ours && !commander::isOnlineBattle(w)) DisplayUI_SpwanFail();
        return;
    }

    // A random point up to 1 unit away in any direction, height included, so that buildings bought
    // on the same spot do not all land on one point.
    const hv::Vec3 at = placeObject->position() + w.random().insideUnitSphere() * kBuildingScatter;
    auto* net = hv::Network::of(w);
    const bool online = net && net->inRoom();
    hv::GameObject* copy = online ? net->instantiate(original->name(), at, hv::Quat::identity())
                                  : w.instantiate(*original, at, hv::Quat::identity());
    if (!copy) return;
    // Sets the layer on this device alone; the other device gets its own by the SetupLayer call
    // below.
    copy->setLayer(ours ? layer::Player : layer::Enemy);
    auto* building = copy->getComponent<EnemyMulti>();
    if (!building) {
        w.log().error("GameManager: the building '" + copy->name() + "' has no EnemyMulti.");
        return;
    }
    auto* buildingView = copy->getComponent<hv::NetworkView>();
    if (online && buildingView) {
        // Sent to all, which includes this device, so Setup is not called directly in this branch.
        buildingView->rpc(rpc::Setup, hv::RpcTarget::AllBuffered,
                          {hv::Value(b.health), hv::Value(b.damage), hv::Value(b.speed)});
        // Each device sees its own side as Player, so the layer is sent reversed: a building of
        // ours is Enemy over there. Sending it to this device too would undo the layer set above.
        buildingView->rpc(rpc::SetupLayer, hv::RpcTarget::OthersBuffered,
                          {hv::Value(ours ? "Enemy" : "Player")});
    } else {
        building->Setup(b.health, b.damage, b.speed);
    }
    // Charged only now that the building stands. The other side's cost is taken on its own device,
    // where remoteAdd_Gold accepts it from the master alone and within its limits; a mercenary
    // arrives there as -1000.
    if (ours)
        Add_Gold(-b.cost);
    else if (v)
        v->rpc(rpc::Add_Gold, hv::RpcTarget::Others, {hv::Value(-b.cost)});
    watchBuildingDeath(*building, count == kMercenaryIndex, ours);
}

void GameManager::watchBuildingDeath(EnemyMulti& building, bool mercenary, bool ours) {
    if (mercenary)
        if (EnemySpawner* spawner = findSpawner(world())) spawner->JoinSide(building, ours);
    // The death may come long after this method has returned, so the handler keeps references it
    // can test instead of plain pointers. The controller is tested first because the world is
    // reached through it.
    hv::Ref<GameManager> self(this);
    hv::Ref<EnemyMulti> who(&building);
    building.onDeath.add([self, who] {
        if (!self) return;
        // The body stays for 2 s after the death before it is removed.
        if (who) self->world().destroy(&who->gameObject(), kBuildingRemoveAfterDeath);
        self->AddScore(kBuildingDeathScore);
    });
}

void GameManager::DisplayUI_SpwanFail() {
    showInformation(world(), itemtext::kBuildingFail.in(currentLanguage(world())));
}

bool GameManager::acceptFromOtherDevice(std::string_view method) {
    auto* net = hv::Network::of(world());
    // Sender 0 means a local call and not one from the network, so it passes. A remote call passes
    // only on the master and only from another actor; the rest are refused with a reason.
    if (!net || net->currentSender() == 0) return true;
    if (net->isMasterClient() && net->currentSender() != net->localActor()) return true;
    net->refuseWrongSender(method, "only the other device of the room asks the master client for it");
    return false;
}

bool GameManager::acceptFromMasterItself(std::string_view method) {
    auto* net = hv::Network::of(world());
    if (!net || net->currentSender() == 0) return true;
    // The counterpart of acceptFromOtherDevice: here a remote call must come from this same
    // master, so a guest cannot have a building made for the master's side and paid with the
    // master's gold.
    if (net->isMasterClient() && net->currentSender() == net->localActor()) return true;
    net->refuseWrongSender(method, "only the master client asks itself for it");
    return false;
}

// The effect requests carry false; from another device the request is always carried out as the
// other device's, whatever it carries. A local call keeps its argument.
void GameManager::remoteDrugItemEffect(bool isMaster) {
    auto* net = hv::Network::of(world());
    const bool local = !net || net->currentSender() == 0;
    // A guest's request always arrives here as false, even if it carried true, and so acts for the
    // Enemy layer, where the guest's units are on this device. On the master
    // sendItemRequestToMaster returns false, so the effect runs now and is not sent round again.
    if (acceptFromOtherDevice(rpc::DrugItemEffect)) DrugItemEffect(local && isMaster);
}

void GameManager::remoteArrowItemEffect(bool isMaster) {
    auto* net = hv::Network::of(world());
    const bool local = !net || net->currentSender() == 0;
    if (acceptFromOtherDevice(rpc::ArrowItemEffect)) ArrowItemEffect(local && isMaster);
}

void GameManager::remoteBombItemEffect(bool isMaster) {
    auto* net = hv::Network::of(world());
    const bool local = !net || net->currentSender() == 0;
    if (acceptFromOtherDevice(rpc::BombItemEffect)) BombItemEffect(local && isMaster);
}

void GameManager::remoteRestoreCenter(bool isMaster) {
    auto* net = hv::Network::of(world());
    const bool local = !net || net->currentSender() == 0;
    if (acceptFromOtherDevice(rpc::RestoreCenter)) RestoreCenter(local && isMaster);
}

void GameManager::remoteGoDongItemEffect(bool isMaster) {
    auto* net = hv::Network::of(world());
    const bool local = !net || net->currentSender() == 0;
    if (acceptFromOtherDevice(rpc::GoDongItemEffect)) GoDongItemEffect(local && isMaster);
}

// The sender is checked before the index, so a call from the wrong device is refused once and its
// argument is never looked at. With three rows in the table the accepted range is 0 to 2.
void GameManager::remoteCreatOur_Building(int32_t count) {
    if (acceptFromMasterItself(rpc::CreatOur_Building) &&
        acceptInRange(rpc::CreatOur_Building, count, 0, static_cast<int32_t>(kBuildings.size()) - 1))
        CreatOur_Building(count);
}

// Differs from the method above in its sender: this one takes the other device's purchase, which
// is then paid from other_Gold_Client.
void GameManager::remoteCreatEnemy_Building(int32_t count) {
    if (acceptFromOtherDevice(rpc::CreatEnemy_Building) &&
        acceptInRange(rpc::CreatEnemy_Building, count, 0, static_cast<int32_t>(kBuildings.size()) - 1))
        CreatEnemy_Building(count);
}

// The master judges every purchase, so the refusal notice is taken from it alone; a local call
// passes as well.
void GameManager::remoteDisplayUI_SpwanFail() {
    if (acceptFromMasterOnly(rpc::DisplayUI_SpwanFail)) DisplayUI_SpwanFail();
}

}  // namespace game
