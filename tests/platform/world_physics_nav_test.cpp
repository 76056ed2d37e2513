// Colliders, rigid bodies and navigation agents as components of a world.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/PlatformTypes.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Physics.h"

namespace hv::test {
namespace {

// Drives a small world tick by tick and checks what its colliders, rigid bodies and navigation
// agents do to their objects. The two fixtures build the scenes: one attaches the platform systems
// and places spheres, the other derives from it and adds ground and agents. Physics tests advance
// by whole fixed steps and read the contacts a probe behaviour wrote down, or query the physics
// system directly. Navigation tests place the ground first, build the mesh, and only then give
// destinations and tick at 60 frames a second. Expected lists depend on creation order, so
// reordering the setup calls changes the results.
class TouchProbe : public Behaviour {
public:
    // Holds the contacts in the order they arrived, each naming the other object and not its
    // collider, so an object touched through two colliders shows up twice.
    std::vector<std::string> seen;
    void onTriggerEnter(Collider& c) override { seen.push_back("enter " + c.gameObject().name()); }
    void onTriggerStay(Collider& c) override { seen.push_back("stay " + c.gameObject().name()); }
    void onTriggerExit(Collider& c) override { seen.push_back("exit " + c.gameObject().name()); }
};

// Built once on first use and never deleted, so it outlives each test's world, which is
// constructed from it.
const Registry& registry() {
    static const Registry* r = [] {
        auto* reg = new Registry();
        registerPlatformTypes(*reg);
        reg->add<TouchProbe, Behaviour>("TouchProbe");
        EXPECT_EQ(reg->finalize(), "");
        return reg;
    }();
    return *r;
}

struct PhysicalWorld : ::testing::Test {
    World world{registry(), quietConfig()};
    // The tests dereference Physics::of(world) and Navigation::of(world) without a check, so the
    // systems are attached before any test body runs.
    PhysicalWorld() { attachPlatformSystems(world); }

