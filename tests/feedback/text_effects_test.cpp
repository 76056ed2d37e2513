/*
 * Steps the text and label effects frame by frame and compares scale, colour, height and
 * visibility with values worked out from the elapsed time. Several effects draw a frame from the
 * time gathered before it, so the first frame shows time 0 and the expected values lag one frame
 * behind the ticks. Effects that hide their own object are shown again to check that they restart
 * from the beginning. BounceEffect's curve is also tested as a plain function, without a world.
 */
#include "feedback/BiggerEffect.h"
#include "feedback/BlinkingCtrl.h"
#include "feedback/BounceEffect.h"
#include "feedback/FadeOutEffect.h"
#include "feedback/FeedbackWorld.h"
#include "feedback/SlidingTextEffect.h"
#include "platform/ui/Text.h"

namespace game {
namespace {

using TextEffects = test::FeedbackWorld;

// With speed 5 and a half-time of 0.2 s the scale climbs as 1 + 5t to 2, comes back down by 0.4 s
// and then rests at 1. At 0.3 s it is halfway down, at 1.5.
TEST(BounceCurve, UpAndBackWithTheDefaults) {
    struct Case {
        float time, scale;
    };
    const Case cases[] = {{0, 1}, {0.1f, 1.5f}, {0.2f, 2}, {0.3f, 1.5f}, {0.4f, 1}, {0.5f, 1}, {3, 1}};
    for (const auto& c : cases)
        EXPECT_NEAR(BounceEffect::scaleAt(c.time, 5, 0.2f), c.scale, 1e-5) << "at " << c.time;
}

TEST_F(TextEffects, BouncePulsesOnceAndReplaysOnReset) {
    hv::GameObject* label = make("label");
    auto* bounce = label->addComponent<BounceEffect>();
    float seen[6];
    for (float& s : seen) {
        world.tick(0.1f);
        s = label->localScale().x;
    }
    // Each frame shows the time before the frame's own duration is added.
    const float expected[] = {1, 1.5f, 2, 1.5f, 1, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(seen[i], expected[i], 1e-4) << "frame " << i;
    EXPECT_EQ(label->localScale().y, label->localScale().x);
    // After the reset the first tick shows time 0 again and the second shows 0.1 s, which gives
    // 1.5.
    bounce->resetAnim();
    world.tick(0.1f);
    world.tick(0.1f);
    EXPECT_NEAR(label->localScale().z, 1.5f, 1e-4);
}

TEST_F(TextEffects, BiggerGrowsThenHidesAndStartsSmallAgain) {
    hv::GameObject* label = make("label");
    auto* bigger = label->addComponent<BiggerEffect>();
    frames(10, 0.25f);
    EXPECT_TRUE(label->activeSelf());
    // The tenth frame shows the 2.25 s gathered by the nine before it, so the scale is 1 + 2.25.
    EXPECT_NEAR(label->localScale().x, 3.25f, 1e-4);
    world.tick(0.25f);
    EXPECT_FALSE(label->activeSelf()) << "hidden once past 2.5 s";
    // Scale and time are already put back when the label hides, so showing it again needs no
    // separate reset.
    EXPECT_EQ(label->localScale(), hv::Vec3::one());
    EXPECT_EQ(bigger->time, 0);
    label->setActive(true);
    world.tick(0.25f);
    EXPECT_NEAR(label->localScale().x, 1, 1e-4);
}

struct FadeCase {
    const char* text;
    hv::Color color;
};

TEST_F(TextEffects, FadeColourByKindHalfOpacityHalfWayThenHides) {
    const FadeCase cases[] = {{"-25", FadeOutEffect::kDamageColor}, {"+10", FadeOutEffect::kOtherColor}};
    for (const auto& c : cases) {
        hv::GameObject* label = make("label");
        auto* text = label->addComponent<hv::Text>();
        text->setText(c.text);
        auto* fade = label->addComponent<FadeOutEffect>();
        world.tick(0.25f);
        EXPECT_EQ(text->color(), (hv::Color{c.color.r, c.color.g, c.color.b, 1})) << c.text;
        world.tick(0.25f);
        world.tick(0.25f);
        EXPECT_NEAR(text->color().a, 0.5f, 1e-5) << c.text;
        EXPECT_EQ(fade->isDamageText, c.text[0] == '-') << c.text;
        world.tick(0.25f);
        EXPECT_TRUE(label->activeSelf()) << c.text;
        world.tick(0.25f);
        EXPECT_FALSE(label->activeSelf()) << c.text << " hides after the fade time";
        // Shown again it starts one frame into its fade.
        label->setActive(true);
        world.tick(0.25f);
        EXPECT_NEAR(text->color().a, 0.75f, 1e-5) << c.text;
        // The label is removed and the world stepped once before the next kind, so each case runs
        // with a label of its own.
        world.destroy(label);
        world.tick(0.01f);
    }
}

// The colour is chosen anew in each frame, so red goes from 0 to 1 when the sign changes, while
// the fade carries on to 0.9 and does not restart.
TEST_F(TextEffects, FadeFollowsTheTextAsItChanges) {
    hv::GameObject* label = make("label");
    auto* text = label->addComponent<hv::Text>();
    text->setText("+5");
    label->addComponent<FadeOutEffect>();
    world.tick(0.1f);
    EXPECT_EQ(text->color().r, 0);
    text->setText("-5");
    world.tick(0.1f);
    EXPECT_EQ(text->color().r, 1);
    EXPECT_NEAR(text->color().a, 0.9f, 1e-5);
}

TEST_F(TextEffects, SlidingTextRisesByASumNotAProduct) {
    const float rates[] = {30, 60};
    for (float fps : rates) {
        hv::GameObject* holder = make("Text(Clone)");
        holder->setPosition({2, 1, 3});
        auto* text = holder->addComponent<hv::Text>();
        auto* slide = holder->addComponent<SlidingTextEffect>();
        slide->moving_text = text;
        EXPECT_EQ(slide->moveSpeed, 4) << "set when enabled";
        EXPECT_EQ(slide->destroyTime, 0.5f);
        frames(3, 1 / fps);
        // The speed and the frame time are added, not multiplied. At 30 fps three frames rise 3 *
        // (4 + 1/30) = 12.1, where a product would give 0.4, so the climb depends mainly on the
        // number of frames.
        const float perFrame = 4 + 1 / fps;
        EXPECT_NEAR(holder->position().y, 1 + 3 * perFrame, 1e-4) << fps << " fps";
        EXPECT_EQ(holder->position().x, 2);
        EXPECT_EQ(holder->position().z, 3);
        EXPECT_NEAR(slide->destroyTime, 0.5f - 3 / fps, 1e-5);
        world.destroy(holder);
        world.tick(0.01f);
    }
}

TEST_F(TextEffects, SlidingTextSpeedIsResetWheneverEnabled) {
    hv::GameObject* holder = make("Text(Clone)");
    auto* slide = holder->addComponent<SlidingTextEffect>();
    // Both fields are moved off their starting values, and enabling must overwrite them without a
    // tick.
    slide->moveSpeed = 10;
    slide->destroyTime = -3;
    slide->setEnabled(false);
    slide->setEnabled(true);
    EXPECT_EQ(slide->moveSpeed, 4);
    EXPECT_EQ(slide->destroyTime, 0.5f);
}

TEST_F(TextEffects, BlinkShowsHalfASecondAndEndsHidden) {
    hv::GameObject* blinking = make("pressText");
    auto* ctrl = make("blinker")->addComponent<BlinkingCtrl>();
    ctrl->readText = blinking;
    // Two cycles of half a second shown and half a second hidden end at 2 s. The later samples
    // check that the text stays hidden.
    ctrl->count_end = 2;
    struct Sample {
        float at;
        bool shown;
    };
    // Sampled a quarter second into each half.
    const Sample samples[] = {{0.25f, true},  {0.75f, false}, {1.25f, true}, {1.75f, false},
                              {2.25f, false}, {2.75f, false}, {3.25f, false}};
    float now = 0;
    for (const auto& s : samples) {
        // Sample times are absolute but run takes a duration, so only the difference is stepped.
        // Rounding to whole frames shifts a sample by about a hundredth of a second, far less than
        // the quarter second to the next change.
        run(s.at - now);
        now = s.at;
        EXPECT_EQ(blinking->activeSelf(), s.shown) << "at " << s.at;
    }
}

TEST_F(TextEffects, BlinkHidesAtStartEvenWithNoCycles) {
    hv::GameObject* blinking = make("pressText");
    auto* ctrl = make("blinker")->addComponent<BlinkingCtrl>();
    ctrl->readText = blinking;
    // With no cycles to run, only the hiding at the start can make the object inactive.
    ctrl->count_end = 0;
    run(1);
    EXPECT_FALSE(blinking->activeSelf());
}

}  // namespace
}  // namespace game
