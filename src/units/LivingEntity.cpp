#include "units/LivingEntity.h"
#include "rules/GameNames.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "battle/GameManager.h"
#include "battle/UIManager.h"
#include "data/PrefKeys.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/services/Network.h"
#include "platform/services/NetworkView.h"
#include "rules/HeroLevels.h"

namespace game {

bool LivingEntity::decidesHealth() {
    hv::Ref<GameManager> gm = GameManager::instance(world());
    // Without a battle controller the stored choice of the lobby says what kind of battle this is.
    const bool singlePlay = gm ? gm->isSinglePlay : pref::IsSinglePlay.read(world().prefs());
    if (singlePlay) return true;
    hv::Network* net = hv::Network::of(world());
    return net && net->inRoom() && net->isMasterClient();
}

bool LivingEntity::onlineBattle() {
    hv::Network* net = hv::Network::of(world());
    return net && net->inRoom();
}

void LivingEntity::sendToOthers(std::string_view method, std::vector<hv::Value> args) {
    if (auto* view = getComponent<hv::NetworkView>())
        view->rpc(method, hv::RpcTarget::Others, std::move(args));
}

void LivingEntity::showFloating(const std::string& text) {
    if (hv::Ref<UIManager> ui = UIManager::instance(world())) ui->SetFloating(&gameObject(), text);
}

void LivingEntity::ApplyUpdatedHealth(float newHealth, bool newDead) {
    health_ = newHealth;
    dead_ = newDead;
}

void LivingEntity::OnDamage(float damage, hv::Vec3 hitPoint, hv::Vec3 hitNormal) {
    if (dead_) return;
    showFloating("-" + std::to_string(levels::truncate(damage)));
    if (decidesHealth()) {
        health_ -= damage;
        if (onlineBattle()) {
            // The receiver's death test in its OnDamage must already see the new health.
            sendToOthers(rpc::ApplyUpdatedHealth, {hv::Value(health_), hv::Value(dead_)});
            sendToOthers(rpc::OnDamage, {hv::Value(damage), hv::Value(hitPoint), hv::Value(hitNormal)});
        }
        world().setTimeScale(kHitStopScale);
        invoke("RestoreTime", kHitStopSeconds);
    }
    if (health_ <= 0 && !dead_) Die();
}

void LivingEntity::onEnable() {
    dead_ = false;
    health_ = startingHealth;
}

void LivingEntity::onDestroy() {
    // A thing destroyed during its own hit-stop would leave the whole game slowed down.
    if (isInvoking("RestoreTime")) RestoreTime();
}

void LivingEntity::RestoreHealth(float newHealth) {
    if (dead_) return;
    if (startingHealth > health_) showFloating("+" + std::to_string(levels::truncate(newHealth)));
    if (!decidesHealth()) return;
    health_ = std::min(health_ + newHealth, startingHealth);
    if (onlineBattle()) {
        sendToOthers(rpc::ApplyUpdatedHealth, {hv::Value(health_), hv::Value(dead_)});
        sendToOthers(rpc::RestoreHealth, {hv::Value(newHealth)});
    }
}

void LivingEntity::Die() {
    // Listeners are told first, so they still see the thing alive.
    onDeath.invoke();
    dead_ = true;
}

void LivingEntity::RestoreTime() {
    world().setTimeScale(1);
}

namespace {

// A remote call run for this device's own send counts as its own decision.
bool fromMasterOrSelf(hv::Network& net) {
    return net.currentCallFromMaster() || net.currentSender() == net.localActor();
}

bool insideRemoteCall(hv::Network* net) {
    return net && net->currentSender() != 0;
}

// What the health calls may carry: finite numbers, and amounts of damage or healing from 0 to
// kMaxRemoteAmount (far above any hit or heal of the game).
constexpr float kMaxRemoteAmount = 1e9f;

bool finiteVector(hv::Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool amountInRange(float amount) {
    return std::isfinite(amount) && amount >= 0 && amount <= kMaxRemoteAmount;
}

}  // namespace

void LivingEntity::remoteApplyUpdatedHealth(float newHealth, bool newDead) {
    hv::Network* net = hv::Network::of(world());
    if (insideRemoteCall(net) && !fromMasterOrSelf(*net))
        return net->refuseNotFromMaster(rpc::ApplyUpdatedHealth);
    // "ApplyUpdatedHealth" (health, dead): a finite health.
    if (insideRemoteCall(net) && !std::isfinite(newHealth))
        return net->refuseBadArguments(rpc::ApplyUpdatedHealth, "the health is not a finite number");
    ApplyUpdatedHealth(newHealth, newDead);
}

void LivingEntity::remoteOnDamage(float damage, hv::Vec3 hitPoint, hv::Vec3 hitNormal) {
    hv::Network* net = hv::Network::of(world());
    // Hits addressed to the master come from any device of the room; the other devices take only
    // the master's forwarded hits.
    if (insideRemoteCall(net) && !net->isMasterClient() && !fromMasterOrSelf(*net))
        return net->refuseNotFromMaster(rpc::OnDamage);
    // "OnDamage" (damage, point, normal): damage from 0 to kMaxRemoteAmount, finite vectors.
    if (insideRemoteCall(net) &&
        (!amountInRange(damage) || !finiteVector(hitPoint) || !finiteVector(hitNormal)))
        return net->refuseBadArguments(rpc::OnDamage, "the damage or the hit's place is out of range");
    OnDamage(damage, hitPoint, hitNormal);
}

void LivingEntity::remoteRestoreHealth(float newHealth) {
    hv::Network* net = hv::Network::of(world());
    if (insideRemoteCall(net) && !fromMasterOrSelf(*net)) return net->refuseNotFromMaster(rpc::RestoreHealth);
    // "RestoreHealth" (amount): 0 to kMaxRemoteAmount.
    if (insideRemoteCall(net) && !amountInRange(newHealth))
        return net->refuseBadArguments(rpc::RestoreHealth, "the amount is out of range");
    RestoreHealth(newHealth);
}

void LivingEntity::reflect(hv::ClassBuilder<LivingEntity>& c) {
    c.field("startingHealth", &LivingEntity::startingHealth)
        .property("health", &LivingEntity::health, &LivingEntity::setHealth)
        .property("dead", &LivingEntity::dead, &LivingEntity::setDead)
        .remote(std::string(rpc::ApplyUpdatedHealth), &LivingEntity::remoteApplyUpdatedHealth)
        .remote(std::string(rpc::OnDamage), &LivingEntity::remoteOnDamage)
        .remote(std::string(rpc::RestoreHealth), &LivingEntity::remoteRestoreHealth)
        .method("Die", &LivingEntity::Die)
        .method("RestoreTime", &LivingEntity::RestoreTime);
}

}  // namespace game
