// Health, healing and death of everything on the battlefield that can be hurt. The deciding device
// (the room's master client, or the device of a single-player battle) changes health and forwards
// each change to the other device; every device shows the floating numbers.
#pragma once

#include "platform/core/Behaviour.h"
#include "platform/reflect/Registry.h"
#include "units/DeathEvent.h"
#include "units/IDamageable.h"

namespace game {

class LivingEntity : public hv::Behaviour, public IDamageable {
public:
    float startingHealth = 50;
    DeathEvent onDeath;

    float health() const { return health_; }
    void setHealth(float h) { health_ = h; }
    bool dead() const { return dead_; }
    void setDead(bool d) { dead_ = d; }

    // Overridable operations; every override calls the base one.
    virtual void ApplyUpdatedHealth(float newHealth, bool newDead);
    void OnDamage(float damage, hv::Vec3 hitPoint, hv::Vec3 hitNormal) override;
    void onEnable() override;
    void onDestroy() override;
    virtual void RestoreHealth(float newHealth);
    virtual void Die();
    void RestoreTime();

    // True on the device that decides about health.
    bool decidesHealth();

    static constexpr float kHitStopScale = 0.2f;
    static constexpr float kHitStopSeconds = 0.016f;

    static void reflect(hv::ClassBuilder<LivingEntity>& c);

protected:
    // Shows `text` floating over this object on the battle screen, when there is one.
    void showFloating(const std::string& text);
    // In a room: sends the call to the other devices on this object's network identity.
    void sendToOthers(std::string_view method, std::vector<hv::Value> args);
    bool onlineBattle();

private:
    // What remote calls run: they check the sender before doing the operation.
    void remoteApplyUpdatedHealth(float newHealth, bool newDead);
    void remoteOnDamage(float damage, hv::Vec3 hitPoint, hv::Vec3 hitNormal);
    void remoteRestoreHealth(float newHealth);

    float health_ = 0;
    bool dead_ = false;
};

}  // namespace game
