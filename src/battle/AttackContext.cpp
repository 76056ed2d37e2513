/*
 * Answers the hero components' questions about the battle by looking up the controller, screen,
 * network or view at each call. Nothing is cached, so an answer can change between two calls. The
 * larger questions are built from the smaller ones, so a change to isSinglePlayBattle or ownedHere
 * also reaches isOnlineBattle or isOwnCommander.
 */
#include "battle/AttackContext.h"

#include "battle/GameManager.h"
#include "battle/PlayerControllerTotal.h"
#include "battle/UIManager.h"
#include "data/PrefKeys.h"
#include "platform/core/World.h"
#include "platform/services/Network.h"
#include "platform/services/NetworkView.h"
#include "rules/GameNames.h"

namespace game::commander {

bool isSinglePlayBattle(hv::World& world) {
    if (auto gm = GameManager::instance(world)) return gm->isSinglePlay;
    return pref::IsSinglePlay.read(world.prefs());
}

bool isOnlineBattle(hv::World& world) {
    // Comes first, so a single-player battle counts as offline even while the device is in a room.
    if (isSinglePlayBattle(world)) return false;
    hv::Network* net = hv::Network::of(world);
    return net && net->inRoom();
}

int32_t battleLevel(hv::World& world) {
    if (auto gm = GameManager::instance(world)) return gm->level_Count;
    return 1;
}

const GameData* localGameData(hv::World& world) {
    // Points into the controller, so callers should read it at once and not keep it beyond the
    // controller's life.
    if (auto gm = GameManager::instance(world)) return &gm->gameData;
    return nullptr;
}

bool isBattleOver(hv::World& world) {
    auto gm = GameManager::instance(world);
    return gm && gm->isGameOver();
}

bool isWaitingPanelShowing(hv::World& world) {
    auto ui = UIManager::instance(world);
    return ui && ui->readyUI && ui->readyUI->activeInHierarchy();
}

bool ownedHere(const hv::GameObject& object) {
    auto* view = object.getComponent<hv::NetworkView>();
    return !view || view->isMine();
}

bool isComputerControlled(const hv::GameObject& hero) {
    if (auto* controller = hero.getComponent<PlayerControllerTotal>())
        if (controller->isMyTeamPlayer || controller->isEnemyTeamPlayer) return true;
    auto* view = hero.getComponent<hv::NetworkView>();
    // The data may be empty or start with another type, so both are checked before the text is
    // read.
    return view && !view->instantiationData.empty() && view->instantiationData[0].is(hv::ValueType::String) &&
           view->instantiationData[0].asString() == spawndata::ComputerHero;
}

bool isOwnCommander(const hv::GameObject& hero) {
    return ownedHere(hero) && !isComputerControlled(hero);
}

}  // namespace game::commander
