/*
 * Checks a camera that trails an object, and the projection that turns world points into points on
 * the reference screen. The camera tests place objects in the fixture's world, tick a frame and
 * read where the camera stands and looks. The projection is tried first with a view filled in by
 * hand, then through the camera the world holds active.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "UiTestSupport.h"
#include "platform/camera/FollowCamera.h"
#include "platform/ui/ScreenPoint.h"

namespace hv::test {
namespace {

// Serves world positions and screen points alike: x and y may be off by a hundredth, since on the
// screen they run to about a thousand, while z must agree to a thousandth.
void expectNear(Vec3 found, Vec3 expected, const std::string& what) {
    EXPECT_NEAR(found.x, expected.x, 1e-2f) << what;
    EXPECT_NEAR(found.y, expected.y, 1e-2f) << what;
    EXPECT_NEAR(found.z, expected.z, 1e-3f) << what;
}

using FollowCameraTest = UiFixture;

TEST_F(FollowCameraTest, StandsAtItsTargetPlusTheOffsetAfterTheFrameAndLooksAtIt) {
    GameObject* hero = world.createObject("Hero");
    auto* cam = make<FollowCamera>("Camera");
    cam->follow = Ref<GameObject>(hero);
    cam->lookAt = Ref<GameObject>(hero);
    cam->followOffset = {0, 10, -10};
    world.tick(0.02f);
    // The hero moves before the tick, and the camera must be at the new place after that same
    // frame: {5, 0, 5} + {0, 10, -10} = {5, 10, -5}.
    hero->setPosition({5, 0, 5});
    world.tick(0.02f);
    expectNear(cam->gameObject().position(), {5, 10, -5}, "position");
    const Vec3 forward = cam->gameObject().forward();
    expectNear(forward, Vec3{0, -1, 1}.normalized(), "looks at the hero");

    // A target that is gone leaves the camera where it was.
    world.destroy(hero);
    world.tick(0.02f);
    expectNear(cam->gameObject().position(), {5, 10, -5}, "target gone");
}

TEST_F(FollowCameraTest, ActiveCameraIsTheFirstEnabledOneOnAShownObject) {
    auto* hidden = make<FollowCamera>("Hidden");
    hidden->gameObject().setActive(false);
    auto* disabled = make<FollowCamera>("Disabled");
    disabled->setEnabled(false);
    EXPECT_EQ(FollowCamera::active(world), nullptr);
    auto* live = make<FollowCamera>("Live");
    EXPECT_EQ(FollowCamera::active(world), live);
}

TEST_F(FollowCameraTest, FieldOfViewStaysWithinAUsableRange) {
    auto* cam = make<FollowCamera>("Camera");
    for (auto [in, out] : {std::pair{30.0f, 30.0f}, {0.0f, 1.0f}, {400.0f, 179.0f}}) {
        cam->setFieldOfView(in);
        EXPECT_FLOAT_EQ(cam->fieldOfView(), out) << in;
    }
}

TEST(ScreenPoint, PerspectiveProjectionOntoTheReferenceScreen) {
    CameraView view;
    view.position = {0, 0, -10};
    view.fieldOfView = 90;  // the screen's top edge is as far up as the point is ahead
    // Expected z is the distance ahead, negative behind the camera. At 90 degrees and 20 ahead, 20
    // units span the half height of 540, so 10 to the right is 270 and x is 960 + 270 = 1230.
    struct Case {
        const char* what;
        Vec3 world;
        Vec3 expected;
    } cases[] = {
        {"straight ahead", {0, 0, 0}, {960, 540, 10}},
        {"top edge", {0, 10, 0}, {960, 1080, 10}},
        {"right, twice as far", {10, 0, 10}, {1230, 540, 20}},
        {"behind", {0, 0, -20}, {960, 540, -10}},
    };
    for (const Case& c : cases)
        expectNear(projectToScreen(view, c.world), c.expected, c.what);

    view.rotation = Quat::euler(0, 90, 0);  // looking along +X
    expectNear(projectToScreen(view, {10, 0, -10}), {960, 540, 10}, "turned camera");
}

TEST_F(FollowCameraTest, ScreenPointsAreSeenThroughTheActiveCamera) {
    expectNear(worldToScreenPoint(world, {0, 0, 10}), {960, 540, 10}, "no camera: from the origin");
    auto* cam = make<FollowCamera>("Camera");
    cam->gameObject().setPosition({0, 0, -10});
    cam->setFieldOfView(90);
    expectNear(worldToScreenPoint(world, {0, 10, 0}), {960, 1080, 10}, "through the camera");
}

}  // namespace
}  // namespace hv::test