    // The collider starts with its defaults and gets its radius and trigger flag afterwards; no
    // tick falls in between, so no step sees it half set up.
    GameObject* sphere(const std::string& name, Vec3 at, float radius, bool trigger = false, int layer = 0) {
        GameObject* o = world.createObject(name);
        o->setPosition(at);
        o->setLayer(layer);
        auto* c = o->addComponent<SphereCollider>();
        c->setRadius(radius);
        c->setIsTrigger(trigger);
        return o;
    }
    // Each tick lasts exactly one fixed step, which lets the tests count contacts per step: 2
    // steps of overlap give one enter and one stay.
    void fixedSteps(int n) {
        for (int i = 0; i < n; ++i)
            world.tick(Time::kFixedDeltaTime);
    }
};

TEST_F(PhysicalWorld, TriggerContactsReachBothObjectsEvenDisabledBehaviours) {
    GameObject* zone = sphere("zone", {0, 0, 0}, 1, true);
    GameObject* unit = sphere("unit", {5, 0, 0}, 0.5f);
    auto* zp = zone->addComponent<TouchProbe>();
    auto* up = unit->addComponent<TouchProbe>();
    zp->setEnabled(false);
    fixedSteps(1);
    EXPECT_TRUE(zp->seen.empty());
    // The radii add up to 1.5: at distance 5 the spheres were apart, at 1 they overlap.
    unit->setPosition({1, 0, 0});
    fixedSteps(2);
    unit->setPosition({5, 0, 0});
    fixedSteps(1);
    EXPECT_EQ(zp->seen, (std::vector<std::string>{"enter unit", "stay unit", "exit unit"}));
    EXPECT_EQ(up->seen, (std::vector<std::string>{"enter zone", "stay zone", "exit zone"}));
}

TEST_F(PhysicalWorld, AUnitsReachDoesNotTouchItsOwnBodyButTouchesOthers) {
    // A soldier: its body and the wider trigger it attacks through on one object, and a blade on a
    // child object; a second soldier stands within reach.
    auto soldier = [&](const std::string& name, Vec3 at) {
        // With the two soldiers 1.5 apart, reach meets body (1.3 + 0.45 = 1.75) but body does not
        // meet body (0.45 + 0.45 = 0.9).
        GameObject* o = sphere(name, at, 1.3f, true);
        auto* body = o->addComponent<CapsuleCollider>();
        body->setRadius(0.45f);
        body->setHeight(1.8f);
        return o;
    };
    GameObject* first = soldier("first", {0, 0, 0});
    GameObject* blade = sphere("blade", {-0.5f, 0, 0}, 0.3f, true);
    blade->setParent(first);
    soldier("second", {1.5f, 0, 0});
    auto* probe = first->addComponent<TouchProbe>();
    auto* bladeProbe = blade->addComponent<TouchProbe>();
    fixedSteps(1);
    // Its reach meets the other's reach and body, and its body the other's reach; the blade, an
    // object of its own, meets the reach and the body of the soldier that carries it. By creation:
    // reach, body, blade, then the second soldier's reach and body.
    EXPECT_EQ(probe->seen, (std::vector<std::string>{"enter blade", "enter second", "enter second",
                                                     "enter blade", "enter second"}));
    // Both entries come from the carrier, one for its reach and one for its body. The second
    // soldier is 2.0 away, beyond 1.3 + 0.3 = 1.6.
    EXPECT_EQ(bladeProbe->seen, (std::vector<std::string>{"enter first", "enter first"}));
}

TEST_F(PhysicalWorld, HiddenObjectsAndDisabledCollidersDoNotTouch) {
    GameObject* zone = sphere("zone", {0, 0, 0}, 1, true);
    GameObject* unit = sphere("unit", {0.5f, 0, 0}, 0.5f);
    auto* zp = zone->addComponent<TouchProbe>();
    unit->setActive(false);
    fixedSteps(2);
    EXPECT_TRUE(zp->seen.empty());
    unit->setActive(true);
    // Switched off before the next step, so no step sees the unit both active and with a live
    // collider, though it stands well inside the zone.
    unit->getComponent<SphereCollider>()->setEnabled(false);
    fixedSteps(2);
    EXPECT_TRUE(zp->seen.empty());
    unit->getComponent<SphereCollider>()->setEnabled(true);
    fixedSteps(1);
    // A single enter and no stay shows that the earlier steps left no contact behind.
    EXPECT_EQ(zp->seen, (std::vector<std::string>{"enter unit"}));
}

TEST_F(PhysicalWorld, OverlapFindsCollidersByMaskInCreationOrder) {
    sphere("a", {1, 0, 0}, 0.5f, false, 9);
    sphere("b", {-1, 0, 0}, 0.5f, false, 10);
    GameObject* c = sphere("c", {0, 0, 1}, 0.5f, false, 9);
    c->addComponent<SphereCollider>()->setRadius(0.2f);  // a unit with two volumes
    sphere("far", {50, 0, 0}, 0.5f, false, 9);
    GameObject* hidden = sphere("hidden", {0, 0, 0}, 0.5f, false, 9);
    hidden->setActive(false);
    auto names = [](const std::vector<Collider*>& cs) {
        std::vector<std::string> out;
        for (Collider* col : cs)
            out.push_back(col->gameObject().name());
        return out;
    };
    // The mask has one bit per layer: 512 is 1 << 9 and 1024 is 1 << 10, so this query leaves out
    // b on layer 10. The result lists colliders, not objects, hence c twice.
    EXPECT_EQ(names(Physics::of(world)->overlapSphere({0, 0, 0}, 2, 512)),
              (std::vector<std::string>{"a", "c", "c"}));
    EXPECT_EQ(names(Physics::of(world)->overlapSphere({0, 0, 0}, 2, 512 | 1024)),
              (std::vector<std::string>{"a", "b", "c", "c"}));
    // A negative radius finds nothing, even with every layer in the mask.
    EXPECT_TRUE(Physics::of(world)->overlapSphere({0, 0, 0}, -1, 0xffffffff).empty());
    // Queries see changes made since the last one, in the same frame.
    world.find("far")->setPosition({0, 0, -1});
    world.find("c")->getComponent<SphereCollider>()->setEnabled(false);
    // c now answers with its one remaining collider, and far comes last because it was created
    // last.
    EXPECT_EQ(names(Physics::of(world)->overlapSphere({0, 0, 0}, 2, 512)),
              (std::vector<std::string>{"a", "c", "far"}));
    world.find("far")->setPosition({50, 0, 0});
    world.find("c")->getComponent<SphereCollider>()->setEnabled(true);
    // Hits come back by distance, not by creation: b, whose near side is at -1 - 0.5 = -1.5,
    // precedes a. c lies 1 off the ray, more than either of its radii, and the hidden object on
    // the ray's path is skipped.
    auto hits = Physics::of(world)->raycastAll({-10, 0, 0}, {1, 0, 0}, 100, 512 | 1024);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].collider->gameObject().name(), "b");
    EXPECT_NEAR(hits[0].point.x, -1.5f, 1e-4);
    EXPECT_EQ(hits[1].collider->gameObject().name(), "a");
    EXPECT_EQ(hits[2].collider->gameObject().name(), "far");
    // A zero direction gives no hits.
    EXPECT_TRUE(Physics::of(world)->raycastAll({0, 0, 0}, {0, 0, 0}, 100, 0xffffffff).empty());
}

