#include "units/SwordDamageMulti.h"

#include <algorithm>

#include "battle/Attack.h"
#include "battle/AttackContext.h"
#include "battle/AttackEffect.h"
#include "battle/GameManager.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/services/NetworkView.h"
#include "rules/GameNames.h"
#include "units/LivingEntity.h"
#include "units/PlayerHealth.h"
#include "units/SideSpawn.h"
#include "units/WielderDamage.h"

namespace game {

namespace {
constexpr size_t kOwnHitClip = 1;
// Room for the units one swing hurts in a dense clash, made when the sword is made (with its soldier,
// long before the first swing: the sword's object stays off until then), so that switching it on in
// the battle allocates nothing; a sword made again in a destroyed one's memory keeps it.
constexpr size_t kHurtPerSwing = 32;
}  // namespace

void SwordDamageMulti::onAttached() {
    if (hurt_.capacity() < kHurtPerSwing) hurt_.reserve(kHurtPerSwing);
}

void SwordDamageMulti::onEnable() {
    hurt_.clear();
}

void SwordDamageMulti::start() {
    readDamage();
}

void SwordDamageMulti::readDamage() {
    if (damageRead_ || !wielder) return;
    damageRead_ = true;
    hv::Ref<GameManager> gm = GameManager::instance(world());
    std::optional<float> d;
    if (wielder->compareTag(tag::Boss) && gm && gm->isExcercisePlay) {
        if (auto base = wielder::damageOf(*wielder, wielder::kSpawnedSoldier))
            d = world().random().range(kPracticeBossMinShare * *base, *base);
    } else if (wielder->compareTag(tag::Player) || wielder->compareTag(tag::Boss) ||
               wielder->compareTag(tag::Magic)) {
        d = wielder::attackDamage(*wielder);
    } else {
        d = wielder::damageOf(*wielder, wielder::kSpawnedSoldier);
    }
    if (d) swordDamage = *d;
}

void SwordDamageMulti::onTriggerEnter(hv::Collider& other) {
    readDamage();
    hv::GameObject& target = other.gameObject();
    const int32_t ownLayer = wielder ? wielder->layer() : gameObject().layer();
    if (target.layer() == ownLayer || !side::isSideLayer(target.layer())) return;
    const hv::Vec3 here = gameObject().position();
    if (target.compareTag(tag::ArrowMan) && (here - target.position()).sqrLength() > kArcherReachSquared)
        return;
    if (!AttackEffect::hurtsFrom(gameObject())) return;
    if (auto* entity = target.getComponent<LivingEntity>()) {
        if (std::find(hurt_.begin(), hurt_.end(), entity->id()) != hurt_.end()) return;
        hurt_.push_back(entity->id());
        const hv::Vec3 point = other.closestPoint(here);
        const hv::Vec3 normal = here - target.position();
        auto* view = target.getComponent<hv::NetworkView>();
        if (!commander::isOnlineBattle(world()) || !view) {
            entity->OnDamage(swordDamage, point, normal);
        } else if (!wielder || commander::ownedHere(*wielder)) {
            // The sword swings on every device of the room; only the wielder's own device reports
            // the hit, so one swing is one hit.
            view->rpc(rpc::OnDamage, hv::RpcTarget::MasterClient,
                      {hv::Value(swordDamage), hv::Value(point), hv::Value(normal)});
        }
    }
    hitStopOfTheLocalCommander();
}

void SwordDamageMulti::hitStopOfTheLocalCommander() {
    hv::Ref<GameManager> gm = GameManager::instance(world());
    if (!wielder || !gm || !gm->playerCharacter) return;
    if (wielder->name().find(gm->playerCharacter->name()) == std::string::npos) return;
    world().log().info("이공격은 주인공이 때린거 ");
    if (auto* health = wielder->getComponent<PlayerHealth>()) {
        if (health->playerAudioPlayer && health->hitClip.size() > kOwnHitClip)
            health->playerAudioPlayer->playOneShot(health->hitClip[kOwnHitClip]);
    }
    auto* attack = wielder->getComponent<Attack>();
    if (!attack) return;
    const bool normal = attack->timeBetFire == attack->timeBetFire_normal;
    world().setTimeScale(normal ? kNormalHitStopScale : kStrongHitStopScale);
    invoke("RestoreTime", normal ? kNormalHitStopSeconds : kStrongHitStopSeconds);
}

void SwordDamageMulti::RestoreTime() {
    world().setTimeScale(1);
}

void SwordDamageMulti::onDestroy() {
    // A sword destroyed during its hit-stop would leave the whole game slowed down.
    if (isInvoking("RestoreTime")) RestoreTime();
}

void SwordDamageMulti::reflect(hv::ClassBuilder<SwordDamageMulti>& c) {
    c.field("wielder", &SwordDamageMulti::wielder)
        .field("swordDamage", &SwordDamageMulti::swordDamage)
        .method("RestoreTime", &SwordDamageMulti::RestoreTime)
        .keep(&SwordDamageMulti::hurt_);
}

}  // namespace game
