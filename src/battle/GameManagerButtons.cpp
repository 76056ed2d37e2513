// The battle controller's three attack buttons, their cooldown bars and delayed returns, the
// soldier-return bar and the red flash of the power and special attacks.
#include "battle/Attack.h"
#include "battle/BattleText.h"
#include "battle/GameManager.h"
#include "battle/PlayerControllerTotal.h"
#include "battle/UIManager.h"
#include "feedback/Shake.h"
#include "platform/camera/FollowCamera.h"
#include "platform/core/Saturating.h"
#include "platform/core/World.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace game {

namespace {

// Runs the three attack buttons: a press passes the attack to the commander and the Attack
// component, hides all three buttons and schedules their return with delayed calls. The power and
// special presses also zero their elapsed time and restart a routine that fills a bar frame by
// frame, then blinks an icon. The presses rely on the cooldown lengths and the number of specials
// that CalculatorByLevel works out from level, hero and items. The bars and the buttons' returns
// run side by side on the same lengths, and neither waits for the other.
constexpr float kSpecialZoomFieldOfView = 30;

// Attack intervals of a hero without an Attack component.
constexpr float kDefaultNormalInterval = 0.3f;
constexpr float kDefaultPowerInterval = 2;
constexpr float kDefaultPilsalInterval = 3;

// The maximum goes in before the value, so that the value is measured against the new range and
// not against the one left from the last call.
void setBar(const hv::Ref<hv::Slider>& bar, float maximum, float value) {
    if (!bar) return;
    bar->setMaxValue(maximum);
    bar->setValue(value);
}

}  // namespace

void GameManager::setButtonShown(const hv::Ref<hv::GameObject>& button, bool shown) {
    if (button) button->setActive(shown);
}

void GameManager::hideAttackButtons() {
    setButtonShown(Btn_A, false);
    setButtonShown(Btn_B, false);
    setButtonShown(Btn_C, false);
}

float GameManager::normalInterval() const {
    return attack ? attack->timeBetFire_normal : kDefaultNormalInterval;
}

void GameManager::Push_A_Btn() {
    if (isGameOver_) return;
    if (playerControllerTotal) playerControllerTotal->PushAttack();
    if (attack) attack->Fire("Normal");
    if (shake) shake->ShakeCamera(0.4f, 2.0f, 10.0f);
    hideAttackButtons();
    const float normal = normalInterval();
    invoke("ButtonOn_A", normal);
    invoke("ButtonOn_B", normal);
    if (remainPilsalCount > 0) invoke("ButtonOn_C", normal);
}

void GameManager::Push_B_Btn() {
    if (isGameOver_) return;
    if (playerControllerTotal) playerControllerTotal->PushPassive();
    if (attack) attack->Fire("Power");
    startCoroutine(ShowAttackeImage());
    if (shake) shake->ShakeCamera(0.7f, 3.3f, 11.0f);
    hideAttackButtons();
    // Cal_CoolTime_Power counts on from this field and does not reset it. Left at the end of the
    // last cooldown, it would end the loop at once and go straight to the blinking.
    nowPowerCoolTime = 0;
    // One bar, one routine: a second press (B can return early through A) restarts the count.
    stopCoroutine(powerRoutine_);
    powerRoutine_ = startCoroutine(Cal_CoolTime_Power(maxPowerCoolTime));
    // B waits for the whole power cooldown while A needs just the normal interval: with a cooldown
    // of 7 s and no Attack component, A is back after 0.3 s and B after 7 s.
    invoke("ButtonOn_B", maxPowerCoolTime);
    invoke("ButtonOn_A", normalInterval());
    if (remainPilsalCount > 0) invoke("ButtonOn_C", maxPowerCoolTime);
}

void GameManager::Push_C_Btn() {
    if (isGameOver_) return;
    if (playerControllerTotal) playerControllerTotal->PushActive();
    if (attack) attack->Fire("PilSal");
    startCoroutine(ShowAttackeImage());
    if (shake) shake->ShakeCamera(1.4f, 4.4f, 14.0f);
    hideAttackButtons();
    // Lowered before the text and the tests below, which must see the number left after this shot.
    remainPilsalCount = hv::sat::sub(remainPilsalCount, 1);
    if (remainPilsalCountText) remainPilsalCountText->setText(std::to_string(remainPilsalCount));
    nowPilsalCoolTime = 0;
    const float normal = normalInterval();
    invoke("ButtonOn_A", normal);
    invoke("ButtonOn_B", normal);
    // Nothing in this method sets the view back; ButtonOn_A, due after the normal interval, calls
    // FovSettingOfCamera.
    if (auto ui = UIManager::instance(world()); ui && ui->followCam)
        ui->followCam->setFieldOfView(kSpecialZoomFieldOfView);
    // Stopped before the early return too: after the last special a routine still running would go
    // on filling the bar that is set to 0 below.
    stopCoroutine(pilsalRoutine_);
    if (remainPilsalCount <= 0) {
        if (pilsalCoolTimeSlider) pilsalCoolTimeSlider->setValue(0);
        return;
    }
    pilsalRoutine_ = startCoroutine(Cal_CoolTime_Pilsal(maxPilsalCoolTime));
    invoke("ButtonOn_C", maxPilsalCoolTime);
}

