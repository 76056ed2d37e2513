// A copy of a template that is destroyed whole leaves its memory to the next copy of the same
// template, which must be in every way a fresh copy.
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace hv::test {
namespace {

using CopyReuse = WorldFixture;

TEST_F(CopyReuse, ACopyMadeInADestroyedOnesMemoryIsAFreshCopy) {
    GameObject* hero = world.findTemplate("Hero");
    ASSERT_NE(hero, nullptr);
    GameObject* used = world.instantiate(*hero, Vec3{1, 0, 0}, Quat::identity());
    GameObject* kept = world.instantiate(*hero, Vec3{5, 0, 0}, Quat::identity());
    frames(1);
    // Everything a copy can go through before it is destroyed.
    auto* probe = used->getComponent<Probe>();
    probe->pings = 99;
    probe->label = "changed";
    probe->partner = kept->getComponent<Probe>();
    probe->startCoroutine("Ticker", Value(0.1f));
    probe->invoke("Ping", 0.5f);
    used->setName("renamed");
    used->setLayer(3);
    used->findChild("Weapon")->setActive(false);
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
    frames(50);
    for (const std::string& line : take())
        EXPECT_TRUE(line.find("tick") == std::string::npos && line.find("Ping") == std::string::npos) << line;
    EXPECT_EQ(reused->getComponent<Probe>()->pings, 0);
}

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
             w.destroy(c.findChild("Weapon"));
             w.tick(0.02f);
         }},
        {"the scene unloaded", true, [](World& w, GameObject&) { EXPECT_TRUE(w.loadSceneNow("Field")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* copy = world.instantiate(*hero, Vec3{}, Quat::identity());
        if (!c.afterDestroy) c.change(world, *copy);
        world.destroy(copy);
        frames(1);
        if (c.afterDestroy) c.change(world, *hero);
        const uint64_t before = world.reusedCopies();
        GameObject* next = world.instantiate(*hero, Vec3{}, Quat::identity());
        EXPECT_EQ(world.reusedCopies(), before);
        std::vector<Probe*> probes;
        next->getComponents(probes);
        EXPECT_EQ(probes.size(), 1u);
        EXPECT_EQ(next->childCount(), 1u);
        world.destroy(next);
        frames(1);
        // Reused copies go on working after a refused one.
        GameObject* again = world.instantiate(*hero, Vec3{}, Quat::identity());
        EXPECT_EQ(world.reusedCopies(), before + 1);
        world.destroy(again);
        frames(1);
        world.instantiate(*hero, Vec3{}, Quat::identity());
        frames(1);
    }
}

}  // namespace
}  // namespace hv::test