TEST_F(PhysicalWorld, BodiesMoveTheirObjectsAndHandMovesTeleport) {
    GameObject* rock = sphere("rock", {0, 10, 0}, 0.5f);
    auto* rb = rock->addComponent<Rigidbody>();
    fixedSteps(50);  // one second of falling
    EXPECT_LT(rock->position().y, 6.0f);
    rock->setPosition({3, 20, 0});
    // Clears the speed gathered in the fall. At about 9.8 units a second, one step of 0.02 s would
    // drop the rock by nearly 0.2, below the 19.9 checked next.
    rb->setVelocity({0, 0, 0});
    fixedSteps(1);
    EXPECT_NEAR(rock->position().x, 3, 1e-4);
    EXPECT_GT(rock->position().y, 19.9f);
    rb->setIsKinematic(true);
    rock->setPosition({7, 7, 7});
    fixedSteps(5);
    // Compared exactly: a kinematic body neither falls nor drifts from where it was put by hand.
    EXPECT_EQ(rock->position(), (Vec3{7, 7, 7}));
    rb->setIsKinematic(false);
    rb->setUseGravity(false);
    rb->addForce({0, 0, 2}, ForceMode::VelocityChange);
    fixedSteps(50);
    // From z = 7, a velocity change of 2 carried for 50 steps of 0.02 s ends at 9.
    EXPECT_NEAR(rock->position().z, 9, 0.1f);
}

struct NavWorld : PhysicalWorld {
    // The centre is half a unit down, so a box of height 1 has its top at y = 0, where the agents
    // are placed.
    GameObject* ground(Vec3 size) {
        GameObject* g = world.createObject("ground");
        g->setPosition({0, -0.5f, 0});
        g->addComponent<BoxCollider>()->setSize(size);
        g->addComponent<NavStatic>();
        return g;
    }
    NavMeshAgent* agent(const std::string& name, Vec3 at) {
        GameObject* o = world.createObject(name);
        o->setPosition(at);
        return o->addComponent<NavMeshAgent>();
    }
};

TEST_F(NavWorld, AgentWalksToItsStoppingDistanceAndHoldsStill) {
    ground({60, 1, 60});
    NavMeshAgent* a = agent("soldier", {-10, 0, 0});
    ASSERT_TRUE(Navigation::of(world)->build());
    a->setStoppingDistance(2);
    a->setSpeed(5);
    ASSERT_TRUE(a->setDestination({10, 0, 0}));
    // Eight seconds is ample: 18 of the 20 units at speed 5 take about 3.6.
    for (int i = 0; i < 60 * 8; ++i)
        world.tick(1.0f / 60);
    float gap = distance(a->gameObject().position(), Vec3{10, 0, 0});
    EXPECT_LT(gap, 2.5f);
    EXPECT_GT(gap, 1.0f);
    Vec3 before = a->gameObject().position();
    a->setIsStopped(true);
    // The new goal lies behind the agent, so a stopped agent that still walked or turned would
    // show in the position or the facing.
    a->setDestination({-20, 0, 0});
    for (int i = 0; i < 60; ++i)
        world.tick(1.0f / 60);
    EXPECT_LT(distance(a->gameObject().position(), before), 0.05f);
    // Facing follows the walk: it walked towards +X.
    EXPECT_NEAR(a->gameObject().eulerAngles().y, 90, 15);
}