void GameManager::ButtonOn_A() {
    if (auto ui = UIManager::instance(world())) ui->FovSettingOfCamera();
    setButtonShown(Btn_A, true);
}

void GameManager::ButtonOn_B() {
    setButtonShown(Btn_B, true);
}

void GameManager::ButtonOn_C() {
    // The last special may have been used since this call was scheduled, so the count is tested
    // again when the call arrives.
    if (remainPilsalCount > 0) setButtonShown(Btn_C, true);
}

void GameManager::CalculatorByLevel(float levelCount, bool isHaveItem) {
    (void)isHaveItem;
    AddScore(0);
    AddLevel(0);
    const float power = attack ? attack->timeBetFire_power : kDefaultPowerInterval;
    const float pilsal = attack ? attack->timeBetFire_pilsal : kDefaultPilsalInterval;
    const int32_t baseSpecials = attack ? attack->magAmmo : 0;

    // With no Attack component and intensity_by_Level at 10, the power cooldown is 2 + 5 - 1 = 6 s
    // and the special one 3 + 15 - 2 = 16 s. The timer item then takes a fifth off the reduced
    // values: 4.8 s and 12.8 s.
    maxPowerCoolTime = power + 5 - 0.1f * intensity_by_Level;
    maxPilsalCoolTime = pilsal + 15 - 0.2f * intensity_by_Level;
    if (gameData.ishavingTimer) {
        maxPowerCoolTime *= 0.8f;
        maxPilsalCoolTime *= 0.8f;
        world().log().info(logline::TimerItem);
    }
    // Value equals maximum, so both bars start full.
    setBar(powerCoolTimeSlider, maxPowerCoolTime, maxPowerCoolTime);
    setBar(pilsalCoolTimeSlider, maxPilsalCoolTime, maxPilsalCoolTime);

    // The limits belong to the higher step: level 4 gives 1 extra special, 5 gives 2, 10 gives 3
    // and 20 gives 4. A hero with a base of 2 at level 12 starts with 5, or 7 with the clover.
    int32_t extra = 4;
    if (levelCount < 5)
        extra = 1;
    else if (levelCount < 10)
        extra = 2;
    else if (levelCount < 20)
        extra = 3;
    // The base count is the hero template's: saturated, like every number from a data file.
    remainPilsalCount = hv::sat::add(baseSpecials, extra);
    if (gameData.ishavingClover) {
        remainPilsalCount = hv::sat::add(remainPilsalCount, 2);
        world().log().info(logline::CloverItem);
    }
    if (remainPilsalCountText) remainPilsalCountText->setText(std::to_string(remainPilsalCount));
}

// Six half-second steps switch the icon between empty and full, 3 s in all. The reference is taken
// by value so that the suspended routine holds its own, and it is tested after each wait because
// the image may be gone by then.
hv::Routine GameManager::blinkIcon(hv::Ref<hv::Image> icon) {
    for (int i = 0; i < 6; ++i) {
        if (icon) icon->setFillAmount(i % 2 == 0 ? 0.0f : 1.0f);
        co_await hv::wait::seconds(0.5f);
    }
    if (icon) icon->setFillAmount(1);
}

// The bar is drawn before the frame's time is added, so it starts at 0 and is never given more
// than delayedTime.
hv::Routine GameManager::Cal_CoolTime_Power(float delayedTime) {
    while (nowPowerCoolTime <= delayedTime) {
        setBar(powerCoolTimeSlider, maxPowerCoolTime, nowPowerCoolTime);
        nowPowerCoolTime += world().time().deltaTime;
        co_await hv::wait::nextFrame();
    }
    co_await blinkIcon(powerIconImage);
}

hv::Routine GameManager::Cal_CoolTime_Pilsal(float delayedTime) {
    while (nowPilsalCoolTime <= delayedTime) {
        setBar(pilsalCoolTimeSlider, maxPilsalCoolTime, nowPilsalCoolTime);
        nowPilsalCoolTime += world().time().deltaTime;
        co_await hv::wait::nextFrame();
    }
    co_await blinkIcon(pilsalIconImage);
}

// Counts on from nowReturnSoldierTime without resetting it. While gold is below zero the bar shows
// 0 and the time stands still, then goes on from where it stopped.
hv::Routine GameManager::Cal_CoolTime_Soldier(float delayedTime) {
    while (nowReturnSoldierTime <= delayedTime) {
        if (gold < 0) {
            if (returnSoldierSlider) returnSoldierSlider->setValue(0);
        } else {
            const bool running = isAllPlayerHere || isSinglePlay;
            setBar(returnSoldierSlider, delayedTime, running ? nowReturnSoldierTime : 0);
            nowReturnSoldierTime += world().time().deltaTime;
        }
        co_await hv::wait::nextFrame();
    }
}

hv::Routine GameManager::ShowAttackeImage() {
    auto ui = UIManager::instance(world());
    if (!ui || !ui->AttackScreen) co_return;
    hv::Ref<hv::Image> screen = ui->AttackScreen;
    screen->setColor({1, 0, 0, world().random().range(0.5f, 0.6f)});
    co_await hv::wait::seconds(0.1f);
    // The battle screen can be destroyed during the wait, hence the second test.
    if (screen) screen->setColor({1, 0, 0, 0});
}

}  // namespace game
