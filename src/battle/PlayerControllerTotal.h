// The hero's movement and button controller: steers the commander by the on-screen joystick in the
// physics step, fires the attack animation triggers, scales the walking speed by the commander's
// level, and puts the hero on its side's layer with its side marks.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace hv {
class Animator;
class Joystick;
class Rigidbody;
}  // namespace hv

namespace game {

class PlayerControllerTotal : public hv::Behaviour {
public:
    float movespeed = 5;
    // A B or C animation was started and may not restart yet.
    bool isAttackButtunPushed = false;
    hv::Ref<hv::Joystick> variableJoystick;
    hv::Ref<hv::Rigidbody> rb;
    // h takes the joystick's vertical axis, v its horizontal one.
    float h = 0;
    float v = 0;
    float coolTimeOfPilSal = 2;
    hv::Ref<hv::Animator> animator;
    hv::Quat initRotation;
    hv::Ref<hv::GameObject> flagObject_Crown;
    hv::Ref<hv::GameObject> flagObject_Skull;
    hv::Ref<hv::GameObject> fillObject;
    std::vector<std::string> animations{"Attack", "Active", "Passive"};
    bool isSinglePlay = false;
    // Computer-controlled heroes of a single-player stage; they ignore the joystick.
    bool isMyTeamPlayer = false;
    bool isEnemyTeamPlayer = false;

    // This device's own commander in online battles (a per-world slot); null when none.
    static hv::GameObject* LocalPlayerInstance(const hv::World& world);

    void PushAttack();
    void PushPassive();
    void PushActive();
    // Clears isAttackButtunPushed; called by name after the B or C animation's lock.
    void DontPushBtn();
    // start_speed x 1.005^(L-1) for the battle controller's level L (L < 1: start_speed / 1.005).
    float Level_Speed_Setup(float start_speed);
    // The joystick steers this hero now: not over, not waiting, this device's, not computer-controlled.
    bool isJoystickControlled() const;

    void awake() override;
    void start() override;
    void update() override;
    void fixedUpdate() override;

    static void reflect(hv::ClassBuilder<PlayerControllerTotal>& c);

private:
    hv::Ref<hv::GameObject> localPlayerInstanceRef() const;
    void setupLayer();
    void setupSideMarks();
    bool wasDriving_ = false;
};

// The crown's health-bar fill: orange.
inline constexpr hv::Color kCrownFillColor{1.0f, 0.5647059f, 0.0f, 1.0f};
inline constexpr hv::Color kSkullFillColor{0.0f, 0.0f, 1.0f, 1.0f};

}  // namespace game
