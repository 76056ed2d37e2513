/*
 * Checks that a shake sets the camera's two gains at once and that a delayed reset later puts the
 * idle values back. The fixture creates the camera and the Shake and runs one tick so that the
 * component has started. Two further tests use bare worlds, as they need another creation order or
 * no camera.
 */
#include "feedback/Shake.h"
#include "feedback/FeedbackWorld.h"

namespace game {
namespace {

struct ShakeTest : test::FeedbackWorld {
    hv::FollowCamera* camera = nullptr;
    Shake* shake = nullptr;

    void SetUp() override {
        camera = make("CM vcam1")->addComponent<hv::FollowCamera>();
        shake = make("GameManager")->addComponent<Shake>();
        world.tick(0.02f);  // starts: idle sway
    }
    // The label is printed on failure, which tells apart the several checks a test makes over
    // time.
    void expectGains(float amplitude, float frequency, const char* when) {
        EXPECT_FLOAT_EQ(camera->amplitudeGain(), amplitude) << when;
        EXPECT_FLOAT_EQ(camera->frequencyGain(), frequency) << when;
    }
};

TEST_F(ShakeTest, FindsTheCameraAndStartsWithTheIdleSway) {
    EXPECT_EQ(shake->_virtualCamera.get(), camera);
    EXPECT_EQ(shake->_perlin.get(), camera);
    expectGains(0.1f, 1, "after start");
}

TEST_F(ShakeTest, ShakesForTheDurationThenFallsBackToIdle) {
    shake->ShakeCamera(0.4f, 2, 10);
    expectGains(2, 10, "at once");
    run(0.36f);
    expectGains(2, 10, "before its time is up");
    // The two runs add up to 0.42 s, one frame past the 0.4 s asked for.
    run(0.06f);
    expectGains(0.1f, 1, "after 0.4 s");
}

TEST_F(ShakeTest, OneArgumentUsesTheDefaultGains) {
    shake->DefaultShakeAmplitude = 0.7f;
    shake->ShakeCamera(0.5f);
    expectGains(0.7f, 10, "default shake");
    run(0.54f);
    expectGains(0.1f, 1, "after it");
}

TEST_F(ShakeTest, LaterShakeOverwritesButTheEarlierResetEndsIt) {
    shake->ShakeCamera(0.4f, 2, 10);
    run(0.2f);
    shake->ShakeCamera(0.7f, 3.3f, 11);
    expectGains(3.3f, 11, "power shake during the normal one");
    run(0.16f);
    expectGains(3.3f, 11, "until the normal shake's time");
    run(0.06f);
    expectGains(0.1f, 1, "normal shake's reset ends the power shake");
    run(0.6f);
    expectGains(0.1f, 1, "power shake's own reset changes nothing");
}

TEST_F(ShakeTest, IdleValuesAreReadWhenResetting) {
    // Changed after the component has started, so values remembered from the start would fail.
    shake->IdleAmplitude = 0.3f;
    shake->IdleFrequency = 2;
    shake->ShakeCamera(0.1f, 1, 1);
    run(0.14f);
    expectGains(0.3f, 2, "reset uses the current idle values");
}

TEST(ShakeLateCamera, FindsACameraCreatedAfterIt) {
    hv::World world{test::feedbackRegistry(), hv::test::quietConfig()};
    Shake* shake = world.createObject("GameManager")->addComponent<Shake>();
    // The camera does not exist when the Shake is added, so the search has to succeed by the first
    // tick.
    auto* camera = world.createObject("CM vcam1")->addComponent<hv::FollowCamera>();
    world.tick(0.02f);
    EXPECT_FLOAT_EQ(camera->amplitudeGain(), 0.1f);
    shake->ShakeCamera(1, 4.4f, 14);
    EXPECT_FLOAT_EQ(camera->frequencyGain(), 14);
}

TEST(ShakeNoCamera, DoesNothingWithoutACamera) {
    hv::World world{test::feedbackRegistry(), hv::test::quietConfig()};
    Shake* shake = world.createObject("GameManager")->addComponent<Shake>();
    world.tick(0.02f);
    shake->ShakeCamera(0.1f, 2, 2);
    // Ten frames make 0.2 s, long enough for the reset due at 0.1 s to run without a camera too.
    for (int i = 0; i < 10; ++i)
        world.tick(0.02f);
    EXPECT_FALSE(shake->_virtualCamera);
}

}  // namespace
}  // namespace game
