/*
 * Keeps a commander's slider, sounds, effects and controls in step with the health value that
 * LivingEntity holds. awake gathers the component references, onEnable works out the maximum
 * through Level_Data_Setup, and start copies that maximum into the health, so the maximum has to
 * be ready first. A hit passes through OnDamage, which adjusts the damage before handing it to the
 * base class and reads the slider's value back afterwards. onStreamWrite and onStreamRead form a
 * pair: they handle the same five values in the same order, and a change to one needs the same
 * change in the other.
 */
#include "units/PlayerHealth.h"

#include <algorithm>

#include "battle/Attack.h"
#include "battle/GameManager.h"
#include "battle/PlayerControllerTotal.h"
#include "battle/UIManager.h"
#include "data/PrefKeys.h"
#include "feedback/Shake.h"
#include "platform/core/GameObject.h"
#include "platform/core/Saturating.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/services/Network.h"
#include "platform/ui/Image.h"
#include "rules/GameNames.h"
#include "rules/HeroLevels.h"
#include "units/IItem.h"

namespace game {

namespace {

constexpr float kShakeDuration = 0.5f;
constexpr float kShakeAmplitude = 2.7f;
constexpr float kShakeFrequency = 8.0f;
constexpr int32_t kHitScore = 3;
constexpr int32_t kHitSounds = 5;
constexpr int32_t kDeathSounds = 2;

// Plays one of the first `count` clips (fewer when the list is shorter), drawn uniformly.
void playOneOf(hv::World& world, hv::AudioSource* player, const std::vector<std::string>& clips,
               int32_t count) {
    // Limits the draw to the clips that exist: a count of 5 with 3 clips gives n = 3, so the index
    // stays within 0 to 2. An empty list leaves on the next line, before the draw.
    const int32_t n = std::min<int32_t>(count, static_cast<int32_t>(clips.size()));
    if (n <= 0) return;
    // The draw comes before the test of the player, so the random sequence advances equally with
    // or without an audio source.
    const int32_t i = world.random().range(0, n);
    if (player) player->playOneShot(clips[static_cast<size_t>(i)]);
}

}  // namespace

// A reference is overwritten only when the component is found; otherwise it keeps the value it
// already had, such as one filled through reflect. The animator is looked for on the object itself
// first and then among its children.
void PlayerHealth::awake() {
    if (auto* a = getComponent<hv::AudioSource>()) playerAudioPlayer = a;
    if (auto* a = getComponent<hv::Animator>())
        playerAnimator = a;
    else if (auto* c = getComponentInChildren<hv::Animator>(true))
        playerAnimator = c;
    if (auto* m = getComponent<PlayerControllerTotal>()) playerMovement = m;
    if (auto* s = getComponent<Attack>()) playerShooter = s;
}

// An object without a network identity counts as owned, so the same checks also work where nothing
// is networked.
bool PlayerHealth::ownedHere() {
    auto* view = getComponent<hv::NetworkView>();
    return !view || view->isMine();
}

void PlayerHealth::setSlider(float maximum, float value) {
    if (!healthSlider) return;
    // The maximum goes first, so that the value is set against the new range and not the previous
    // one.
    healthSlider->setMaxValue(maximum);
    healthSlider->setValue(value);
}

void PlayerHealth::onEnable() {
    LivingEntity::onEnable();
    if (healthSlider) healthSlider->gameObject().setActive(true);
    // A copy owned by another device skips this step online: its maximum arrives through
    // onStreamRead, and computing it here would use this device's own level.
    if (ownedHere() || pref::IsSinglePlay.read(world().prefs())) Level_Data_Setup(0, startingHealth, 0, 0);
    if (playerMovement) playerMovement->setEnabled(true);
    if (playerShooter) playerShooter->setEnabled(true);
}

// Fills the health up to the maximum; Level_Data_Setup changes only startingHealth and the slider,
// not the health itself.
void PlayerHealth::start() {
    setHealth(startingHealth);
}

void PlayerHealth::Level_Data_Setup(int32_t /*damage*/, float start_health, int32_t /*magCapicy*/,
                                    float /*speed*/) {
    hv::Ref<GameManager> gm = GameManager::instance(world());
    // Without a game manager the commander counts as level 1.
    const int32_t level = gm ? gm->level_Count : 1;
    startingHealth = levels::levelHealth(start_health, level);
    setSlider(startingHealth, startingHealth);
}

hv::Routine PlayerHealth::ShowBloodScreen() {
    hv::Ref<UIManager> ui = UIManager::instance(world());
    if (!ui || !ui->bloodScreen) co_return;
    ui->bloodScreen->setColor(hv::Color{1, 0, 0, world().random().range(0.3f, 0.4f)});
    co_await hv::wait::seconds(0.1f);
    // Both references are tested again because the screen may have gone away during the wait.
    if (ui && ui->bloodScreen) ui->bloodScreen->setColor(hv::Color{0, 0, 0, 0});
}

void PlayerHealth::ApplyUpdatedHealth(float newHealth, bool newDead) {
    LivingEntity::ApplyUpdatedHealth(newHealth, newDead);
}

void PlayerHealth::OnDamage(float damage, hv::Vec3 hitPoint, hv::Vec3 hitNormal) {
    // Tested before the base class applies the damage, so the hit that kills still shows its
    // effect and plays its sound.
    if (!dead()) {
        if (hitEffect) {
            hitEffect->setPosition(hitPoint);
            hitEffect->setRotation(hv::Quat::lookRotation(hitNormal));
            hitEffect->setActive(false);  // restart it when it is still showing the previous hit
            hitEffect->setActive(true);
        }
        playOneOf(world(), playerAudioPlayer.get(), hitClip, kHitSounds);
    }

    hv::Ref<GameManager> gm = GameManager::instance(world());
    if (gameObject().compareTag(tag::Player) && gm) {
        // This device's own lobby shields count, whichever commander is hit; they do not stack.
        const GameData& data = gm->gameData;
        if (data.ishavingSheildOne || data.ishavingSheildTwo) {
            // The first shield takes precedence: a hit of 20 becomes 18 with shield one or with
            // both, and 16 with shield two alone.
            damage *= data.ishavingSheildOne ? 0.9f : 0.8f;
            world().log().info("쉴드 덕분에 데미지를 덜 입었습니다.");
        }
    }

    // Only the device that owns this commander reports the hit, so a hit handled on several
    // devices is not scored once per device. The layer of the commander that was hit decides who
    // receives the points.
    if (ownedHere() && gm) {
        auto* view = gm->getComponent<hv::NetworkView>();
        if (gameObject().layer() == layer::Enemy) {
            if (view) view->rpc(rpc::AddScore, hv::RpcTarget::MasterClient, {hv::Value(kHitScore)});
            world().log().info("마스터에서 적주인공 공격한 경험치 실행");
        } else if (gameObject().layer() == layer::Player) {
            if (view) view->rpc(rpc::AddScore, hv::RpcTarget::Others, {hv::Value(kHitScore)});
            world().log().info("손님 에서 적주인공 공격한 경험치실행");
        }
    }

    // The base class receives the damage after the shield reduction. The slider is set from
    // health() only afterwards, so it shows the result and not a value predicted here.
    LivingEntity::OnDamage(damage, hitPoint, hitNormal);
    if (healthSlider) healthSlider->setValue(health());
    startCoroutine(ShowBloodScreen());
    if (gm && gm->shake) gm->shake->ShakeCamera(kShakeDuration, kShakeAmplitude, kShakeFrequency);
}

// Moves only the slider's value; its maximum stays as Level_Data_Setup or the stream last set it.
void PlayerHealth::RestoreHealth(float newHealth) {
    LivingEntity::RestoreHealth(newHealth);
    if (healthSlider) healthSlider->setValue(health());
}

// Plays the death feedback and takes the commander out of play. The slider, movement and shooter
// switched off here are the ones onEnable switches on again.
void PlayerHealth::Die() {
    world().log().info("플레이어 죽었다");
    if (playerAnimator) playerAnimator->setTrigger("Die");
    LivingEntity::Die();
    if (healthSlider) healthSlider->gameObject().setActive(false);
    playOneOf(world(), playerAudioPlayer.get(), deathClip, kDeathSounds);
    if (playerMovement) playerMovement->setEnabled(false);
    if (playerShooter) playerShooter->setEnabled(false);
    // Disabling the colliders keeps the body from taking part in further contacts.
    std::vector<hv::Collider*> colliders;
    gameObject().getComponents(colliders);
    for (hv::Collider* c : colliders)
        c->setEnabled(false);
}

// A dead commander picks up nothing, and contacts with things that are not items are ignored. The
// item acts on this commander's object first; the sound follows only when a clip name is set.
void PlayerHealth::onTriggerEnter(hv::Collider& other) {
    if (dead()) return;
    IItem* item = other.gameObject().getComponent<IItem>();
    if (!item) return;
    item->Use(gameObject());
    if (playerAudioPlayer && !itemPickUpClip.empty()) playerAudioPlayer->playOneShot(itemPickUpClip);
}

// Sends health, maximum, gold, win count and level. Without a game manager the last three are sent
// as 0, 0 and 1, so the number of values stays the same and the reader keeps its place.
void PlayerHealth::onStreamWrite(hv::StreamWriter& out) {
    hv::Ref<GameManager> gm = GameManager::instance(world());
    out.send(health());
    out.send(startingHealth);
    out.send(gm ? gm->gold : 0);
    out.send(gm ? gm->gameData.win_Count_Start : 0);
    out.send(gm ? gm->level_Count : 1);
}

void PlayerHealth::onStreamRead(hv::StreamReader& in) {
    // The stream is outside input: a health that is not finite keeps the value before it.
    setHealth(hv::sat::finite(in.nextFloat(health()), health()));
    // A maximum that is not finite is replaced by the current one, for the same reason as the
    // health.
    startingHealth = hv::sat::finite(in.nextFloat(startingHealth), startingHealth);
    // These three are taken from the stream even when there is no game manager to store them, so
    // reading always consumes what the writer sent.
    const int32_t gold = in.nextInt();
    const int32_t winCount = in.nextInt();
    const int32_t level = in.nextInt();
    hv::Ref<GameManager> gm = GameManager::instance(world());
    if (gm) {
        // The writer is the opponent: the fields of its role are filled.
        hv::Network* net = hv::Network::of(world());
        // When this device is the master, the writer is the client and the client fields are
        // filled; otherwise, also without a network object, the master fields are.
        const bool readerIsMaster = net && net->isMasterClient();
        const int32_t shownHealth = levels::truncate(health());
        (readerIsMaster ? gm->other_Gold_Client : gm->other_Gold_Master) = gold;
        (readerIsMaster ? gm->other_Win_Count_Client : gm->other_Win_Count_Master) = winCount;
        (readerIsMaster ? gm->other_Health_Client : gm->other_Health_Master) = shownHealth;
        (readerIsMaster ? gm->other_Level_Client : gm->other_Level_Master) = level;
        // Called after all four fields are stored, so whatever reacts to it finds one complete set
        // of values.
        gm->OtherInfoReceived();
    }
    setSlider(startingHealth, health());
}

void PlayerHealth::reflect(hv::ClassBuilder<PlayerHealth>& c) {
    c.field("healthSlider", &PlayerHealth::healthSlider)
        .field("deathClip", &PlayerHealth::deathClip)
        .field("hitClip", &PlayerHealth::hitClip)
        .field("hitEffect", &PlayerHealth::hitEffect)
        .field("itemPickUpClip", &PlayerHealth::itemPickUpClip)
        .field("playerAudioPlayer", &PlayerHealth::playerAudioPlayer)
        .field("playerAnimator", &PlayerHealth::playerAnimator)
        .field("playerMovement", &PlayerHealth::playerMovement)
        .field("playerShooter", &PlayerHealth::playerShooter)
        .field("isSynchronized", &PlayerHealth::isSynchronized)
        .method("Level_Data_Setup", &PlayerHealth::Level_Data_Setup)
        .method("ShowBloodScreen", &PlayerHealth::ShowBloodScreen);
}

}  // namespace game
