// A copy of a template that is destroyed whole leaves its memory to the next copy of the same
// template, which must be in every way a fresh copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "TestSupport.h"
#include "platform/resources/TemplatePreload.h"

namespace hv::test {
namespace {

using CopyReuse = WorldFixture;

// Changes a copy in many ways, destroys it, then makes two copies with the same arguments. The
// first takes the memory left behind; the second has to be built new, because the other early copy
// is still alive. Both must pass the same checks.
TEST_F(CopyReuse, ACopyMadeInADestroyedOnesMemoryIsAFreshCopy) {
    GameObject* hero = world.findTemplate("Hero");
    ASSERT_NE(hero, nullptr);
    GameObject* used = world.instantiate(*hero, Vec3{1, 0, 0}, Quat::identity());
    GameObject* kept = world.instantiate(*hero, Vec3{5, 0, 0}, Quat::identity());
    // The frame lets the copy start, so that hasStarted() reading false on the reused one proves
    // the flag was reset.
    frames(1);
    // Everything a copy can go through before it is destroyed.
    auto* probe = used->getComponent<Probe>();
    probe->pings = 99;
    probe->label = "changed";
    // Points at another copy on purpose: after reuse the partner must again be the copy's own
    // weapon Probe.
    probe->partner = kept->getComponent<Probe>();
    probe->startCoroutine("Ticker", Value(0.1f));
    probe->invoke("Ping", 0.5f);
    used->setName("renamed");
    used->setLayer(3);
    used->findChild("Weapon")->setActive(false);
    // Handles to the old lifetime must read empty after the destroy, even though the memory is
    // kept for the next copy.
    const Ref<GameObject> oldObject(used);
    const Ref<Probe> oldProbe(probe);
    world.destroy(used);
    frames(1);
    EXPECT_FALSE(oldObject);
    EXPECT_FALSE(oldProbe);
    take();

    GameObject* reused = world.instantiate(*hero, Vec3{2, 0, 0}, Quat::identity());
    EXPECT_EQ(world.reusedCopies(), 1u);
    const std::vector<std::string> reusedSteps = take();
    GameObject* fresh = world.instantiate(*hero, Vec3{2, 0, 0}, Quat::identity());
    EXPECT_EQ(world.reusedCopies(), 1u) << "nothing was left to reuse";
    EXPECT_EQ(reusedSteps, take()) << "created, woken and enabled as a new copy is";

    for (GameObject* copy : {reused, fresh}) {
        SCOPED_TRACE(copy == reused ? "reused" : "fresh");
        auto* p = copy->getComponent<Probe>();
        EXPECT_EQ(copy->name(), "Hero(Clone)");
        EXPECT_EQ(copy->layer(), 9);
        EXPECT_EQ(p->label, "hero");
        EXPECT_EQ(p->pings, 0);
        EXPECT_EQ(p->other.get(), copy->findChild("Weapon"));
        EXPECT_EQ(p->partner.get(), copy->findChild("Weapon")->getComponent<Probe>());
        EXPECT_FALSE(p->hasStarted());
        EXPECT_TRUE(copy->findChild("Weapon")->activeSelf());
        EXPECT_EQ(copy->findChild("Weapon")->position(), (Vec3{2, 1, 0.5f}));
        EXPECT_FALSE(p->isInvoking());
    }
    std::vector<GameObject*> players;
    world.findAllWithTag("Player", players);
    EXPECT_EQ(players, (std::vector<GameObject*>{kept, reused, fresh})) << "a reused copy is the newest";

    // The destroyed copy's routine and delayed call ended with it.
    take();
    // Fifty frames of 0.02 s make one second, well past the 0.5 s delay of the old Ping call.
    frames(50);
    for (const std::string& line : take())
        EXPECT_TRUE(line.find("tick") == std::string::npos && line.find("Ping") == std::string::npos) << line;
    EXPECT_EQ(reused->getComponent<Probe>()->pings, 0);
}

// Each case spoils one copy, then shows that the next instantiate builds a new one and that the
// one after it is reused again. The counter is compared with its value just before, since it grows
// through the whole loop.
TEST_F(CopyReuse, CopiesThatNoLongerMatchTheirTemplateAndCopiesOfAnUnloadedSceneAreNotReused) {
    GameObject* hero = world.findTemplate("Hero");
    ASSERT_NE(hero, nullptr);
    struct Case {
        const char* name;
        bool afterDestroy;
        void (*change)(World&, GameObject& copy);
    };
    const Case cases[] = {
        {"a component added", false, [](World&, GameObject& c) { c.addComponent<Probe>(); }},
        {"a child added", false, [](World& w, GameObject& c) { w.createObject("extra", &c); }},
        {"a child destroyed first", false,
         [](World& w, GameObject& c) {
             // A destroy takes effect at the end of a frame, so the tick makes the weapon really
             // gone before the copy itself is destroyed.
             w.destroy(c.findChild("Weapon"));
             w.tick(0.02f);
         }},
        {"the scene unloaded", true, [](World& w, GameObject&) { EXPECT_TRUE(w.loadSceneNow("Field")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* copy = world.instantiate(*hero, Vec3{}, Quat::identity());
        // Changes to the copy have to happen while it is alive; the scene change comes after the
        // destroy, when a matching copy is already waiting for reuse.
        if (!c.afterDestroy) c.change(world, *copy);
        world.destroy(copy);
        frames(1);
        // The copy is gone by now, so the template fills the parameter, which the scene case
        // ignores. Loading the scene also takes away the live copies left by the earlier cases,
        // and those must not be reused either.
        if (c.afterDestroy) c.change(world, *hero);
        const uint64_t before = world.reusedCopies();
        GameObject* next = world.instantiate(*hero, Vec3{}, Quat::identity());
        EXPECT_EQ(world.reusedCopies(), before);
        std::vector<Probe*> probes;
        next->getComponents(probes);
        // One Probe and one child are the template's own counts: a spoiled copy handed out again
        // would show two Probes, two children or no child.
        EXPECT_EQ(probes.size(), 1u);
        EXPECT_EQ(next->childCount(), 1u);
        world.destroy(next);
        frames(1);
        // Reused copies go on working after a refused one.
        GameObject* again = world.instantiate(*hero, Vec3{}, Quat::identity());
        EXPECT_EQ(world.reusedCopies(), before + 1);
        world.destroy(again);
        frames(1);
        // Takes the waiting copy and leaves it alive, so the next case starts with nothing to
        // reuse and builds its copy new.
        world.instantiate(*hero, Vec3{}, Quat::identity());
        frames(1);
    }
}

// The id slots of a copy's objects and components. Slots are what orders and hashes of a scene
// may depend on; generations only tell a live handle from a stale one.
std::vector<uint32_t> slotsOf(GameObject& copy) {
    // The order of the four slots is fixed, since two results are compared place by place. The
    // copy must have a Weapon child and a Probe on both objects; neither is checked for null.
    GameObject* weapon = copy.findChild("Weapon");
    return {copy.id().index, copy.getComponent<Probe>()->id().index, weapon->id().index,
            weapon->getComponent<Probe>()->id().index};
}

// Runs two worlds through the same steps, one with a reserve and one without, and compares the
// slots after each instantiate. The fourth copy goes past the reserve of three, so the change from
// parked to newly built copies is covered too.
TEST_F(CopyReuse, ReservedCopiesAreHandedOutOnceEachAsFreshCopiesInTheIdSlotsOfNewOnes) {
    GameObject* hero = world.findTemplate("Hero");
    ASSERT_NE(hero, nullptr);
    // A world that reserves nothing, making the same objects: every id slot must match.
    World plain{testRegistry(), quietConfig("B")};
    GameObject* plainHero = plain.findTemplate("Hero");
    ASSERT_NE(plainHero, nullptr);
    // Free ids of both worlds' own, so that the reserve has some to take and give back.
    for (World* w : {&world, &plain}) {
        GameObject* a = w->createObject("a");
        w->createObject("b");
        w->destroy(a);
        // Carries out the destroy; without it the slot of the first object would not be free yet.
        w->tick(0.02f);
    }
    const size_t objectsBefore = world.objectCount();
    // The count is a total to have ready, not a number to add: asking for 2 after 3 leaves 3.
    world.reserveCopies(*hero, 3);
    EXPECT_EQ(world.parkedCopies(*hero), 3u);
    world.reserveCopies(*hero, 2);
    EXPECT_EQ(world.parkedCopies(*hero), 3u) << "enough were parked already";
    EXPECT_EQ(world.objectCount(), objectsBefore) << "parked copies are not in the scene";
    EXPECT_EQ(world.find("Hero"), nullptr);
    take();

    std::vector<GameObject*> copies;
    for (int i = 0; i < 4; ++i) {
        copies.push_back(world.instantiate(*hero, Vec3{static_cast<float>(i), 0, 0}, Quat::identity()));
        GameObject* same = plain.instantiate(*plainHero, Vec3{static_cast<float>(i), 0, 0}, Quat::identity());
        EXPECT_EQ(slotsOf(*copies.back()), slotsOf(*same)) << "copy " << i;
    }
    EXPECT_EQ(world.reusedCopies(), 3u);
    EXPECT_EQ(world.parkedCopies(*hero), 0u);
    for (size_t i = 0; i < copies.size(); ++i)
        for (size_t j = i + 1; j < copies.size(); ++j)
            EXPECT_NE(copies[i], copies[j]) << "one parked copy handed out twice";
    const std::vector<std::string> steps = take();
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "hero.awake"), 4) << "each woken as a new copy";
    frames(1);
    for (GameObject* copy : copies) {
        auto* p = copy->getComponent<Probe>();
        EXPECT_EQ(copy->name(), "Hero(Clone)");
        EXPECT_EQ(p->other.get(), copy->findChild("Weapon"));
        EXPECT_TRUE(p->hasStarted());
        EXPECT_TRUE(copy->activeInHierarchy());
    }

    // Only templates are reserved; a scene object asks for nothing.
    GameObject* sceneObject = world.createObject("plain");
    world.reserveCopies(*sceneObject, 5);
    EXPECT_EQ(world.parkedCopies(*sceneObject), 0u);
}

TEST_F(CopyReuse, APreloadObjectLoadsItsTemplatesAndKeepsTheCopiesItNames) {
    struct Case {
        const char* what;
        std::vector<std::string> templates;
        // Matched to templates by place: in the last case 4 goes with the missing template and
        // Hero gets 2. A template without a count keeps no copies.
        std::vector<int32_t> copies;
        size_t heroesKept;
        const char* logged;  // a line the log must hold, or null for none
    };
    const std::vector<Case> cases = {
        {"copies kept", {"Hero"}, {3}, 3, nullptr},
        {"only loaded when no count is given", {"Hero"}, {}, 0, nullptr},
        {"a count below 0 keeps none", {"Hero"}, {-5}, 0, "-5 copies of 'Hero' asked for"},
        {"a missing template is told and skipped", {"Nowhere", "Hero"}, {4, 2}, 2, "Nowhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w{testRegistry(), quietConfig()};
        GameObject* holder = w.createObject("preload");
        // An active object wakes a component as soon as it is added, when these lists would still
        // be empty. Hidden, the preload waits for setActive(true) below and finds them filled.
        holder->setActive(false);
        auto* preload = holder->addComponent<TemplatePreload>();
        preload->templates = c.templates;
        preload->copies = c.copies;
        const size_t errorsBefore = w.log().countErrors();
        holder->setActive(true);
        GameObject* hero = w.findTemplate("Hero");
        ASSERT_NE(hero, nullptr);
        EXPECT_EQ(w.parkedCopies(*hero), c.heroesKept);
        if (c.logged) {
            EXPECT_TRUE(w.log().contains(c.logged));
        } else {
            EXPECT_EQ(w.log().countErrors(), errorsBefore);
        }
    }
}

// A component class that keeps two working lists across reuse, one of which starts with a value.
class Scratch : public Behaviour {
public:
    std::vector<int32_t> seen;
    std::vector<int32_t> primed{7};
    int32_t uses = 0;
    static void reflect(ClassBuilder<Scratch>& c) {
        // keep() names the lists whose memory recreateComponent carries over; the counter is not
        // named and simply goes back to 0.
        c.field("uses", &Scratch::uses).keep(&Scratch::seen).keep(&Scratch::primed);
    }
};

// A class below it that keeps nothing of its own still keeps what its base keeps.
class ScratchChild : public Scratch {
public:
    int32_t more = 3;
    static void reflect(ClassBuilder<ScratchChild>& c) { c.field("more", &ScratchChild::more); }
};

TEST(KeptMembers, AComponentMadeAgainInPlaceHoldsWhatAFreshOneHoldsInTheMemoryItHad) {
    Registry registry;
    registry.add<Scratch, Behaviour>("Scratch");
    registry.add<ScratchChild, Scratch>("ScratchChild");
    ASSERT_EQ(registry.finalize(), "");
    for (const char* name : {"Scratch", "ScratchChild"}) {
        SCOPED_TRACE(name);
        const TypeInfo& type = *registry.find(name);
        std::unique_ptr<Component> made = type.createComponent();
        auto& s = static_cast<Scratch&>(*made);
        // Leaves 100 values in seen and 101 in primed, the 7 and a hundred more; the capacity
        // bound of 101 below comes from this.
        for (int32_t i = 0; i < 100; ++i) {
            s.seen.push_back(i);
            s.primed.push_back(i);
        }
        s.uses = 5;
        const int32_t* seenMemory = s.seen.data();
        const size_t seenRoom = s.seen.capacity();
        // Rebuilds the component in the same place, so both s and made go on referring to it. The
        // address and room of seen have to be read before this call.
        type.recreateComponent(*made);
        EXPECT_TRUE(s.seen.empty()) << "nothing of the destroyed one is kept but its memory";
        EXPECT_EQ(s.primed, std::vector<int32_t>{7}) << "a fresh one's first value";
        EXPECT_EQ(s.uses, 0);
        EXPECT_EQ(s.seen.data(), seenMemory);
        EXPECT_EQ(s.seen.capacity(), seenRoom);
        EXPECT_GE(s.primed.capacity(), 101u);
    }
}

}  // namespace
}  // namespace hv::test
