/*
 * Enabling the object starts two timers: a repeating one that shows the count each second, and a
 * single one that fires when the count is used up. The explosion itself belongs to the BombEffect
 * on the same object, which this code only switches on.
 */
#include "units/BombItemEffect.h"

#include <algorithm>
#include <string>

#include "battle/GameManager.h"
#include "battle/UIManager.h"
#include "feedback/Shake.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/World.h"
#include "units/BombEffect.h"
#include "units/SideSpawn.h"

namespace game {

void BombItemEffect::awake() {
    side::takeSpawnedSide(gameObject());
}

void BombItemEffect::onEnable() {
    // A negative count would never reach 0 and never stop counting.
    countdownTime = std::clamp(countdownTime, 0, kMaxCountdown);
    if (bigExplosionEffect) bigExplosionEffect->setActive(false);
    // The delay is taken before CountDown() starts lowering countdownTime, so it holds the full
    // count.
    invoke("StartBombRealEffect", static_cast<float>(countdownTime));
    invokeRepeating("CountDown", 0, 1);
}

// With 3, the ticks at 0, 1, 2 and 3 s show 3, 2, 1 and 0. The tick that shows 0 cancels the
// repeat and leaves the field at -1.
void BombItemEffect::CountDown() {
    if (countdownTime == 0) cancelInvoke("CountDown");
    if (hv::Ref<UIManager> ui = UIManager::instance(world()))
        ui->SetFloating(&gameObject(), std::to_string(countdownTime));
    --countdownTime;
}

void BombItemEffect::StartBombRealEffect() {
    // The first enabling runs the bomb's start(), which explodes, so the component has to be
    // disabled until now.
    if (auto* bomb = getComponent<BombEffect>()) bomb->setEnabled(true);
    if (bigExplosionEffect) bigExplosionEffect->setActive(true);
    if (hv::Ref<GameManager> gm = GameManager::instance(world()); gm && gm->shake)
        gm->shake->ShakeCamera(kShakeDuration, kShakeAmplitude, kShakeFrequency);
    if (hv::Ref<UIManager> ui = UIManager::instance(world()); ui && ui->audioSource)
        ui->audioSource->playOneShot(ui->explosion_itemEffect_sound);
}

void BombItemEffect::reflect(hv::ClassBuilder<BombItemEffect>& c) {
    c.field("bigExplosionEffect", &BombItemEffect::bigExplosionEffect)
        .field("countdownTime", &BombItemEffect::countdownTime)
        .method("StartBombRealEffect", &BombItemEffect::StartBombRealEffect)
        .method("CountDown", &BombItemEffect::CountDown);
}

}  // namespace game
