/*
 * Checks the overlap, raycast and closest-point queries of PhysicsWorld against answers worked out
 * by hand. Three tests walk tables of single shapes, each case in a world of its own, to pin down
 * the geometry under offset, turn and scale. The others build small scenes to fix the rules around
 * it: result order, layer masks, trigger filtering, disabled volumes, moves between steps, and
 * input that must find nothing. Result vectors are reused from call to call, so these tests also
 * depend on each query replacing what the vector held.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/physics/PhysicsWorld.h"

namespace hv {
namespace {

// Bit n stands for layer n, so these match onLayer(9) and onLayer(10).
constexpr uint32_t kPlayerMask = 1u << 9;
constexpr uint32_t kEnemyMask = 1u << 10;

Pose at(Vec3 p, Quat r = Quat::identity(), Vec3 s = Vec3::one()) {
    return {p, r, s};
}

// The tolerance applies to each component by itself, not to the length of the difference.
void expectNear(Vec3 actual, Vec3 expected, float tol = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

// Overlap results come in creation order, even when a slot is reused, and two volumes with one
// owner stay two entries.
TEST(PhysicsOverlap, CreationOrderWithTwoVolumesPerUnit) {
    PhysicsWorld world;
    std::vector<VolumeId> out;
    VolumeId first = world.addVolume(VolumeDesc::sphere({}, 0.5f).onLayer(10), at({3, 0, 0}));
    VolumeId gone = world.addVolume(VolumeDesc::sphere({}, 0.5f).onLayer(10), at({-3, 0, 0}));
    // One unit: a solid body volume and a trigger around it, both on the enemy layer.
    ObjectId unit{7, 1};
    VolumeId unitBody =
        world.addVolume(VolumeDesc::capsule({}, 0.5f, 2).onLayer(10).ownedBy(unit), at({1, 0, 0}));
    VolumeId unitZone =
        world.addVolume(VolumeDesc::sphere({}, 1.5f).trigger().onLayer(10).ownedBy(unit), at({1, 0, 0}));
    world.removeVolume(gone);
    // Reuses the freed slot, yet was created last.
    VolumeId last = world.addVolume(VolumeDesc::box({}, {1, 1, 1}).onLayer(10), at({-2, 0, 0}));
    // The order check below depends on this reuse: a list sorted by slot index could put the last
    // volume ahead of the unit's, while creation order puts it at the end.
    ASSERT_EQ(last.index, gone.index);

    world.overlapSphere({}, 3, kEnemyMask, out);
    EXPECT_EQ(out, (std::vector{first, unitBody, unitZone, last}));
    EXPECT_EQ(world.volumeDesc(out[1])->owner, world.volumeDesc(out[2])->owner);

    world.overlapSphere({}, 3, kEnemyMask, out, TriggerQuery::Ignore);
    EXPECT_EQ(out, (std::vector{first, unitBody, last}));
}

TEST(PhysicsOverlap, LayersEnabledFlagAndBadRadius) {
    PhysicsWorld world;
    std::vector<VolumeId> out;
    VolumeId player = world.addVolume(VolumeDesc::sphere({}, 0.5f).onLayer(9), at({1, 0, 0}));
    VolumeId enemy = world.addVolume(VolumeDesc::sphere({}, 0.5f).onLayer(10), at({-1, 0, 0}));
    // No layer is named here, and the volume must show up under kAllLayers but under neither of
    // the two masks.
    VolumeId neutral = world.addVolume(VolumeDesc::sphere({}, 0.5f), at({0, 1, 0}));

    world.overlapSphere({}, 2, kPlayerMask, out);
    EXPECT_EQ(out, (std::vector{player}));
    world.overlapSphere({}, 2, kPlayerMask | kEnemyMask, out);
    EXPECT_EQ(out, (std::vector{player, enemy}));
    world.overlapSphere({}, 2, PhysicsWorld::kAllLayers, out);
    EXPECT_EQ(out, (std::vector{player, enemy, neutral}));

    world.setVolumeEnabled(enemy, false);
    world.overlapSphere({}, 2, PhysicsWorld::kAllLayers, out);
    EXPECT_EQ(out, (std::vector{player, neutral}));

    // Results replace what the vector held; a negative radius finds nothing.
    world.overlapSphere({}, -1, PhysicsWorld::kAllLayers, out);
    EXPECT_TRUE(out.empty());
    // NaN is not less than zero, so a plain test for a negative radius would let it through; it
    // has to find nothing as well.
    world.overlapSphere({}, std::numeric_limits<float>::quiet_NaN(), PhysicsWorld::kAllLayers, out);
    EXPECT_TRUE(out.empty());
}

TEST(PhysicsOverlap, QueriesSeeMovesBeforeTheNextStep) {
    PhysicsWorld world;
    std::vector<VolumeId> out;
    std::vector<RaycastHit> hits;
    VolumeId v = world.addVolume(VolumeDesc::sphere({}, 0.5f), at({1, 1, 1}));
    // The step settles the volume at its first place, so what follows can only pass if the queries
    // notice the moves themselves.
    world.step(0.02f);
    // A small move that stays within one broadphase cell, then one far away.
    world.setVolumePose(v, at({2.5f, 1, 1}));
    // The query spans x from 2.9 to 3.5. The moved sphere spans 2 to 3 and touches it; at its old
    // place it ended at 1.5.
    world.overlapSphere({3.2f, 1, 1}, 0.3f, PhysicsWorld::kAllLayers, out);
    EXPECT_EQ(out, (std::vector{v}));
    EXPECT_EQ(world.raycastAll({2.5f, 1, 10}, {0, 0, -1}, 100, PhysicsWorld::kAllLayers, hits), 1u);
    world.setVolumePose(v, at({-40, 1, 1}));
    // The old place must be empty now, or the volume was left behind in the cells of its earlier
    // position.
    world.overlapSphere({3.2f, 1, 1}, 0.3f, PhysicsWorld::kAllLayers, out);
    EXPECT_TRUE(out.empty());
    world.overlapSphere({-40, 1, 1.5f}, 0.1f, PhysicsWorld::kAllLayers, out);
    EXPECT_EQ(out, (std::vector{v}));
}

struct TouchCase {
    const char* name;
    VolumeDesc desc;
    Pose pose;
    Vec3 center;
    float radius;
    bool touches;
};

TEST(PhysicsOverlap, TouchPerShape) {
    const Quat yaw45 = Quat::angleAxis(45, Vec3::up());
    const float r2 = std::sqrt(2.0f);
    // Several cases sit close to the limit on either side. The box corner (1, 1, 1) is sqrt(3),
    // about 1.732, from (2, 2, 2), so radius 1.7 misses and 1.74 touches. The box turned by 45
    // degrees reaches sqrt(2) along x, which leaves a gap of 0.5 between the 0.49 and 0.51 cases.
    // A capsule's height includes its caps: height 4 ends at y 2, so a query of radius 1 at 3.1
    // stays 0.1 short.
    const TouchCase cases[] = {
        {"sphere, exactly touching", VolumeDesc::sphere({}, 1), at({}), {3, 0, 0}, 2, true},
        {"sphere, just apart", VolumeDesc::sphere({}, 1), at({}), {3.01f, 0, 0}, 2, false},
        {"sphere scaled by largest axis",
         VolumeDesc::sphere({}, 1),
         at({}, {}, {1, 3, 1}),
         {0, 0, 4.9f},
         2,
         true},
        {"sphere offset by scaled centre",
         VolumeDesc::sphere({0, 1, 0}, 0.5f),
         at({}, {}, {2, 2, 2}),
         {0, 3.9f, 0},
         1,
         true},
        {"query radius zero inside", VolumeDesc::sphere({}, 1), at({}), {0.5f, 0, 0}, 0, true},
        {"capsule side", VolumeDesc::capsule({}, 0.5f, 4), at({}), {1.4f, 1.4f, 0}, 0.95f, true},
        {"capsule beyond cap", VolumeDesc::capsule({}, 0.5f, 4), at({}), {0, 3.1f, 0}, 1, false},
        {"capsule along X", VolumeDesc::capsule({}, 0.5f, 4, 0), at({}), {2.9f, 0, 0}, 1, true},
        {"capsule along X is thin in Y", VolumeDesc::capsule({}, 0.5f, 4, 0), at({}), {0, 1.6f, 0}, 1, false},
        {"box face", VolumeDesc::box({}, {2, 2, 2}), at({}), {0, 0, 2.5f}, 1.5f, true},
        {"box corner region", VolumeDesc::box({}, {2, 2, 2}), at({}), {2, 2, 2}, 1.7f, false},
        {"box corner reached", VolumeDesc::box({}, {2, 2, 2}), at({}), {2, 2, 2}, 1.74f, true},
        {"rotated box corner along X",
         VolumeDesc::box({}, {2, 2, 2}),
         at({}, yaw45),
         {r2 + 0.5f, 0, 0},
         0.51f,
         true},
        {"rotated box misses",
         VolumeDesc::box({}, {2, 2, 2}),
         at({}, yaw45),
         {r2 + 0.5f, 0, 0},
         0.49f,
         false},
    };
    for (const TouchCase& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld world;
        VolumeId v = world.addVolume(c.desc, c.pose);
        std::vector<VolumeId> out;
        world.overlapSphere(c.center, c.radius, PhysicsWorld::kAllLayers, out);
        EXPECT_EQ(out, c.touches ? std::vector{v} : std::vector<VolumeId>{});
    }
}

// Expected values are in world units. The direction may have another length than 1: the ray at the
// scaled sphere runs along (2, 0, 0) and still expects a distance of 3.5.
struct RayCase {
    const char* name;
    VolumeDesc desc;
    Pose pose;
    Vec3 origin, direction;
    Vec3 point, normal;
    float distance;
};

TEST(PhysicsRaycast, PointNormalAndDistancePerShape) {
    const float a = std::sqrt(0.5f);
    // For the sphere off centre, height 0.6 on radius 1 leaves sqrt(1 - 0.36) = 0.8, so the hit
    // lies at 5 - 0.8 = 4.2. The capsule shoulder at 1.3 is 0.3 above the cap centre at 1, leaving
    // sqrt(0.25 - 0.09) = 0.4 and the normal (-0.4, 0.3) / 0.5. The turned box's near face follows
    // x = z - sqrt(2), which at z 0.2 gives the expected point.
    const RayCase cases[] = {
        {"sphere head on",
         VolumeDesc::sphere({}, 1),
         at({}),
         {-5, 0, 0},
         {1, 0, 0},
         {-1, 0, 0},
         {-1, 0, 0},
         4},
        {"sphere off centre",
         VolumeDesc::sphere({}, 1),
         at({}),
         {-5, 0.6f, 0},
         {1, 0, 0},
         {-0.8f, 0.6f, 0},
         {-0.8f, 0.6f, 0},
         4.2f},
        {"sphere scaled",
         VolumeDesc::sphere({}, 0.5f),
         at({}, {}, {1, 3, 2}),
         {-5, 0, 0},
         {2, 0, 0},
         {-1.5f, 0, 0},
         {-1, 0, 0},
         3.5f},
        {"capsule cap from above",
         VolumeDesc::capsule({}, 0.5f, 3),
         at({}),
         {0, 10, 0},
         {0, -1, 0},
         {0, 1.5f, 0},
         {0, 1, 0},
         8.5f},
        {"capsule side",
         VolumeDesc::capsule({}, 0.5f, 3),
         at({}),
         {-5, 1, 0},
         {1, 0, 0},
         {-0.5f, 1, 0},
         {-1, 0, 0},
         4.5f},
        {"capsule cap shoulder",
         VolumeDesc::capsule({}, 0.5f, 3),
         at({}),
         {-5, 1.3f, 0},
         {1, 0, 0},
         {-0.4f, 1.3f, 0},
         {-0.8f, 0.6f, 0},
         4.6f},
        {"capsule along Z end",
         VolumeDesc::capsule({0, 0, 1}, 0.5f, 3, 2),
         at({}),
         {0, 0, 10},
         {0, 0, -1},
         {0, 0, 2.5f},
         {0, 0, 1},
         7.5f},
        {"box face",
         VolumeDesc::box({}, {2, 4, 6}),
         at({}),
         {0, 0, -10},
         {0, 0, 1},
         {0, 0, -3},
         {0, 0, -1},
         7},
        {"box top",
         VolumeDesc::box({1, 0, 0}, {2, 4, 6}),
         at({}),
         {1.5f, 9, 0},
         {0, -1, 0},
         {1.5f, 2, 0},
         {0, 1, 0},
         7},
        {"box turned",
         VolumeDesc::box({}, {2, 2, 2}),
         at({}, Quat::angleAxis(45, Vec3::up())),
         {-5, 0, 0.2f},
         {1, 0, 0},
         {0.2f - std::sqrt(2.0f), 0, 0.2f},
         {-a, 0, a},
         5.2f - std::sqrt(2.0f)},
    };
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld world;
        VolumeId v = world.addVolume(c.desc, c.pose);
        std::vector<RaycastHit> hits;
        ASSERT_EQ(world.raycastAll(c.origin, c.direction, 100, PhysicsWorld::kAllLayers, hits), 1u);
        EXPECT_EQ(hits[0].volume, v);
        expectNear(hits[0].point, c.point);
        expectNear(hits[0].normal, c.normal);
        EXPECT_NEAR(hits[0].distance, c.distance, 1e-4f);
        // The same ray one unit short of the surface misses.
        EXPECT_EQ(world.raycastAll(c.origin, c.direction, c.distance - 1, PhysicsWorld::kAllLayers, hits),
                  0u);
    }
}

TEST(PhysicsRaycast, AllHitsNearestFirst) {
    PhysicsWorld world;
    ObjectId target{3, 1};
    // Created far to near, so the sort has work to do.
    VolumeId box = world.addVolume(VolumeDesc::box({}, {2, 2, 2}).onLayer(9), at({30, 0, 0}));
    VolumeId capsule =
        world.addVolume(VolumeDesc::capsule({}, 0.5f, 2).onLayer(9).ownedBy(target), at({20, 0, 0}));
    // Shares its centre with the capsule but is wider, so the ray enters it at 18, before the
    // capsule at 19.5.
    VolumeId zone = world.addVolume(VolumeDesc::sphere({}, 2).trigger().onLayer(9), at({20, 0, 0}));
    VolumeId enemy = world.addVolume(VolumeDesc::sphere({}, 1).onLayer(10), at({15, 0, 0}));
    VolumeId sphere = world.addVolume(VolumeDesc::sphere({}, 1).onLayer(9), at({10, 0, 0}));
    world.addVolume(VolumeDesc::sphere({}, 1).onLayer(9), at({10, 5, 0}));  // beside the ray

    std::vector<RaycastHit> hits;
    world.raycastAll({}, {1, 0, 0}, 1000, kPlayerMask, hits);
    // The enemy sphere at x 15 lies on the ray too, but its layer is not in the mask.
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_EQ(hits[0].volume, sphere);
    EXPECT_EQ(hits[1].volume, zone);
    EXPECT_EQ(hits[2].volume, capsule);
    EXPECT_EQ(hits[3].volume, box);
    EXPECT_FLOAT_EQ(hits[0].distance, 9);
    EXPECT_FLOAT_EQ(hits[1].distance, 18);
    EXPECT_FLOAT_EQ(hits[2].distance, 19.5f);
    EXPECT_FLOAT_EQ(hits[3].distance, 29);
    EXPECT_EQ(hits[2].owner, target);

    // The wider mask lets the enemy in between the sphere and the capsule, while Ignore drops the
    // zone. The list is compared by volume, since the distances were checked above.
    world.raycastAll({}, {1, 0, 0}, 1000, kPlayerMask | kEnemyMask, hits, TriggerQuery::Ignore);
    std::vector<VolumeId> order;
    for (const RaycastHit& h : hits)
        order.push_back(h.volume);
    EXPECT_EQ(order, (std::vector{sphere, enemy, capsule, box}));

    // Infinite reach, cast from far outside everything.
    world.raycastAll({-1e4f, 0, 0}, {1, 0, 0}, std::numeric_limits<float>::infinity(), kPlayerMask, hits);
    // Floats near 10000 are about 0.001 apart, too coarse for the distance checks used above, so
    // the count alone is compared.
    EXPECT_EQ(hits.size(), 4u);
}

TEST(PhysicsRaycast, RaysThatFindNothing) {
    PhysicsWorld world;
    world.addVolume(VolumeDesc::sphere({}, 1), at({}));
    world.addVolume(VolumeDesc::capsule({}, 1, 4), at({10, 0, 0}));
    world.addVolume(VolumeDesc::box({}, {2, 2, 2}), at({20, 0, 0}));
    std::vector<RaycastHit> hits;
    // Starting inside a volume does not hit that volume.
    EXPECT_EQ(world.raycastAll({0.2f, 0, 0}, {0, 1, 0}, 100, PhysicsWorld::kAllLayers, hits), 0u);
    // The point is inside the upper cap: the cap's centre is at y 1 and its radius is 1.
    EXPECT_EQ(world.raycastAll({10, 1.5f, 0}, {0, 0, 1}, 100, PhysicsWorld::kAllLayers, hits), 0u);
    EXPECT_EQ(world.raycastAll({20.5f, 0, 0}, {0, 0, 1}, 100, PhysicsWorld::kAllLayers, hits), 0u);
    // Pointing away, and a zero direction.
    EXPECT_EQ(world.raycastAll({-5, 0, 0}, {-1, 0, 0}, 100, PhysicsWorld::kAllLayers, hits), 0u);
    // A zero direction cannot be normalised, so the call must come back with no hits.
    EXPECT_EQ(world.raycastAll({-5, 0, 0}, {}, 100, PhysicsWorld::kAllLayers, hits), 0u);
    // Parallel to the box faces, just outside it.
    EXPECT_EQ(world.raycastAll({15, 1.01f, 0}, {1, 0, 0}, 100, PhysicsWorld::kAllLayers, hits), 0u);
    // But from outside, the same line finds all three.
    EXPECT_EQ(world.raycastAll({-5, 0, 0}, {1, 0, 0}, 100, PhysicsWorld::kAllLayers, hits), 3u);
}

// For a query inside the shape the expected point is the query itself, not the nearest point on
// the surface.
struct ClosestCase {
    const char* name;
    VolumeDesc desc;
    Pose pose;
    Vec3 query, expected;
};

TEST(PhysicsClosestPoint, PerShape) {
    // A quarter turn about y lays the box's z length of 6 along x, so its face is at 3.
    const Quat yaw90 = Quat::angleAxis(90, Vec3::up());
    // For the cap slant, (3, 5, 0) is (3, 4) away from the cap centre (0, 1, 0), a length of 5;
    // half a unit along it gives (0.3, 1.4, 0). A capsule cannot be shorter than its width: height
    // 1 with radius 1 becomes a sphere of radius 1. Scale across the axis widens the radius, scale
    // along it stretches the height, so height 2 times 3 ends at y 3.
    const ClosestCase cases[] = {
        {"sphere outside", VolumeDesc::sphere({}, 2), at({1, 2, 3}), {1, 2, 10}, {1, 2, 5}},
        {"sphere inside", VolumeDesc::sphere({}, 2), at({1, 2, 3}), {1, 2.5f, 3}, {1, 2.5f, 3}},
        {"sphere offset and scaled",
         VolumeDesc::sphere({0, 1, 0}, 0.5f),
         at({10, 0, 0}, {}, {2, 2, 2}),
         {10, 10, 0},
         {10, 3, 0}},
        {"capsule side", VolumeDesc::capsule({}, 0.5f, 3), at({}), {3, 0.2f, 0}, {0.5f, 0.2f, 0}},
        {"capsule tip", VolumeDesc::capsule({}, 0.5f, 3), at({}), {0, 5, 0}, {0, 1.5f, 0}},
        {"capsule cap slant", VolumeDesc::capsule({}, 0.5f, 3), at({}), {3, 5, 0}, {0.3f, 1.4f, 0}},
        {"capsule inside", VolumeDesc::capsule({}, 0.5f, 3), at({}), {0.1f, 1.2f, 0}, {0.1f, 1.2f, 0}},
        {"capsule along Z", VolumeDesc::capsule({}, 0.5f, 3, 2), at({}), {0, 0, 9}, {0, 0, 1.5f}},
        {"capsule shorter than wide is a sphere",
         VolumeDesc::capsule({}, 1, 1),
         at({}),
         {0, 5, 0},
         {0, 1, 0}},
        {"capsule scaled across",
         VolumeDesc::capsule({}, 0.5f, 2),
         at({}, {}, {2, 1, 1}),
         {0, 5, 0},
         {0, 1, 0}},
        {"capsule scaled along",
         VolumeDesc::capsule({}, 0.5f, 2),
         at({}, {}, {1, 3, 1}),
         {0, 10, 0},
         {0, 3, 0}},
        {"capsule turned",
         VolumeDesc::capsule({}, 0.5f, 3),
         at({}, Quat::angleAxis(90, Vec3::forward())),
         {5, 0, 0},
         {1.5f, 0, 0}},
        {"box corner", VolumeDesc::box({}, {2, 4, 6}), at({}), {5, 5, 5}, {1, 2, 3}},
        {"box face", VolumeDesc::box({}, {2, 4, 6}), at({}), {0.5f, 10, 0}, {0.5f, 2, 0}},
        {"box inside", VolumeDesc::box({}, {2, 4, 6}), at({}), {0.5f, -1, 2}, {0.5f, -1, 2}},
        {"box turned", VolumeDesc::box({}, {2, 4, 6}), at({}, yaw90), {10, 0, 0}, {3, 0, 0}},
        {"box scaled and offset",
         VolumeDesc::box({1, 0, 0}, {1, 1, 1}),
         at({0, 5, 0}, {}, {2, 2, 2}),
         {10, 5, 0},
         {3, 5, 0}},
    };
    for (const ClosestCase& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld world;
        VolumeId v = world.addVolume(c.desc, c.pose);
        std::optional<Vec3> p = world.closestPoint(v, c.query);
        ASSERT_TRUE(p.has_value());
        expectNear(*p, c.expected);
    }
}

// A handle whose volume is gone and a handle that never named one both give no point, instead of a
// stale or default position.
TEST(PhysicsClosestPoint, InvalidVolume) {
    PhysicsWorld world;
    VolumeId v = world.addVolume(VolumeDesc::sphere({}, 1));
    world.removeVolume(v);
    EXPECT_FALSE(world.closestPoint(v, {5, 0, 0}).has_value());
    EXPECT_FALSE(world.closestPoint(VolumeId{}, {5, 0, 0}).has_value());
}

}  // namespace
}  // namespace hv
