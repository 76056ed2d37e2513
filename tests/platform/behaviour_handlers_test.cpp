// The world and the physics call a behaviour only for the steps and trigger handlers its class
// overrides; those that do still hear everything, in the order of their components.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/PlatformTypes.h"
#include "platform/physics/Physics.h"

namespace hv::test {
namespace {

// One list shared by all behaviours, so the order of calls across components can be checked. It
// outlives each test and has to be cleared between them.
std::vector<std::string>& journal() {
    static std::vector<std::string> lines;
    return lines;
}
// Writes lines such as "stays stay unit": the behaviour's label, the event and the name of the
// object touched.
void note(const std::string& who, const char* what, Collider& other) {
    journal().push_back(who + " " + what + " " + other.gameObject().name());
}

class Plain : public Behaviour {};

class Stays : public Behaviour {
public:
    void onTriggerStay(Collider& c) override { note("stays", "stay", c); }
};

// Inherits its handler without declaring it again.
class StaysToo : public Stays {};

// An empty body still counts: fixedUpdate does nothing here, yet overriding it sets the flag.
class EntersAndLeaves : public Behaviour {
public:
    void onTriggerEnter(Collider& c) override { note("edges", "enter", c); }
    void onTriggerExit(Collider& c) override { note("edges", "exit", c); }
    void fixedUpdate() override {}
};

class Steps : public Behaviour {
public:
    int updates = 0;
    void update() override { ++updates; }
    void lateUpdate() override {}
};
class StepsToo : public Steps {};

// Never registered: its overrides cannot be seen, so it hears everything.
class Unregistered : public Behaviour {
public:
    void onTriggerEnter(Collider& c) override { note("unregistered", "enter", c); }
    void onTriggerStay(Collider& c) override { note("unregistered", "stay", c); }
    void onTriggerExit(Collider& c) override { note("unregistered", "exit", c); }
};

// Built on first use and not freed, so it stays valid for every world that refers to it.
// Unregistered is left out on purpose, and each class is added with its direct base so that
// inherited handlers can be found.
const Registry& registry() {
    static const Registry* r = [] {
        auto* reg = new Registry();
        registerPlatformTypes(*reg);
        reg->add<Plain, Behaviour>("Plain");
        reg->add<Stays, Behaviour>("Stays");
        reg->add<StaysToo, Stays>("StaysToo");
        reg->add<EntersAndLeaves, Behaviour>("EntersAndLeaves");
        reg->add<Steps, Behaviour>("Steps");
        reg->add<StepsToo, Steps>("StepsToo");
        EXPECT_EQ(reg->finalize(), "");
        return reg;
    }();
    return *r;
}

TEST(BehaviourHandlers, AClassCountsTheHandlersItOrItsBasesOverride) {
    struct Case {
        const char* name;
        uint8_t handlers;
    };
    // The flags combine as bits. StaysToo and StepsToo declare nothing themselves and must show
    // the same flags as their bases.
    const Case cases[] = {
        {"Behaviour", 0},
        {"Plain", 0},
        {"Stays", kOnTriggerStay},
        {"StaysToo", kOnTriggerStay},
        {"EntersAndLeaves", kOnTriggerEnter | kOnTriggerExit | kFixedUpdate},
        {"Steps", kUpdate | kLateUpdate},
        {"StepsToo", kUpdate | kLateUpdate},
    };
    for (const Case& c : cases) {
        const TypeInfo* t = registry().find(c.name);
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(t->handlers(), c.handlers) << c.name;
    }
}

struct HandlerWorld : ::testing::Test {
    World world{registry(), quietConfig()};
    HandlerWorld() {
        attachPlatformSystems(world);
        journal().clear();
    }
    GameObject* sphere(const std::string& name, Vec3 at, float radius, bool trigger) {
        GameObject* o = world.createObject(name);
        o->setPosition(at);
        auto* c = o->addComponent<SphereCollider>();
        c->setRadius(radius);
        c->setIsTrigger(trigger);
        return o;
    }
    // Ticks by exactly one fixed step, so the number of calls is the number of physics steps the
    // tests reason about.
    void fixedStep() { world.tick(Time::kFixedDeltaTime); }
};

TEST_F(HandlerWorld, ContactsReachTheBehavioursThatHandleThemInComponentOrder) {
    GameObject* zone = sphere("zone", {}, 1, true);
    // The radii add up to 1.5. At distance 5 the spheres are apart; moved to distance 1 they
    // overlap.
    GameObject* unit = sphere("unit", {5, 0, 0}, 0.5f, false);
    zone->addComponent<Plain>();
    zone->addComponent<Stays>();
    auto* unregistered = zone->addComponent<Unregistered>();
    zone->addComponent<StaysToo>();
    zone->addComponent<EntersAndLeaves>();
    EXPECT_EQ(unregistered->handlers(), kAllHandlers);
    // Four of the five behaviours: Plain handles no trigger event and is left out.
    EXPECT_EQ(zone->contactReceivers().size(), 4u);

    unit->setPosition({1, 0, 0});
    fixedStep();
    fixedStep();
    unit->setPosition({5, 0, 0});
    fixedStep();
    // The first step brings only the enter calls, the second only the stays, and the third, after
    // the unit has left, only the exits. Within a step the order is that of adding: Stays,
    // Unregistered, StaysToo, EntersAndLeaves.
    EXPECT_EQ(journal(),
              (std::vector<std::string>{"unregistered enter unit", "edges enter unit", "stays stay unit",
                                        "unregistered stay unit", "stays stay unit", "unregistered exit unit",
                                        "edges exit unit"}));
}

TEST_F(HandlerWorld, RemovedBehavioursStopHearingAndAddedOnesHearAfterTheOthers) {
    GameObject* zone = sphere("zone", {}, 1, true);
    sphere("unit", {0.5f, 0, 0}, 0.5f, false);
    auto* first = zone->addComponent<Stays>();
    zone->addComponent<Unregistered>();
    fixedStep();  // enter
    // Drops the enter calls. The journal is cleared again after the next step, because the
    // destroyed behaviour may still hear that one.
    journal().clear();

    world.destroy(first);
    zone->addComponent<StaysToo>();
    fixedStep();  // the destroy takes effect at the end of this frame
    journal().clear();
    fixedStep();
    // The remaining "stays" line comes from StaysToo, which was added last and so follows
    // Unregistered.
    EXPECT_EQ(journal(), (std::vector<std::string>{"unregistered stay unit", "stays stay unit"}));
    EXPECT_EQ(zone->contactReceivers().size(), 2u);
    // Unregistered alone is enough to keep all trigger flags set on the object.
    EXPECT_EQ(zone->contactHandlers(), kOnTriggerAny);
}

TEST_F(HandlerWorld, PerFrameStepsReachInheritedOverrides) {
    GameObject* o = world.createObject("stepper");
    auto* own = o->addComponent<Steps>();
    auto* inherited = o->addComponent<StepsToo>();
    for (int i = 0; i < 3; ++i)
        world.tick(1.0f / 60);
    // Each component counts for itself: three frames give 3 on both, so neither is skipped nor
    // called twice.
    EXPECT_EQ(own->updates, 3);
    EXPECT_EQ(inherited->updates, 3);
}

}  // namespace
}  // namespace hv::test
