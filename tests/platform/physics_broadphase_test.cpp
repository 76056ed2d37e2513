/*
 * Runs two randomised checks on PhysicsWorld. The fixture owns the world, a seeded generator and
 * the list of handles it was given; live() picks from that list the volumes a brute scan must
 * consider, and the expected contacts and query results come from there. The first test alternates
 * random edits, queries and a step, carrying the touching pairs from one step to the next to tell
 * enter, stay and exit apart. The second looks up many small spheres by their centres. Both rely
 * on handles being appended in creation order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/ShapeQueries.h"

namespace hv {
namespace {

// The world's answers, which go through the spatial hash, against a scan of every volume with the
// same exact tests, while volumes move, turn, switch off, vanish and reuse slots.
uint64_t full(VolumeId v) {
    // The cast widens the index before the shift, which puts it in the upper 32 bits above the
    // generation. Index 3 with generation 2 gives 12884901890, and a later volume in the same slot
    // gets another key if its generation differs.
    return uint64_t(v.index) << 32 | v.generation;
}

size_t touchingOld(const std::set<std::pair<uint64_t, uint64_t>>& now,
                   const std::set<std::pair<uint64_t, uint64_t>>& before) {
    size_t n = 0;
    for (const auto& key : now)
        n += before.count(key);
    return n;
}

class PhysicsBroadphaseTest : public ::testing::Test {
protected:
    PhysicsWorld::Settings settings() {
        PhysicsWorld::Settings s;
        s.cellSize = 2;  // small cells: most volumes span several
        s.gravity = {};
        return s;
    }

    PhysicsWorld world{settings()};
    // A fixed seed, restarted for each test since gtest builds a new fixture; one extra draw
    // changes the whole scene that follows.
    std::mt19937 rng{12345};
    std::vector<VolumeId> created;  // creation order, removed ones included
    std::vector<BodyId> bodies;

    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    Vec3 anywhere() { return {uniform(-30, 30), uniform(-3, 3), uniform(-30, 30)}; }
    Quat anyTurn() { return Quat::euler(uniform(0, 360), uniform(0, 360), uniform(0, 360)); }

    VolumeDesc anyShape() {
        int kind = std::uniform_int_distribution<int>(0, 2)(rng);
        int layers[] = {0, 9, 10};
        VolumeDesc d = kind == 0   ? VolumeDesc::sphere({}, uniform(0.2f, 2))
                       : kind == 1 ? VolumeDesc::capsule({}, uniform(0.2f, 1), uniform(0.5f, 5),
                                                         std::uniform_int_distribution<int>(0, 2)(rng))
                                   : VolumeDesc::box({uniform(-1, 1), 0, 0},
                                                     {uniform(0.2f, 4), uniform(0.2f, 4), uniform(0.2f, 4)});
        d.isTrigger = uniform(0, 1) < 0.4f;
        d.layer = layers[std::uniform_int_distribution<int>(0, 2)(rng)];
        return d;
    }

    void addRandomVolume() {
        BodyId body;
        // With no bodies yet the condition stops before the draw, which also keeps size() - 1 from
        // wrapping. Otherwise about 30 percent of volumes share a body, so some pairs must be left
        // out as parts of one body.
        if (!bodies.empty() && uniform(0, 1) < 0.3f) {
            body = bodies[std::uniform_int_distribution<size_t>(0, bodies.size() - 1)(rng)];
        }
        created.push_back(
            world.addVolume(anyShape(), {anywhere(), anyTurn(), {uniform(0.5f, 2), 1, 1}}, body));
    }

    std::vector<VolumeId> live() const {
        std::vector<VolumeId> out;
        for (VolumeId v : created) {
            if (world.isValid(v) && world.volumeDesc(v)->enabled) out.push_back(v);
        }
        return out;
    }

    // Takes each pair once with j above i, so the older volume comes first in the key; the events
    // are compared by (a, b) in that same order.
    std::set<std::pair<uint64_t, uint64_t>> bruteContacts() const {
        std::vector<VolumeId> vs = live();
        std::set<std::pair<uint64_t, uint64_t>> out;
        for (size_t i = 0; i < vs.size(); ++i) {
            for (size_t j = i + 1; j < vs.size(); ++j) {
                if (!world.volumeDesc(vs[i])->isTrigger && !world.volumeDesc(vs[j])->isTrigger) continue;
                BodyId bi = world.volumeBody(vs[i]);
                // Volumes without a body compare equal as null, so the null check keeps their
                // pairs in.
                if (!bi.isNull() && bi == world.volumeBody(vs[j])) continue;
                if (shapesOverlap(*world.volumeShape(vs[i]), *world.volumeShape(vs[j]))) {
                    out.insert({full(vs[i]), full(vs[j])});
                }
            }
        }
        return out;
    }

    // Returns void because gtest's ASSERT macros need it. The overlap result is compared as a
    // list, so it has to match creation order as well as content.
    void checkQueries() {
        std::vector<VolumeId> got, want;
        std::vector<RaycastHit> hits;
        for (int q = 0; q < 10; ++q) {
            Vec3 c = anywhere();
            float r = uniform(0, 8);
            // Queries 0, 3, 6 and 9 look at all layers, the rest at layer 9 alone, so volumes on 0
            // and 10 have to be filtered out.
            uint32_t mask = q % 3 == 0 ? PhysicsWorld::kAllLayers : (1u << 9);
            world.overlapSphere(c, r, mask, got);
            want.clear();
            for (VolumeId v : live()) {
                if (((mask >> world.volumeDesc(v)->layer) & 1) &&
                    touchesSphere(*world.volumeShape(v), c, r)) {
                    want.push_back(v);
                }
            }
            ASSERT_EQ(got, want) << "sphere at " << c.x << "," << c.y << "," << c.z << " r " << r;

            Vec3 o = anywhere() * (q % 2 ? 1.5f : 4.0f);  // some from well outside the scene
            Vec3 d = (anywhere() - o).normalized();
            float reach = q % 2 ? uniform(1, 80) : std::numeric_limits<float>::infinity();
            world.raycastAll(o, d, reach, mask, hits);
            d = d / d.length();  // as the world does, so both tests see the very same ray
            std::vector<std::pair<float, uint32_t>> wantHits, gotHits;
            for (VolumeId v : live()) {
                ShapeRayHit h;
                if (((mask >> world.volumeDesc(v)->layer) & 1) &&
                    raycastShape(*world.volumeShape(v), o, d, reach, h)) {
                    wantHits.push_back({h.distance, v.index});
                }
            }
            for (const RaycastHit& h : hits)
                gotHits.push_back({h.distance, h.volume.index});
            // Order by distance is checked before the two sorts erase it. Hits at equal distance
            // may come in either order, so the sorts then break ties by slot index for the
            // comparison.
            ASSERT_TRUE(std::is_sorted(gotHits.begin(), gotHits.end(),
                                       [](auto& l, auto& r) { return l.first < r.first; }));
            std::sort(wantHits.begin(), wantHits.end());
            std::sort(gotHits.begin(), gotHits.end());
            ASSERT_EQ(gotHits, wantHits);
        }
    }
};

TEST_F(PhysicsBroadphaseTest, MatchesAFullScanWhileTheSceneChanges) {
    for (int i = 0; i < 8; ++i) {
        BodyDesc b;
        b.position = anywhere();
        b.velocity = {uniform(-20, 20), 0, uniform(-20, 20)};
        b.angularVelocity = {0, uniform(-3, 3), 0};
        bodies.push_back(world.addBody(b));
    }
    for (int i = 0; i < 250; ++i)
        addRandomVolume();
    // A floor far larger than the grid takes the side list.
    created.push_back(
        world.addVolume(VolumeDesc::box({}, {500, 1, 500}).trigger(), {{0, -2.5f, 0}, {}, {1, 1, 1}}));

    std::set<std::pair<uint64_t, uint64_t>> before;
    for (int step = 0; step < 40; ++step) {
        for (int k = 0; k < 30; ++k) {
            VolumeId v = created[std::uniform_int_distribution<size_t>(0, created.size() - 1)(rng)];
            if (!world.isValid(v)) continue;
            // The bands below split one draw: 0.5 nudges the volume, 0.7 sends it elsewhere, 0.82
            // flips its trigger flag, and 0.9 or more replaces it, so the number of volumes stays
            // the same.
            float roll = uniform(0, 1);
            if (roll < 0.6f) {
                Pose p = *world.volumePose(v);
                p.position += Vec3{uniform(-3, 3), uniform(-1, 1), uniform(-3, 3)};
                p.rotation = anyTurn();
                world.setVolumePose(v, p);
            } else if (roll < 0.75f) {
                world.setVolumePose(v, {anywhere(), anyTurn(), {1, uniform(0.5f, 3), 1}});
            } else if (roll < 0.8f) {
                world.setVolumeEnabled(v, !world.volumeDesc(v)->enabled);
            } else if (roll < 0.84f) {
                world.setVolumeTrigger(v, !world.volumeDesc(v)->isTrigger);
            } else if (roll < 0.87f) {
                world.setVolumeOwner(v, ObjectId{static_cast<uint32_t>(step + 1), 1});
            } else if (roll < 0.9f) {
                world.attachVolume(v, world.volumeBody(v).isNull() ? bodies[k % bodies.size()] : BodyId{});
            } else {
                world.removeVolume(v);
                addRandomVolume();
            }
        }
        checkQueries();  // before the step refreshes the grid's bounds
        world.step(0.02f);

        std::set<std::pair<uint64_t, uint64_t>> now = bruteContacts(), touching, exited;
        for (const TriggerEvent& e : world.triggerEvents()) {
            auto key = std::pair(full(e.a), full(e.b));
            auto& bucket = e.phase == TriggerPhase::Exit ? exited : touching;
            ASSERT_TRUE(bucket.insert(key).second) << "pair reported twice";
            // Stay is required exactly for pairs that touched after the previous step, so an Enter
            // for an old pair fails just as a Stay for a new one does.
            ASSERT_EQ(e.phase == TriggerPhase::Stay, e.phase != TriggerPhase::Exit && before.count(key) > 0);
            // An exit may name a volume that was removed, so its description is not read.
            if (e.phase != TriggerPhase::Exit) {
                ASSERT_EQ(e.ownerA, world.volumeDesc(e.a)->owner);
                ASSERT_EQ(e.ownerB, world.volumeDesc(e.b)->owner);
            }
        }
        ASSERT_EQ(touching, now) << "step " << step;
        for (const auto& key : before) {
            if (!now.count(key)) {
                ASSERT_TRUE(exited.count(key)) << "missing exit in step " << step;
            }
        }
        // The loop above found each ended pair; equal counts rule out extras. With 5 pairs before
        // and 3 of them still touching, 2 exits must have come.
        ASSERT_EQ(exited.size(), before.size() - touchingOld(now, before))
            << "spurious exit in step " << step;
        before = now;
        checkQueries();
    }
}

TEST_F(PhysicsBroadphaseTest, EveryVolumeStaysFindableAsTheTableGrows) {
    std::vector<Vec3> centres;
    for (int i = 0; i < 3000; ++i) {
        centres.push_back({uniform(-100, 100), 0, uniform(-100, 100)});
        created.push_back(world.addVolume(VolumeDesc::sphere({}, 0.3f), {centres.back(), {}, {1, 1, 1}}));
    }
    std::vector<VolumeId> out;
    for (size_t i = 0; i < created.size(); ++i) {
        // A zero radius is a point query at the sphere's own centre. Neighbours may overlap that
        // point, so the handle is searched for instead of comparing the whole result.
        world.overlapSphere(centres[i], 0, PhysicsWorld::kAllLayers, out);
        ASSERT_NE(std::find(out.begin(), out.end(), created[i]), out.end()) << "volume " << i;
    }
}

}  // namespace
}  // namespace hv
