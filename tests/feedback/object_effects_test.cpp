/*
 * Drives small object behaviours in a world where time passes only through tick, and then looks at
 * the position, text or active state they leave behind. Timed effects are checked shortly before
 * and shortly after they are due, because run works in whole frames of 0.02 s and an effect can
 * only land on a frame. References are assigned before the first tick or activation that makes a
 * component use them. Tests that expect an object to vanish hold an hv::Ref, which turns false
 * once its object is gone.
 */
#include "feedback/AnotherController.h"
#include "feedback/AutoActiveFalse.h"
#include "feedback/CountDownCtrl.h"
#include "feedback/FeedbackWorld.h"
#include "feedback/HpMove.h"
#include "feedback/ImageTextCtrl.h"
#include "feedback/Rotator.h"
#include "platform/ui/Text.h"

namespace game {
namespace {

using ObjectEffects = test::FeedbackWorld;

// The bar stays at the owner's position plus (-0.6, 0.3, -0.6): an owner at (1, 0, 1) gives (0.4,
// 0.3, 0.4).
TEST_F(ObjectEffects, HealthBarFollowsWithoutTurning) {
    hv::GameObject* owner = make("Soldier");
    owner->setPosition({1, 0, 1});
    hv::GameObject* bar = make("HpBar");
    bar->setEulerAngles({30, 0, 0});
    // Taken before the component exists, as this is the rotation the bar must return to.
    const hv::Quat startRotation = bar->rotation();
    auto* hp = bar->addComponent<HpMove>();
    hp->player = owner;
    world.tick(0.02f);
    EXPECT_EQ(hp->hpTransform.get(), bar);
    EXPECT_NEAR(bar->position().x, 0.4f, 1e-5);
    EXPECT_NEAR(bar->position().y, 0.3f, 1e-5);
    EXPECT_NEAR(bar->position().z, 0.4f, 1e-5);

    owner->setPosition({5, 2, -1});
    // Both objects are turned. The owner's turn must not swing the offset around, and the bar's
    // own turn must be undone.
    owner->setEulerAngles({0, 90, 0});
    bar->setEulerAngles({0, 45, 0});
    world.tick(0.02f);
    EXPECT_NEAR(bar->position().x, 4.4f, 1e-5);
    EXPECT_NEAR(bar->position().y, 2.3f, 1e-5);
    EXPECT_NEAR(bar->position().z, -1.6f, 1e-5);
    EXPECT_NEAR(bar->rotation().x, startRotation.x, 1e-5);
    EXPECT_NEAR(bar->rotation().y, startRotation.y, 1e-5);
    EXPECT_NEAR(bar->rotation().w, startRotation.w, 1e-5);
}

TEST_F(ObjectEffects, HealthBarGoesInTheFrameItsOwnerIsDestroyed) {
    hv::GameObject* owner = make("Soldier");
    hv::GameObject* bar = make("HpBar");
    bar->addComponent<HpMove>()->player = owner;
    world.tick(0.02f);
    // The owner is destroyed while the frame is running, and the bar must be gone by the end of
    // that same tick, not one frame later.
    auto* killer = make("killer")->addComponent<test::DestroyOnUpdate>();
    killer->target = owner;
    hv::Ref<hv::GameObject> barRef = bar;
    world.tick(0.02f);
    EXPECT_FALSE(barRef);
}

TEST_F(ObjectEffects, HealthBarWithoutOwnerRemovesItself) {
    hv::Ref<hv::GameObject> bar = make("HpBar");
    bar->addComponent<HpMove>();
    world.tick(0.02f);
    EXPECT_FALSE(bar);
}

TEST_F(ObjectEffects, CountDownShowsFourteenFirstAndStopsAtZero) {
    auto* text = make("countText")->addComponent<hv::Text>();
    auto* ctrl = make("countDown")->addComponent<CountDownCtrl>();
    ctrl->countDown_text = text;
    world.tick(0.02f);
    EXPECT_EQ(text->text(), "14");
    // Adds up to 0.98 s, just short of the first step. The next 0.04 s crosses one second and
    // shows 13, and 13 s more bring it to 0.
    run(0.96f);
    EXPECT_EQ(text->text(), "14");
    run(0.04f);
    EXPECT_EQ(text->text(), "13");
    run(13);
    EXPECT_EQ(text->text(), "0");
    EXPECT_FALSE(ctrl->isInvoking("CountDownTimer"));
    // Three further seconds would reach -3 if the repeating call had not been cancelled.
    run(3);
    EXPECT_EQ(ctrl->countDownTime, 0);
    EXPECT_EQ(text->text(), "0");
}

TEST_F(ObjectEffects, ImageTextHidesItsTargetAfterItsTime) {
    hv::GameObject* shown = make("infoImage");
    // The controller sits on a separate object, so hiding the image does not deactivate the
    // controller.
    auto* ctrl = make("ctrl")->addComponent<ImageTextCtrl>();
    ctrl->displayedText = shown;
    run(2.9f);
    EXPECT_TRUE(shown->activeSelf());
    run(0.2f);
    EXPECT_FALSE(shown->activeSelf());
    // Enabled again: another countdown with the current time.
    shown->setActive(true);
    // Set before enabling, since that is when the new countdown begins. The image must then go
    // between 0.9 s and 1.1 s.
    ctrl->disappearedTime = 1;
    ctrl->setEnabled(false);
    ctrl->setEnabled(true);
    run(0.9f);
    EXPECT_TRUE(shown->activeSelf());
    run(0.2f);
    EXPECT_FALSE(shown->activeSelf());
}

TEST_F(ObjectEffects, AutoActiveFalseHidesTwoSecondsAfterEachShow) {
    hv::GameObject* popup = make("popup");
    popup->addComponent<AutoActiveFalse>();
    // The second round shows that activating the popup again starts a fresh two seconds, although
    // the popup was hidden by its own component.
    for (int round = 0; round < 2; ++round) {
        run(1.9f);
        EXPECT_TRUE(popup->activeSelf()) << "round " << round;
        run(0.2f);
        EXPECT_FALSE(popup->activeSelf()) << "round " << round;
        popup->setActive(true);
    }
}

TEST_F(ObjectEffects, AnotherControllerMirrorsItsEnabledState) {
    hv::GameObject* other = make("other");
    other->setActive(false);
    hv::GameObject* holder = make("holder");
    // The holder is inactive while the component is added, so the component is not enabled before
    // anotherObj has been assigned.
    holder->setActive(false);
    auto* ctrl = holder->addComponent<AnotherController>();
    ctrl->anotherObj = other;
    holder->setActive(true);
    EXPECT_TRUE(other->activeSelf());
    ctrl->setEnabled(false);
    EXPECT_FALSE(other->activeSelf());
    ctrl->setEnabled(true);
    EXPECT_TRUE(other->activeSelf());
    // Deactivating the holder must have the same effect as disabling the component itself.
    holder->setActive(false);
    EXPECT_FALSE(other->activeSelf());
}

TEST_F(ObjectEffects, RotatorTurnsAboutItsOwnUpAxis) {
    hv::GameObject* spinner = make("coin");
    auto* rot = spinner->addComponent<Rotator>();
    run(0.5f);
    // 30 degrees in half a second means a default speed of 60 degrees per second.
    EXPECT_NEAR(spinner->eulerAngles().y, 30, 1e-2);
    // Tipped over on its side, its own up axis is the world's x axis: the turn leaves that axis alone.
    spinner->setRotation(hv::Quat::euler(0, 0, 90));
    const hv::Vec3 upBefore = spinner->up();
    rot->rotationSpeed = 90;
    run(1);
    const hv::Vec3 upAfter = spinner->up();
    EXPECT_NEAR(upAfter.x, upBefore.x, 1e-3);
    EXPECT_NEAR(upAfter.y, upBefore.y, 1e-3);
    EXPECT_NEAR(upAfter.z, upBefore.z, 1e-3);
    const hv::Vec3 fwd = spinner->forward();
    // A turn about the world's up axis would have swung forward sideways instead.
    EXPECT_NEAR(std::abs(fwd.y), 1, 1e-3);
}

}  // namespace
}  // namespace game
