/*
 * Steps small physics worlds and compares bodies and volumes with results worked out by hand.
 * Pushes collect on a body until step() turns them into velocity, and the position then moves by
 * that new velocity. Volumes attached to a body follow it at a fixed offset and decide where an
 * explosion meets it and where it rests on the ground. Bodies and volumes are reached through
 * handles, so tests that remove a body also check what its old handle and its former volumes do
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "platform/physics/PhysicsWorld.h"

namespace hv {
namespace {

// Fifty steps make one second; the expected values below are built from this length.
constexpr float kDt = 0.02f;

// The tolerance is absolute and applies to each axis by itself.
void expectNear(Vec3 actual, Vec3 expected, float tol = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

Pose at(Vec3 p) {
    return {p, Quat::identity(), Vec3::one()};
}

// Without gravity, any change of velocity comes from the pushes under test.
BodyDesc floating(Vec3 position = {}, float mass = 1) {
    BodyDesc d;
    d.position = position;
    d.mass = mass;
    d.useGravity = false;
    return d;
}

// Pairs a mode with its formula: push, mass and step length in, change of velocity out.
struct ModeCase {
    ForceMode mode;
    const char* name;
    std::function<Vec3(Vec3 f, float m, float dt)> velocityChange;
};

// For a push of 10 along x on mass 2, the changes are 10 / 2 * 0.02 = 0.1 for Force, 5 for
// Impulse, 0.2 for Acceleration and 10 for VelocityChange. Running a second mass shows which modes
// depend on it.
TEST(PhysicsBody, ForceModesMatchTheirFormulas) {
    const ModeCase cases[] = {
        {ForceMode::Force, "Force", [](Vec3 f, float m, float dt) { return f / m * dt; }},
        {ForceMode::Impulse, "Impulse", [](Vec3 f, float m, float) { return f / m; }},
        {ForceMode::Acceleration, "Acceleration", [](Vec3 f, float, float dt) { return f * dt; }},
        {ForceMode::VelocityChange, "VelocityChange", [](Vec3 f, float, float) { return f; }},
    };
    const Vec3 force{10, -4, 2};
    for (float mass : {0.5f, 2.0f}) {
        for (const ModeCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " mass " + std::to_string(mass));
            PhysicsWorld world;
            BodyDesc d = floating({}, mass);
            // Starting in motion shows that a push adds to the velocity and does not replace it.
            d.velocity = {1, 0, 0};
            BodyId id = world.addBody(d);
            world.addForce(id, force, c.mode);
            world.step(kDt);
            Vec3 v = Vec3{1, 0, 0} + c.velocityChange(force, mass, kDt);
            expectNear(world.body(id)->velocity(), v);
            // Semi-implicit: the step moves by the new velocity.
            expectNear(world.body(id)->position(), v * kDt);
            // Applied once, then cleared.
            world.step(kDt);
            expectNear(world.body(id)->velocity(), v);
        }
    }
}

TEST(PhysicsBody, ForcesAccumulateUntilTheStep) {
    PhysicsWorld world;
    BodyId id = world.addBody(floating({}, 2));
    world.addForce(id, {4, 0, 0}, ForceMode::Impulse);
    world.addForce(id, {0, 6, 0}, ForceMode::Impulse);
    world.addForce(id, {1, 0, 0}, ForceMode::VelocityChange);
    world.body(id)->setMass(4);  // mass is read when the step applies the push
    // Nothing changes before the step, although three pushes are already waiting.
    expectNear(world.body(id)->velocity(), {});
    world.step(kDt);
    // x is 4 / 4 + 1 = 2 and y is 6 / 4 = 1.5. Dividing by the mass of 2 at the time of the calls
    // would have given 3 and 3.
    expectNear(world.body(id)->velocity(), {2, 1.5f, 0});
}

// Three bodies share one world: one falls freely, one has drag, and one is kinematic and must
// ignore both gravity and its push.
TEST(PhysicsBody, GravityDragAndKinematic) {
    PhysicsWorld world;
    BodyDesc falling;
    BodyId fall = world.addBody(falling);
    BodyDesc dragged = floating();
    dragged.useGravity = true;
    dragged.velocity = {10, 0, 0};
    dragged.drag = 2;
    BodyId drag = world.addBody(dragged);
    BodyDesc pinned;
    pinned.isKinematic = true;
    pinned.velocity = {5, 0, 0};
    BodyId kin = world.addBody(pinned);
    world.addForce(kin, {100, 0, 0}, ForceMode::VelocityChange);

    world.step(kDt);
    const float g = 9.81f;
    // Drag divides the velocity by 1 + drag * dt after gravity is added: 10 / 1.04 is about 9.615
    // along x, and -0.1962 / 1.04 about -0.189 along y.
    float vx = 10 / (1 + 2 * kDt), vy = -g * kDt / (1 + 2 * kDt);
    expectNear(world.body(drag)->velocity(), {vx, vy, 0});
    expectNear(world.body(drag)->position(), Vec3{vx, vy, 0} * kDt);
    expectNear(world.body(kin)->position(), {});
    // A kinematic body keeps the velocity it was given but is not moved by it.
    expectNear(world.body(kin)->velocity(), {5, 0, 0});

    // Starts at 1 because one step has already run, which makes ten in all.
    for (int i = 1; i < 10; ++i)
        world.step(kDt);
    // After n semi-implicit steps: v = -g n dt, y = -g dt^2 n (n + 1) / 2.
    expectNear(world.body(fall)->velocity(), {0, -g * 10 * kDt, 0});
    // 55 is 10 * 11 / 2, so the fall is 9.81 * 0.0004 * 55, about 0.216.
    expectNear(world.body(fall)->position(), {0, -g * kDt * kDt * 55, 0});
    expectNear(world.body(kin)->position(), {});

    // Turning gravity off keeps the velocity it had.
    world.body(fall)->setUseGravity(false);
    world.step(kDt);
    // Still the speed of ten steps after the eleventh: gravity added nothing, and nothing was
    // taken away.
    expectNear(world.body(fall)->velocity(), {0, -g * 10 * kDt, 0});
}

// An impulse is divided by the mass, so a mass of zero would give an infinite velocity; the world
// keeps it above zero instead.
TEST(PhysicsBody, NonPositiveMassIsClamped) {
    PhysicsWorld world;
    BodyDesc d = floating({}, 0);
    BodyId id = world.addBody(d);
    EXPECT_GT(world.body(id)->mass(), 0);
    world.addForce(id, {1, 0, 0}, ForceMode::Impulse);
    world.step(kDt);
    EXPECT_TRUE(std::isfinite(world.body(id)->velocity().x));
}

// The velocity is the expected result after one step; with unit mass and an impulse it equals the
// push itself.
struct ExplosionCase {
    const char* name;
    Vec3 bodyAt;
    bool withVolume;
    float upwards;
    Vec3 velocity;
};

TEST(PhysicsBody, ExplosionFallsOffWithDistanceToNearestVolumePoint) {
    const float a = std::sqrt(0.5f);
    // Explosion of 10 at the origin, radius 5, as an impulse on a unit mass; the body's volume is a
    // sphere of radius 0.5 around its position.
    const ExplosionCase cases[] = {
        {"nearest point halfway", {3, 0, 0}, true, 0, {5, 0, 0}},
        {"near the rim", {4.5f, 0, 0}, true, 0, {2, 0, 0}},
        {"nearest point on the rim", {5.5f, 0, 0}, true, 0, {0, 0, 0}},
        {"outside", {6, 0, 0}, true, 0, {0, 0, 0}},
        {"no volume uses the position", {2.5f, 0, 0}, false, 0, {5, 0, 0}},
        {"no volume, outside", {5.1f, 0, 0}, false, 0, {0, 0, 0}},
        {"upwards modifier tilts only the direction", {3, 0, 0}, true, 2.5f, {5 * a, 5 * a, 0}},
        {"below the centre", {0, -3, 0}, true, 0, {0, -5, 0}},
    };
    for (const ExplosionCase& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld world;
        BodyId id = world.addBody(floating(c.bodyAt));
        // Without a volume, the distance is measured to the body's own position.
        if (c.withVolume) world.addVolume(VolumeDesc::sphere({}, 0.5f), at(c.bodyAt), id);
        world.addExplosionForce(id, 10, {}, 5, c.upwards, ForceMode::Impulse);
        world.step(kDt);
        expectNear(world.body(id)->velocity(), c.velocity);
    }
}

// The first sphere starts at x = 3.5, beyond the radius of 3, so the box at 1.5 must be the one
// chosen. The disabled sphere touches the centre and would raise the push to the full 100 if it
// counted.
TEST(PhysicsBody, ExplosionUsesTheNearestOfSeveralVolumesAndDefaultMode) {
    PhysicsWorld world;
    BodyId id = world.addBody(floating({4, 0, 0}, 2));
    world.addVolume(VolumeDesc::sphere({}, 0.5f), at({4, 0, 0}), id);
    world.addVolume(VolumeDesc::box({}, {1, 1, 1}), at({2, 0, 0}), id);  // near face at x = 1.5
    VolumeDesc off = VolumeDesc::sphere({}, 0.5f);
    off.enabled = false;
    world.addVolume(off, at({0.5f, 0, 0}), id);  // disabled volumes do not count
    // Leaving out the mode means Force, so the result depends on both mass and step length.
    world.addExplosionForce(id, 100, {}, 3, 0);
    world.step(kDt);
    // 100 * (1 - 1.5 / 3) = 50 as a force on mass 2 over one step.
    expectNear(world.body(id)->velocity(), {50 / 2.0f * kDt, 0, 0});

    // The bomb's large upward modifier turns the push nearly straight up.
    world.body(id)->setVelocity({});
    // The last step moved the body by 0.5 * 0.02 = 0.01; putting it back makes the nearest
    // distance 1.5 again.
    world.setBodyPose(id, {4, 0, 0}, Quat::identity());
    world.addExplosionForce(id, 1000, {}, 3, 1000, ForceMode::Impulse);
    world.step(kDt);
    Vec3 v = world.body(id)->velocity();
    // 1000 * (1 - 1.5 / 3) = 500 as an impulse on mass 2 gives 250. The modifier of 1000 against
    // 1.5 sideways changes the direction, not this length.
    EXPECT_NEAR(v.length(), 500 / 2.0f, 0.01f);
    EXPECT_GT(v.y / v.length(), 0.999f);

    BodyDesc k = floating();
    k.isKinematic = true;
    BodyId kin = world.addBody(k);
    world.addExplosionForce(kin, 1000, {}, 3, 0, ForceMode::VelocityChange);
    world.step(kDt);
    expectNear(world.body(kin)->velocity(), {});
}

TEST(PhysicsBody, AttachedVolumesFollowTheBody) {
    PhysicsWorld world;
    BodyDesc d = floating({1, 0, 0});
    d.velocity = {50, 0, 0};
    // Any angular drag would shorten the turn, and the expected positions need exactly a quarter.
    d.angularDrag = 0;
    d.angularVelocity = {0, kPi / 2 / kDt, 0};  // a quarter turn about Y in one step
    BodyId id = world.addBody(d);
    // The pose is given in world space; with the body at (1, 0, 0), the offset kept is (0, 0, 2).
    VolumeId v = world.addVolume(VolumeDesc::sphere({}, 0.5f), at({1, 0, 2}), id);
    EXPECT_EQ(world.volumeBody(v), id);

    world.step(kDt);
    // Body at (2, 0, 0); the offset (0, 0, 2) turned a quarter about Y is (2, 0, 0).
    expectNear(world.body(id)->position(), {2, 0, 0});
    expectNear(world.volumePose(v)->position, {4, 0, 0});
    // The sphere's centre is at x = 4 and its radius 0.5, so the side facing the query point is at
    // 4.5.
    expectNear(*world.closestPoint(v, {10, 0, 0}), {4.5f, 0, 0});

    // Teleporting keeps the offset; setting the volume pose changes it.
    world.setBodyPose(id, {0, 10, 0}, Quat::identity());
    expectNear(world.volumePose(v)->position, {0, 10, 2});
    // With the body at height 10, this makes the new offset (0, 1, 0), which is why the move to 20
    // puts the volume at 21.
    world.setVolumePose(v, at({0, 11, 0}));
    world.setBodyPose(id, {0, 20, 0}, Quat::identity());
    expectNear(world.volumePose(v)->position, {0, 21, 0});

    // Removing the body leaves the volume where it is.
    EXPECT_TRUE(world.removeBody(id));
    EXPECT_EQ(world.body(id), nullptr);
    // The volume itself outlives its body; only the link is cleared.
    EXPECT_TRUE(world.volumeBody(v).isNull());
    world.step(kDt);
    expectNear(world.volumePose(v)->position, {0, 21, 0});
}

// A body's volumes leave it one by one, first, middle or last: the others keep following it, the ones
// that left stay where they were, and a new body in the removed one's slot takes none of them.
TEST(PhysicsBody, VolumesLeaveTheirBodyInAnyOrder) {
    // Together these orders take the first, the middle and the last volume out first, and vary
    // which one remains.
    const std::vector<std::vector<size_t>> orders = {{0, 1, 2}, {1, 0, 2}, {2, 1, 0}, {1, 2, 0}};
    for (const std::vector<size_t>& order : orders) {
        SCOPED_TRACE(::testing::Message() << "leaving in order " << order[0] << order[1] << order[2]);
        PhysicsWorld world;
        BodyId id = world.addBody(floating());
        std::vector<VolumeId> v;
        for (int i = 0; i < 3; ++i)
            v.push_back(world.addVolume(VolumeDesc::sphere({}, 0.5f), at({float(i), 0, 0}), id));
        std::vector<bool> attached(3, true);
        float height = 0;
        for (size_t leaving : order) {
            // An empty body handle detaches the volume and leaves its pose as it was.
            world.attachVolume(v[leaving], {});
            attached[leaving] = false;
            // The height at which this volume was let go, and where it has to stay when the body
            // moves on.
            const float before = height;
            height += 10;
            world.setBodyPose(id, {0, height, 0}, Quat::identity());
            for (size_t i = 0; i < 3; ++i) {
                const float y = world.volumePose(v[i])->position.y;
                if (attached[i]) {
                    EXPECT_NEAR(y, height, 1e-4f) << "volume " << i;
                } else if (i == leaving) {
                    EXPECT_NEAR(y, before, 1e-4f) << "volume " << i;
                }
                EXPECT_EQ(world.volumeBody(v[i]).isNull(), !attached[i]) << "volume " << i;
            }
        }
        // Attached again, in a new order, each keeping its offset from the body.
        world.attachVolume(v[order[2]], id);
        // Attaching keeps the present pose, so the offsets now differ. With order 0, 1, 2 the
        // volumes were left at heights 0, 10 and 20 and the body is at 30; moving it to 130 takes
        // volume 2 to 120 and volume 0 to 100, while volume 1 stays at 10.
        world.attachVolume(v[order[0]], id);
        std::vector<float> was;
        for (size_t i = 0; i < 3; ++i)
            was.push_back(world.volumePose(v[i])->position.y);
        world.setBodyPose(id, {0, height + 100, 0}, Quat::identity());
        EXPECT_NEAR(world.volumePose(v[order[2]])->position.y, was[order[2]] + 100, 1e-4f);
        EXPECT_NEAR(world.volumePose(v[order[0]])->position.y, was[order[0]] + 100, 1e-4f);
        EXPECT_NEAR(world.volumePose(v[order[1]])->position.y, was[order[1]], 1e-4f);
        EXPECT_TRUE(world.removeBody(id));
        BodyId next = world.addBody(floating());
        // The rest depends on the slot being reused; with a different index, it would not test
        // whether the newcomer inherits volumes.
        ASSERT_EQ(next.index, id.index);
        world.setBodyPose(next, {0, 500, 0}, Quat::identity());
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_TRUE(world.volumeBody(v[i]).isNull());
            // Left volumes stay at 120 or below, while one taken over by the new body would have
            // been carried up with it towards 500.
            EXPECT_LT(world.volumePose(v[i])->position.y, 200) << "volume " << i;
        }
        // The new body's own volume follows it alone.
        const float own = world.volumePose(v[1])->position.y;
        world.attachVolume(v[1], next);
        world.setBodyPose(next, {0, 600, 0}, Quat::identity());
        EXPECT_NEAR(world.volumePose(v[1])->position.y, own + 100, 1e-4f);
        EXPECT_LT(world.volumePose(v[0])->position.y, 200);
        EXPECT_LT(world.volumePose(v[2])->position.y, 200);
    }
}

// The capsule is 2 high around (0, 1, 0), so its lowest point is level with the body's position
// and the body rests at 0. If the trigger sphere of radius 3 counted, it would rest at 3.
TEST(PhysicsBody, GroundStopsTheFall) {
    PhysicsWorld::Settings s;
    s.groundHeight = 0;
    PhysicsWorld world(s);
    BodyDesc d;
    d.position = {0, 3, 0};
    BodyId id = world.addBody(d);
    VolumeId feet = world.addVolume(VolumeDesc::capsule({0, 1, 0}, 0.5f, 2), at({0, 3, 0}), id);
    world.addVolume(VolumeDesc::sphere({}, 3).trigger(), at({0, 3, 0}), id);  // triggers do not rest
    for (int i = 0; i < 200; ++i)
        world.step(kDt);
    EXPECT_NEAR(world.body(id)->position().y, 0, 1e-4f);
    EXPECT_NEAR(world.body(id)->velocity().y, 0, 1e-4f);
    // The shape is given in world space and has come down with the body, from 4 to 1.
    EXPECT_NEAR(world.volumeShape(feet)->center.y, 1, 1e-4f);

    // Without a ground the same body keeps falling.
    PhysicsWorld open;
    BodyId free = open.addBody(d);
    open.addVolume(VolumeDesc::capsule({0, 1, 0}, 0.5f, 2), at({0, 3, 0}), free);
    for (int i = 0; i < 200; ++i)
        open.step(kDt);
    // 200 steps fall 9.81 * 0.0004 * 200 * 201 / 2, about 78.9, from a start at 3, so the body
    // ends near -75.9.
    EXPECT_LT(open.body(free)->position().y, -70);
}

TEST(PhysicsBody, HandlesAreGenerationChecked) {
    PhysicsWorld world;
    BodyId first = world.addBody({});
    world.removeBody(first);
    BodyId second = world.addBody({});
    // The slot is used again, so only the generation tells the two handles apart.
    EXPECT_EQ(second.index, first.index);
    EXPECT_FALSE(world.isValid(first));
    EXPECT_TRUE(world.isValid(second));
    EXPECT_EQ(world.body(first), nullptr);
    // Calls through a stale handle do nothing to the newcomer.
    world.addForce(first, {0, 100, 0}, ForceMode::VelocityChange);
    world.setBodyPose(first, {9, 9, 9}, Quat::identity());
    expectNear(world.body(second)->position(), {});
    // With gravity off, any velocity after the step could only come from the push made through the
    // old handle; the step is needed because pushes wait for it.
    world.body(second)->setUseGravity(false);
    world.step(kDt);
    expectNear(world.body(second)->velocity(), {});
}

}  // namespace
}  // namespace hv
