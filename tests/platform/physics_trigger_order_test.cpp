#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/ShapeQueries.h"
#include "support/TriggerEvents.h"

namespace hv {
namespace {

using test::at;
using test::Seen;
using test::seen;

// The world keeps each volume's box in its grid a margin wider than the volume and looks for new
// pairs only when a volume leaves that box. Whatever the moves, the contacts must come out as a
// plain scan of every pair finds them: each touching pair once per step, pairs in the order they
// began to touch, pairs that began in the same step by creation of their volumes.

constexpr float kMargin = 0.5f;

// Every pair of live volumes tested exactly, and the pairs kept in the order they began.
class ScanModel {
public:
    std::vector<Seen> step(const PhysicsWorld& w, const std::vector<VolumeId>& created) {
        std::set<std::pair<size_t, size_t>> now;
        for (size_t i = 0; i < created.size(); ++i) {
            for (size_t j = i + 1; j < created.size(); ++j) {
                if (touch(w, created[i], created[j])) now.insert({i, j});
            }
        }
        std::vector<Seen> out;
        std::vector<std::pair<size_t, size_t>> next;
        for (const auto& p : touching_) {
            const bool stays = now.count(p) > 0;
            out.push_back(
                {stays ? TriggerPhase::Stay : TriggerPhase::Exit, created[p.first], created[p.second]});
            if (stays) next.push_back(p);
        }
        const std::set<std::pair<size_t, size_t>> before(touching_.begin(), touching_.end());
        for (const auto& p : now) {
            if (before.count(p)) continue;
            out.push_back({TriggerPhase::Enter, created[p.first], created[p.second]});
            next.push_back(p);
        }
        touching_ = std::move(next);
        return out;
    }

private:
    static bool touch(const PhysicsWorld& w, VolumeId x, VolumeId y) {
        const VolumeDesc* dx = w.volumeDesc(x);
        const VolumeDesc* dy = w.volumeDesc(y);
        if (!dx || !dy || !dx->enabled || !dy->enabled) return false;
        if (!dx->isTrigger && !dy->isTrigger) return false;
        const BodyId bx = w.volumeBody(x);
        if (!bx.isNull() && bx == w.volumeBody(y)) return false;
        return shapesOverlap(*w.volumeShape(x), *w.volumeShape(y));
    }

