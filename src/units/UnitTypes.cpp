// Registers the reflected classes of the health model, the soldiers, the spawner and the
// battlefield pick-ups.
#include "units/UnitTypes.h"
#include "platform/reflect/Registry.h"
#include "units/AfterDestroyCtrl.h"
#include "units/ArrowAttack.h"
#include "units/ArrowCtrl.h"
#include "units/ArrowShootMulti.h"
#include "units/BarricadeCtrl.h"
#include "units/BombEffect.h"
#include "units/BombEffectForSingle.h"
#include "units/BombEffectUsedForEnemy.h"
#include "units/BombItemEffect.h"
#include "units/BombWagon.h"
#include "units/Coin.h"
#include "units/DeleteObj.h"
#include "units/DeleteObj_Multi.h"
#include "units/Enemy.h"
#include "units/EnemyMulti.h"
#include "units/EnemySpawner.h"
#include "units/FasterCoolTime.h"
#include "units/Item_Health.h"
#include "units/LivingEntity.h"
#include "units/ObjectMoveUsedForEnemy.h"
#include "units/PlayerHealth.h"
#include "units/Soldier.h"
#include "units/SoldierSync.h"
#include "units/SwordDamage.h"
#include "units/SwordDamageMulti.h"

namespace game {

// The second template argument names the base class, and a base that is itself registered here
// stands above the classes derived from it: LivingEntity before Soldier, Soldier before Enemy.
// Keep that order when adding a class.
void registerUnitTypes(hv::Registry& registry) {
    registry.add<LivingEntity, hv::Behaviour>("LivingEntity");
    registry.add<PlayerHealth, LivingEntity>("PlayerHealth");
    registry.add<Soldier, LivingEntity>("Soldier");
    // The sword looks this class up by this exact string through kPlacedSoldier. If the two
    // spellings differ, damageOf finds no type and the sword keeps its default damage.
    registry.add<Enemy, Soldier>("Enemy");
    // Bound to kSpawnedSoldier in the same way, and tried before "Enemy" for a wielder that is
    // neither the player nor an archer.
    registry.add<EnemyMulti, Soldier>("EnemyMulti");
    registry.add<BombWagon, hv::Behaviour>("BombWagon");
    registry.add<EnemySpawner, hv::Behaviour>("EnemySpawner");
    registry.add<SoldierSync, hv::Behaviour>("SoldierSync");
    registry.add<Coin, hv::Behaviour>("Coin");
    registry.add<FasterCoolTime, hv::Behaviour>("FasterCoolTime");
    registry.add<Item_Health, hv::Behaviour>("Item_Health");
    // A LivingEntity, unlike the other arrow classes here. Its damage is read through the C++
    // type, so that lookup does not depend on this string.
    registry.add<ArrowAttack, LivingEntity>("ArrowAttack");
    registry.add<ArrowCtrl, hv::Behaviour>("ArrowCtrl");
    registry.add<ArrowShootMulti, hv::Behaviour>("ArrowShootMulti");
    registry.add<SwordDamage, hv::Behaviour>("SwordDamage");
    registry.add<SwordDamageMulti, hv::Behaviour>("SwordDamageMulti");
    registry.add<BombEffect, hv::Behaviour>("BombEffect");
    // Derives from BombEffect, whereas BombEffectForSingle below is registered directly on
    // Behaviour.
    registry.add<BombEffectUsedForEnemy, BombEffect>("BombEffectUsedForEnemy");
    registry.add<BombEffectForSingle, hv::Behaviour>("BombEffectForSingle");
    registry.add<BombItemEffect, hv::Behaviour>("BombItemEffect");
    registry.add<ObjectMoveUsedForEnemy, hv::Behaviour>("ObjectMoveUsedForEnemy");
    registry.add<BarricadeCtrl, hv::Behaviour>("BarricadeCtrl");
    registry.add<AfterDestroyCtrl, hv::Behaviour>("AfterDestroyCtrl");
    registry.add<DeleteObj, hv::Behaviour>("DeleteObj");
    registry.add<DeleteObj_Multi, hv::Behaviour>("DeleteObj_Multi");
}

}  // namespace game
