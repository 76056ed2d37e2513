/*
 * Checks overlap tests and bounding boxes of shapes against hand-worked numbers and a second
 * calculation. A shape description and a pose go through makeWorldShape, and the result is handed
 * to shapesOverlap or boundsOf. A table places pairs on both sides of touching, then a seeded
 * random run compares sphere contacts with the squared distance between the shapes' inner
 * segments. The last test checks that bounds follow a shape's rotation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/physics/ShapeQueries.h"

namespace hv {
namespace {

// Scale stays one, so the sizes given to a VolumeDesc are also its world sizes.
Pose at(Vec3 p, Quat r = Quat::identity()) {
    return {p, r, Vec3::one()};
}

struct PairCase {
    const char* name;
    VolumeDesc a;
    Pose poseA;
    VolumeDesc b;
    Pose poseB;
    bool overlap;
};

TEST(PhysicsShapes, ContactBetweenEveryPairOfKinds) {
    const float r2 = std::sqrt(2.0f);
    const VolumeDesc unitBox = VolumeDesc::box({}, {2, 2, 2});
    // The height of 4 includes the round caps: the inner segment runs 1.5 each way from the centre
    // and the radius adds 0.5. A sphere of radius 0.5 at height 2.6 is thus 1.1 from the segment,
    // beyond the reach of 1.
    const VolumeDesc upright = VolumeDesc::capsule({}, 0.5f, 4);
    const VolumeDesc alongX = VolumeDesc::capsule({}, 0.5f, 4, 0);
    const VolumeDesc alongZ = VolumeDesc::capsule({}, 0.5f, 4, 2);
    const Quat yaw45 = Quat::angleAxis(45, Vec3::up());
    const Quat roll45 = Quat::angleAxis(45, Vec3::forward());
    const Quat pitch45 = Quat::angleAxis(45, Vec3::right());
    // Touching exactly counts as overlap, as the first case shows. The sphere at (1.3, 1.3) is 0.3
    // * sqrt(2), about 0.424, from the box edge, so radius 0.45 reaches it and 0.4 does not. A box
    // turned by 45 degrees reaches sqrt(2) from its centre instead of 1, hence the sums with r2.
    const PairCase cases[] = {
        {"spheres touching", VolumeDesc::sphere({}, 1), at({}), VolumeDesc::sphere({}, 1), at({2, 0, 0}),
         true},
        {"spheres apart", VolumeDesc::sphere({}, 1), at({}), VolumeDesc::sphere({}, 1), at({2.001f, 0, 0}),
         false},
        {"sphere on capsule side", VolumeDesc::sphere({}, 0.5f), at({0.9f, 1.4f, 0}), upright, at({}), true},
        {"sphere past capsule cap", VolumeDesc::sphere({}, 0.5f), at({0, 2.6f, 0}), upright, at({}), false},
        {"crossed capsules close", alongX, at({}), alongZ, at({0, 0.9f, 0}), true},
        {"crossed capsules apart", alongX, at({}), alongZ, at({0, 1.1f, 0}), false},
        {"skew capsules end to side", alongX, at({}), alongZ, at({2.3f, 0, 0}), true},
        {"skew capsules end to side apart", alongX, at({}), alongZ, at({2.6f, 0, 0}), false},
        {"parallel capsules side by side", upright, at({}), upright, at({0.99f, 0, 0}), true},
        {"parallel capsules apart", upright, at({}), upright, at({1.01f, 0, 0}), false},
        {"parallel capsules end to end", upright, at({}), upright, at({0, 3.9f, 0}), true},
        {"parallel capsules end to end apart", upright, at({}), upright, at({0, 4.1f, 0}), false},
        {"sphere by box edge", VolumeDesc::sphere({}, 0.45f), at({1.3f, 1.3f, 0}), unitBox, at({}), true},
        {"sphere off box edge", VolumeDesc::sphere({}, 0.4f), at({1.3f, 1.3f, 0}), unitBox, at({}), false},
        {"capsule along box edge", upright, at({1.3f, 0, 1.3f}), unitBox, at({}), true},
        {"capsule off box edge", upright, at({1.4f, 0, 1.4f}), unitBox, at({}), false},
        {"capsule across box edge", alongX, at({0, 1.3f, 1.3f}), unitBox, at({}), true},
        {"capsule over box edge", alongX, at({0, 1.4f, 1.4f}), unitBox, at({}), false},
        {"thin capsule through box", VolumeDesc::capsule({}, 0.1f, 10, 0), at({}), unitBox, at({}), true},
        {"capsule inside box", VolumeDesc::capsule({}, 0.1f, 0.5f), at({}), VolumeDesc::box({}, {4, 4, 4}),
         at({}), true},
        {"box corner into face", unitBox, at({}), unitBox, at({1 + r2 - 0.05f, 0, 0}, yaw45), true},
        {"box corner short of face", unitBox, at({}), unitBox, at({1 + r2 + 0.05f, 0, 0}, yaw45), false},
        // Crossed edges: only the axis across both edges separates them.
        {"box edges crossing", unitBox, at({}, roll45), unitBox, at({0, 2 * r2 - 0.05f, 0}, pitch45), true},
        {"box edges just apart", unitBox, at({}, roll45), unitBox, at({0, 2 * r2 + 0.05f, 0}, pitch45),
         false},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        WorldShape a = makeWorldShape(c.a, c.poseA), b = makeWorldShape(c.b, c.poseB);
        EXPECT_EQ(shapesOverlap(a, b), c.overlap);
        EXPECT_EQ(shapesOverlap(b, a), c.overlap);
        // Contact implies overlapping bounds.
        if (c.overlap) {
            // The reverse does not hold: the sphere of radius 0.4 at (1.3, 1.3) starts at 0.9,
            // within the box's bounds, yet misses its edge.
            EXPECT_TRUE(boundsOf(a).overlaps(boundsOf(b)));
        }
    }
}

// Contacts with a sphere take a shorter way than the general segment distance; a contact that
// came out differently in the last bit would change which soldiers touch, so both ways must agree
// exactly, at the edge of touching too.
TEST(PhysicsShapes, SphereContactsAgreeWithTheSegmentDistanceToTheBit) {
    std::mt19937 rng(5);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    int touching = 0, edges = 0;
    for (int i = 0; i < 20000; ++i) {
        const Quat turn = Quat::euler(uniform(0, 360), uniform(0, 360), uniform(0, 360));
        const VolumeDesc other = i % 3 == 0 ? VolumeDesc::sphere({}, uniform(0.1f, 2))
                                            : VolumeDesc::capsule({}, uniform(0.1f, 1), uniform(0, 4), i % 3);
        const WorldShape b =
            makeWorldShape(other, at({uniform(-3, 3), uniform(-3, 3), uniform(-3, 3)}, turn));
        WorldShape a = makeWorldShape(VolumeDesc::sphere({}, uniform(0.1f, 2)), at({uniform(-3, 3), 0, 0}));
        // Measured between the inner segments and before the radius changes below; radii enter
        // only through reach.
        const float d2 =
            segmentDistanceSquared(a.segmentStart(), a.segmentEnd(), b.segmentStart(), b.segmentEnd());
        if (i % 2) {
            // Put the sphere's surface on the other's, as near as floats allow.
            a.radius = std::sqrt(d2) - b.radius;
            // A centre within the other's radius leaves no surface to meet: distance 0.5 less
            // radius 0.8 gives -0.3, and the case is dropped.
            if (!(a.radius > 0)) continue;
            ++edges;
        }
        // After the square root and the sum, rounding can leave reach * reach on either side of
        // d2, so the expected answer is computed here rather than assumed to be contact.
        const float reach = a.radius + b.radius;
        const bool want = d2 <= reach * reach;
        touching += want;
        ASSERT_EQ(shapesOverlap(a, b), want) << "case " << i;
        ASSERT_EQ(shapesOverlap(b, a), want) << "case " << i << " swapped";
    }
    // Without these lower bounds the loop could pass having met hardly any contacts or edge cases.
    EXPECT_GT(touching, 1000);
    EXPECT_GT(edges, 1000);
}

TEST(PhysicsShapes, BoundsEncloseTurnedShapes) {
    WorldShape box = makeWorldShape(VolumeDesc::box({}, {2, 2, 2}), at({}, Quat::angleAxis(45, Vec3::up())));
    Aabb b = boundsOf(box);
    // The half-diagonal of a square of side 2 is sqrt(2), so the turn about up widens x from 1 to
    // about 1.414 and leaves y at 1.
    EXPECT_NEAR(b.max.x, std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(b.max.y, 1, 1e-5f);
    WorldShape capsule =
        makeWorldShape(VolumeDesc::capsule({}, 0.5f, 4), at({}, Quat::angleAxis(90, Vec3::right())));
    Aabb c = boundsOf(capsule);
    // The turn about right lays the capsule's length along z: half of 4, caps included, is 2, and
    // only the radius is left in y.
    EXPECT_NEAR(c.max.z, 2, 1e-5f);
    EXPECT_NEAR(c.max.y, 0.5f, 1e-5f);
}

}  // namespace
}  // namespace hv