// The agent keeps its object's pose: whatever else moves or turns the object, the next frame puts it
// back where the agent stands and faces, also while it holds still.
TEST_F(NavWorld, AgentPutsItsObjectBackWhereItStandsAndFaces) {
    ground({60, 1, 60});
    NavMeshAgent* a = agent("soldier", {-10, 0, 0});
    ASSERT_TRUE(Navigation::of(world)->build());
    a->setSpeed(5);
    ASSERT_TRUE(a->setDestination({10, 0, 0}));
    // One second at speed 5 covers at most about 5 of the 20 units, so the agent is stopped on its
    // way, not at its goal.
    for (int i = 0; i < 60; ++i)
        world.tick(1.0f / 60);
    a->setIsStopped(true);
    // Lets the agent come to rest, so the pose recorded below is a steady one.
    for (int i = 0; i < 10; ++i)
        world.tick(1.0f / 60);
    GameObject& o = a->gameObject();
    const Vec3 standing = o.position();
    const float facing = o.eulerAngles().y;
    EXPECT_NEAR(facing, 90, 15);
    o.setPosition(standing + Vec3{0, 0, 3});
    o.setEulerAngles({0, facing + 120, 0});
    world.tick(1.0f / 60);
    EXPECT_EQ(o.position(), standing);
    EXPECT_NEAR(o.eulerAngles().y, facing, 1e-3f);
}

// The agent turns its object about the vertical only: a tilt the object was given (by its scene or by
// other code) stays while the agent turns it to face where it walks.
TEST_F(NavWorld, AgentTurnsItsObjectAndKeepsItsTilt) {
    struct Case {
        const char* name;
        Vec3 start;  // euler angles before it walks
        bool tiltWhileWalking;
    };
    const std::vector<Case> cases = {
        {"upright", {0, 0, 0}, false},
        {"tilted by its scene", {10, 30, 5}, false},
        {"tilted by other code on the way", {0, 0, 0}, true},
    };
    ground({60, 1, 60});
    float lane = -20;  // each case walks a lane of its own
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lanes run at z = -10, 0 and 10, all on the ground. Agents of earlier cases stay in the
        // world, and the spacing keeps them out of each other's way.
        lane += 10;
        NavMeshAgent* a = agent(std::string("soldier ") + c.name, {-10, 0, lane});
        a->gameObject().setEulerAngles(c.start);
        ASSERT_TRUE(Navigation::of(world)->build());
        a->setSpeed(5);
        ASSERT_TRUE(a->setDestination({10, 0, lane}));
        GameObject& o = a->gameObject();
        Vec3 tilt = c.start;
        for (int i = 0; i < 60 * 2; ++i) {
            if (c.tiltWhileWalking && i == 30) {
                // Keeps the current yaw and changes only x and z, so the turn towards the goal is
                // not disturbed.
                tilt = {350, o.eulerAngles().y, 20};
                o.setEulerAngles(tilt);
            }
            world.tick(1.0f / 60);
        }
        const Vec3 e = o.eulerAngles();
        // The remainder folds differences into -180 to 180, so equal angles written differently
        // agree: -10 against 350 differs by -360, which becomes 0.
        EXPECT_NEAR(std::remainder(e.y - 90.0f, 360.0f), 0.0f, 1.0f) << "faces where it walks";
        EXPECT_NEAR(std::remainder(e.x - tilt.x, 360.0f), 0.0f, 1e-2f);
        EXPECT_NEAR(std::remainder(e.z - tilt.z, 360.0f), 0.0f, 1e-2f);
    }
}

TEST_F(NavWorld, DisabledAgentLetsGoAndReattachesWhereItStands) {
    ground({60, 1, 60});
    NavMeshAgent* a = agent("soldier", {0, 0, 0});
    ASSERT_TRUE(Navigation::of(world)->build());
    a->setEnabled(false);
    // Unlike an enabled agent, a disabled one must leave this move alone for the ten frames that
    // follow.
    a->gameObject().setPosition({15, 0, 15});
    for (int i = 0; i < 10; ++i)
        world.tick(1.0f / 60);
    EXPECT_EQ(a->gameObject().position(), (Vec3{15, 0, 15}));
    a->setEnabled(true);
    for (int i = 0; i < 10; ++i)
        world.tick(1.0f / 60);
    // Enabling must not pull the object back to the origin where it was disabled; the tolerance
    // leaves room for a small shift on attaching.
    EXPECT_LT(distance(a->gameObject().position(), Vec3{15, 0, 15}), 0.3f);
    EXPECT_TRUE(a->isOnNavMesh());
}

TEST_F(NavWorld, ASceneWithAgentsButNoGroundSaysSo) {
    agent("soldier", {0, 0, 0});
    EXPECT_FALSE(Navigation::of(world)->build());
    EXPECT_TRUE(world.log().contains("marks no ground"));
    NavMeshAgent* a = world.find("soldier")->getComponent<NavMeshAgent>();
    // With no mesh built, the agent refuses a destination by returning false.
    EXPECT_FALSE(a->setDestination({1, 0, 1}));
}

}  // namespace
}  // namespace hv::test