    std::vector<std::pair<size_t, size_t>> touching_;
};

PhysicsWorld::Settings settings(float cellSize) {
    PhysicsWorld::Settings s;
    s.cellSize = cellSize;
    s.gravity = {};
    s.fatMargin = kMargin;
    return s;
}

// One change before a step: move volume `v` to x (volumes stand on the x axis), or switch it.
struct Change {
    enum Kind { Move, Remove, Readd, Off, On, Solid, Trigger } kind;
    int v;
    float x = 0;
};
Change move(int v, float x) {
    return {Change::Move, v, x};
}

struct OrderCase {
    std::string name;
    // Volumes in creation order: x position, radius, trigger or solid.
    struct Start {
        float x, radius;
        bool trigger;
    };
    std::vector<Start> volumes;
    std::vector<std::vector<Change>> steps;
};

void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.name;
}

class TriggerOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(TriggerOrder, EventsMatchAFullScan) {
    const OrderCase& c = GetParam();
    // Small cells, so that moves also carry volumes from cell to cell.
    PhysicsWorld world(settings(2));
    std::vector<VolumeId> created;  // by creation, removed ones included
    std::vector<size_t> current;    // case volume -> its volume in `created`
    std::vector<VolumeDesc> descs;
    for (const auto& v : c.volumes) {
        descs.push_back(
            VolumeDesc::sphere({}, v.radius).trigger(v.trigger).ownedBy({uint32_t(created.size() + 1), 1}));
        current.push_back(created.size());
        created.push_back(world.addVolume(descs.back(), at({v.x, 0, 0})));
    }
    ScanModel model;
    world.step(0.02f);
    ASSERT_EQ(seen(world), model.step(world, created)) << "first step";
    for (size_t s = 0; s < c.steps.size(); ++s) {
        for (const Change& ch : c.steps[s]) {
            VolumeId id = created[current[ch.v]];
            switch (ch.kind) {
                case Change::Move:
                    world.setVolumePose(id, at({ch.x, 0, 0}));
                    break;
                case Change::Remove:
                    world.removeVolume(id);
                    break;
                case Change::Readd:
                    // A newcomer where the removed one stood, likely in its slot.
                    current[ch.v] = created.size();
                    created.push_back(world.addVolume(descs[ch.v], at({ch.x, 0, 0})));
                    break;
                case Change::Off:
                case Change::On:
                    world.setVolumeEnabled(id, ch.kind == Change::On);
                    break;
                case Change::Solid:
                case Change::Trigger:
                    world.setVolumeTrigger(id, ch.kind == Change::Trigger);
                    break;
            }
        }
        world.step(0.02f);
        ASSERT_EQ(seen(world), model.step(world, created)) << "step " << s + 1;
    }
}

// Radii 1 (the trigger) and 0.5 touch at a distance of 1.5; with the margin their boxes overlap up to 2.5.
const OrderCase kOrderCases[] = {
    {"EntersAndLeavesWithinItsBox",
     {{0, 1, true}, {1.7f, 0.5f, false}},
     {{move(1, 1.4f)}, {move(1, 1.6f)}, {move(1, 1.45f)}, {move(1, 1.55f)}, {move(1, 1.5f)}}},
    {"LeavesItsBoxWhileTouching",
     {{0, 1, true}, {1.4f, 0.5f, false}},
     {{move(1, 0.2f)}, {move(1, -0.8f)}, {move(1, -1.2f)}, {move(1, -5)}, {move(1, -1.4f)}}},
    {"JumpsInAndOutFromAfar",
     {{0, 1, true}, {10, 0.5f, false}},
     {{move(1, 0)}, {move(1, 10)}, {move(1, 0.3f)}, {move(1, -10)}, {}, {move(1, 1.2f)}}},
    {"BothCreepWithinTheirBoxes",
     {{0, 0.5f, true}, {1.3f, 0.5f, false}},
     {{move(0, 0.1f), move(1, 1.2f)},
      {move(0, 0.2f), move(1, 1.15f)},
      {move(0, 0.1f), move(1, 1.2f)},
      {move(0, 0)}}},
    {"BothLeaveTheirBoxesInOneStep",
     {{0, 1, true}, {5, 0.5f, false}},
     {{move(0, 2.4f), move(1, 2.6f)}, {move(0, 0), move(1, 5)}, {move(0, 4), move(1, 4.2f)}}},
    {"OlderPairComesFirstWhateverTheCreation",
     {{0, 1, true}, {6, 0.5f, false}, {1.4f, 0.5f, false}},
     {{move(1, 1.3f)}, {move(2, 1.45f)}, {move(2, 8)}, {move(2, -1.4f)}, {move(1, 1.2f), move(2, -1.3f)}}},
    {"PairsBegunTogetherGoByCreation",
     {{0, 1, true}, {1.7f, 0.5f, false}, {-8, 0.5f, false}, {8, 0.5f, true}},
     {{move(3, 1.6f), move(2, -1.2f), move(1, 1.3f)}, {move(0, 0.3f)}, {move(0, 20)}, {move(0, 0)}}},
    {"TwoTriggersPairOnceFromEitherSide",
     {{0, 1, true}, {3, 1, true}},
     {{move(1, 1.9f)}, {move(0, 0.5f), move(1, 2.2f)}, {move(0, -3), move(1, 4)}, {move(0, 2), move(1, 2)}}},
    {"MovesTwiceBeforeAStep",
     {{0, 1, true}, {6, 0.5f, false}, {-6, 0.5f, false}},
     {{move(1, 1.8f), move(1, 1.2f)},
      {move(1, 6), move(1, 1.6f), move(1, 1.4f)},
      {move(2, -1.9f), move(2, 5)},
      {}}},
    {"RemovedAndReplacedInTheSameStep",
     {{0, 1, true}, {1.2f, 0.5f, false}, {-1.2f, 0.5f, false}},
     {{{Change::Remove, 1}, {Change::Readd, 1, 1.2f}}, {}, {{Change::Remove, 2}}, {{Change::Readd, 2, -1}}}},
    {"SwitchedOffAndOnAgain",
     {{0, 1, true}, {1.2f, 0.5f, false}},
     {{{Change::Off, 1}},
      {{Change::On, 1}},
      {{Change::Off, 0}, {Change::On, 0}},
      {{Change::Off, 0}, move(1, 0)},
      {{Change::On, 0}}}},
    {"TurnsSolidAndBackWithoutMoving",
     {{0, 1, true}, {1.2f, 0.5f, false}, {-1.2f, 0.5f, true}},
     {{{Change::Solid, 0}},
      {},
      {{Change::Trigger, 0}},
      {{Change::Solid, 2}, {Change::Solid, 0}},
      {{Change::Trigger, 2}}}},
};

INSTANTIATE_TEST_SUITE_P(Physics, TriggerOrder, ::testing::ValuesIn(kOrderCases),
                         [](const auto& info) { return info.param.name; });

// Many volumes packed close and wandering by steps about the size of the margin, so that pairs
// are found, kept, dropped and found again all the time; some ride bodies and some come and go.
TEST(TriggerOrderCrowd, WanderingCrowdMatchesAFullScanEveryStep) {
    PhysicsWorld world(settings(2));
    std::mt19937 rng(77);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    std::vector<VolumeId> created;
    std::vector<size_t> live;
    std::vector<BodyId> bodies;
    for (int i = 0; i < 4; ++i)
        bodies.push_back(world.addBody({}));
    auto add = [&]() {
        VolumeDesc d = uniform(0, 1) < 0.5f ? VolumeDesc::sphere({}, uniform(0.3f, 1.3f))
                                            : VolumeDesc::capsule({0, 0.5f, 0}, uniform(0.3f, 0.6f), 1.8f);
        d.isTrigger = uniform(0, 1) < 0.5f;
        d.owner = {uint32_t(created.size() + 1), 1};
        const Vec3 p{uniform(-4, 4), 0, uniform(-4, 4)};
        BodyId body = uniform(0, 1) < 0.15f ? bodies[created.size() % bodies.size()] : BodyId{};
        if (!body.isNull()) world.setBodyPose(body, p, Quat::identity());
        live.push_back(created.size());
        created.push_back(world.addVolume(d, at(p), body));
    };
    for (int i = 0; i < 60; ++i)
        add();
    ScanModel model;
    for (int step = 0; step < 300; ++step) {
        for (size_t& k : live) {
            const float roll = uniform(0, 1);
            VolumeId v = created[k];
            if (roll < 0.7f) {
                Vec3 p = world.volumePose(v)->position + Vec3{uniform(-0.6f, 0.6f), 0, uniform(-0.6f, 0.6f)};
                p.x = std::clamp(p.x, -5.0f, 5.0f);
                p.z = std::clamp(p.z, -5.0f, 5.0f);
                if (world.volumeBody(v).isNull()) world.setVolumePose(v, at(p));
            } else if (roll < 0.72f) {
                world.setVolumeEnabled(v, !world.volumeDesc(v)->enabled);
            } else if (roll < 0.73f) {
                world.setVolumeTrigger(v, !world.volumeDesc(v)->isTrigger);
            } else if (roll < 0.735f) {
                world.removeVolume(v);
                k = created.size();  // its newcomer, added below, takes its place in the crowd
                VolumeDesc d = VolumeDesc::sphere({}, uniform(0.3f, 1.3f)).trigger(uniform(0, 1) < 0.5f);
                d.owner = {uint32_t(created.size() + 1), 1};
                created.push_back(world.addVolume(d, at({uniform(-4, 4), 0, uniform(-4, 4)})));
            }
        }
        for (BodyId b : bodies) {
            const Vec3 p = world.body(b)->position() + Vec3{uniform(-0.5f, 0.5f), 0, uniform(-0.5f, 0.5f)};
            world.setBodyPose(b, {std::clamp(p.x, -5.0f, 5.0f), 0, std::clamp(p.z, -5.0f, 5.0f)},
                              Quat::identity());
        }
        world.step(0.02f);
        ASSERT_EQ(seen(world), model.step(world, created)) << "step " << step;
    }
}

}  // namespace
}  // namespace hv
