// Spawns, destroys and scene loads asked for while the world steps (inside per-frame steps and
// trigger contacts): objects made then enter at once and start at the next frame, destroys wait for
// the end of the frame, and a scene load replaces the scene only after every step of the frame.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <type_traits>

#include "TestSupport.h"
#include "platform/PlatformTypes.h"
#include "platform/physics/Physics.h"

namespace hv::test {
namespace {

using Lines = std::vector<std::string>;

// A probe that, once armed, acts in its per-frame step or when a trigger contact begins.
class Actor : public Probe {
public:
    std::function<void(Actor&)> onUpdate;
    std::function<void(Actor&, Collider&)> onEnter;
    void update() override {
        Probe::update();
        if (auto act = std::exchange(onUpdate, nullptr)) act(*this);
    }
    void onTriggerEnter(Collider& other) override {
        note("enter " + other.gameObject().name());
        if (auto act = std::exchange(onEnter, nullptr)) act(*this, other);
    }
    void load(std::string_view scene) { note(world().loadSceneNow(scene) ? "load asked" : "load refused"); }
};

// Asks for the scene `next` as soon as it is created (as a scene's manager may on its first step).
class Hopper : public Behaviour {
public:
    std::string next;
    void awake() override {
        if (!next.empty()) loaded = world().loadSceneNow(next);
    }
    bool loaded = false;
    static void reflect(ClassBuilder<Hopper>& c) { c.field("next", &Hopper::next); }
};

const Registry& registry() {
    static const Registry* r = [] {
        auto* reg = new Registry();
        registerPlatformTypes(*reg);
        reg->add<Probe, Behaviour>("Probe");
        reg->add<Hopper, Behaviour>("Hopper");
        EXPECT_EQ(reg->finalize(), "");
        return reg;
    }();
    return *r;
}

struct LockedWorld {
    World world{registry(), quietConfig()};
    Journal* journal;
    LockedWorld() {
        attachPlatformSystems(world);
        journal = &world.addSystem(std::make_unique<Journal>());
    }
    template <class T = Probe>
    T* make(const std::string& name, Vec3 at = {}, float triggerRadius = 0, float solidRadius = 0) {
        GameObject* o = world.createObject(name);
        o->setPosition(at);
        if (triggerRadius > 0) {
            auto* c = o->addComponent<SphereCollider>();
            c->setRadius(triggerRadius);
            c->setIsTrigger(true);
        }
        if (solidRadius > 0) o->addComponent<SphereCollider>()->setRadius(solidRadius);
        return o->addComponent<T>();
    }
    // Frames of 1/50 s: one fixed step each.
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            world.tick(Time::kFixedDeltaTime);
    }
    Lines take() { return std::exchange(journal->lines, {}); }
};

struct LockedCase {
    const char* id;
    // Builds the objects and arms them; the journal is read from the frame after.
    std::function<void(LockedWorld&)> arm;
    int frames;
    Lines expected;
    std::function<void(LockedWorld&)> check = {};
};

// Builds, runs one frame so that everything has started, and clears the journal.
template <class Build>
auto warm(Build build) {
    return [build](LockedWorld& w) {
        auto arm = build(w);
        w.frames(1);
        w.take();
        arm();
    };
}

// Test names and failures show the case's id.
void PrintTo(const LockedCase& c, std::ostream* os) {
    *os << c.id;
}

const LockedCase kCases[] = {
    {"LoadFromAStep",
     warm([](LockedWorld& w) {
         w.make("a");
         Actor* loader = w.make<Actor>("loader");
         w.make("b");
         return [loader] { loader->onUpdate = [](Actor& self) { self.load("Other"); }; };
     }),
     1,
     {"a.fixedUpdate", "loader.fixedUpdate", "b.fixedUpdate", "(physics)", "a.update", "loader.update",
      "loader.load asked", "b.update", "a.lateUpdate", "loader.lateUpdate", "b.lateUpdate", "a.onDisable",
      "a.onDestroy", "loader.onDisable", "loader.onDestroy", "b.onDisable", "b.onDestroy"},
     [](LockedWorld& w) {
         EXPECT_EQ(w.world.sceneName(), "Other");
         EXPECT_NE(w.world.find("Lonely"), nullptr);
         EXPECT_EQ(w.world.find("b"), nullptr);
     }},
    {"LoadFromATriggerContact",
     warm([](LockedWorld& w) {
         Actor* zone = w.make<Actor>("zone", {}, 1);
         Probe* unit = w.make("unit", {5, 0, 0}, 0, 0.5f);
         return [zone, unit] {
             zone->onEnter = [](Actor& self, Collider&) { self.load("Other"); };
             unit->gameObject().setPosition({0.5f, 0, 0});
         };
     }),
     1,
     {"zone.fixedUpdate", "unit.fixedUpdate", "zone.enter unit", "zone.load asked", "(physics)",
      "zone.update", "unit.update", "zone.lateUpdate", "unit.lateUpdate", "zone.onDisable", "zone.onDestroy",
      "unit.onDisable", "unit.onDestroy"},
     [](LockedWorld& w) { EXPECT_EQ(w.world.sceneName(), "Other"); }},
    {"MissingSceneFromAStep",
     warm([](LockedWorld& w) {
         Actor* loader = w.make<Actor>("loader");
         return [loader] { loader->onUpdate = [](Actor& self) { self.load("NoSuchScene"); }; };
     }),
     1,
     {"loader.fixedUpdate", "(physics)", "loader.update", "loader.load refused", "loader.lateUpdate"},
     [](LockedWorld& w) {
         EXPECT_EQ(w.world.sceneName(), "");
         EXPECT_NE(w.world.find("loader"), nullptr);
     }},
    {"SpawnFromAStep",
     warm([](LockedWorld& w) {
         Actor* spawner = w.make<Actor>("spawner");
         w.make("b");
         GameObject* hero = w.world.findTemplate("Hero");
         return [spawner, hero] {
             spawner->onUpdate = [hero](Actor& self) { self.world().instantiate(*hero); };
         };
     }),
     2,
     {// Made inside the step: created at once, started at the next frame.
      "spawner.fixedUpdate", "b.fixedUpdate", "(physics)", "spawner.update", "hero.awake", "hero.onEnable",
      "weapon.awake", "weapon.onEnable", "b.update", "spawner.lateUpdate", "b.lateUpdate",
      // The next frame.
      "spawner.fixedUpdate", "b.fixedUpdate", "(physics)", "hero.start", "weapon.start", "spawner.update",
      "b.update", "hero.update", "weapon.update", "spawner.lateUpdate", "b.lateUpdate", "hero.lateUpdate",
      "weapon.lateUpdate"}},
    {"DestroyFromAStep",
     warm([](LockedWorld& w) {
         Probe* a = w.make("a");
         Actor* killer = w.make<Actor>("killer");
         Probe* b = w.make("b");
         return [a, killer, b] {
             killer->onUpdate = [a, b](Actor& self) {
                 self.world().destroy(&b->gameObject());
                 self.world().destroy(&a->gameObject());
             };
         };
     }),
     2,
     {// Both still finish the frame; they go at its end, in the order asked.
      "a.fixedUpdate", "killer.fixedUpdate", "b.fixedUpdate", "(physics)", "a.update", "killer.update",
      "b.update", "a.lateUpdate", "killer.lateUpdate", "b.lateUpdate", "b.onDisable", "b.onDestroy",
      "a.onDisable", "a.onDestroy",
      // The next frame.
      "killer.fixedUpdate", "(physics)", "killer.update", "killer.lateUpdate"}},
    {"DestroyFromATriggerContact",
     warm([](LockedWorld& w) {
         Actor* zone = w.make<Actor>("zone", {}, 1);
         Probe* unit = w.make("unit", {5, 0, 0}, 0, 0.5f);
         return [zone, unit] {
             zone->onEnter = [](Actor& self, Collider& other) { self.world().destroy(&other.gameObject()); };
             unit->gameObject().setPosition({0.5f, 0, 0});
         };
     }),
     2,
     {"zone.fixedUpdate", "unit.fixedUpdate", "zone.enter unit", "(physics)", "zone.update", "unit.update",
      "zone.lateUpdate", "unit.lateUpdate", "unit.onDisable", "unit.onDestroy",
      // A side that is gone says nothing when the contact ends.
      "zone.fixedUpdate", "(physics)", "zone.update", "zone.lateUpdate"}},
    {"SpawnFromATriggerContact",
     warm([](LockedWorld& w) {
         Actor* zone = w.make<Actor>("zone", {}, 1);
         Probe* unit = w.make("unit", {5, 0, 0}, 0, 0.5f);
         return [zone, unit] {
             zone->onEnter = [](Actor& self, Collider& other) {
                 self.world().instantiate(other.gameObject(), Vec3{-0.5f, 0, 0}, Quat::identity());
             };
             unit->gameObject().setPosition({0.5f, 0, 0});
         };
     }),
     2,
     {// Made in a fixed step: created at once, and started in the same frame, whose starts follow
      // its fixed steps.
      "zone.fixedUpdate", "unit.fixedUpdate", "zone.enter unit", "unit(Clone).awake", "unit(Clone).onEnable",
      "(physics)", "unit(Clone).start", "zone.update", "unit.update", "unit(Clone).update", "zone.lateUpdate",
      "unit.lateUpdate", "unit(Clone).lateUpdate",
      // The copy touches from the next fixed step.
      "zone.fixedUpdate", "unit.fixedUpdate", "unit(Clone).fixedUpdate", "zone.enter unit(Clone)",
      "(physics)", "zone.update", "unit.update", "unit(Clone).update", "zone.lateUpdate", "unit.lateUpdate",
      "unit(Clone).lateUpdate"}},
};

class Locked : public ::testing::TestWithParam<LockedCase> {};

TEST_P(Locked, ActsInTheDefinedOrder) {
    const LockedCase& c = GetParam();
    LockedWorld w;
    c.arm(w);
    w.frames(c.frames);
    EXPECT_EQ(w.take(), c.expected);
    if (c.check) c.check(w);
}

INSTANTIATE_TEST_SUITE_P(World, Locked, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LockedCase>& info) {
                             return std::string(info.param.id);
                         });

TEST(WorldLoads, TheLastLoadAskedForInAFrameWins) {
    struct Case {
        const char* name;
        std::function<void(World&)> ask;
        const char* scene;
    } cases[] = {
        {"by name, then at once",
         [](World& w) {
             w.loadScene("Field");
             EXPECT_TRUE(w.loadSceneNow("Other"));
         },
         "Other"},
        {"at once, then by name",
         [](World& w) {
             EXPECT_TRUE(w.loadSceneNow("Other"));
             w.loadScene("Field");
         },
         "Field"},
        {"a refused one leaves the one asked before",
         [](World& w) {
             EXPECT_TRUE(w.loadSceneNow("Other"));
             EXPECT_FALSE(w.loadSceneNow("NoSuchScene"));
         },
         "Other"},
    };
    for (const Case& c : cases) {
        LockedWorld w;
        Actor* asker = w.make<Actor>("asker");
        asker->onUpdate = [&](Actor& self) { c.ask(self.world()); };
        w.frames(1);
        EXPECT_EQ(w.world.sceneName(), c.scene) << c.name;
    }
}

TEST(WorldLoads, ALoadAskedForWhileASceneIsBuiltWaitsForTheNextFrame) {
    TempFolder dir;
    const std::filesystem::path hop = dir.path() / "Hop.json";
    std::ofstream(hop) << R"({"objects": [{"name": "hopper", "components": [
        {"type": "Hopper", "fields": {"next": "Other"}}]}]})";
    LockedWorld w;
    ASSERT_TRUE(w.world.loadSceneNow(hop.string()));
    // The hopper asked in its creation step, while the world was building its scene.
    EXPECT_EQ(w.world.sceneName(), "Hop");
    auto* hopper = w.world.find("hopper")->getComponent<Hopper>();
    ASSERT_NE(hopper, nullptr);
    EXPECT_TRUE(hopper->loaded);
    w.frames(1);
    EXPECT_EQ(w.world.sceneName(), "Other");
    EXPECT_EQ(w.world.find("hopper"), nullptr);
}

// Game code cannot make the key to the engine-only members of a world.
static_assert(!std::is_default_constructible_v<EngineOnly>);

TEST(WorldLoads, OutsideAStepALoadIsImmediate) {
    LockedWorld w;
    EXPECT_FALSE(w.world.isLocked());
    ASSERT_TRUE(w.world.loadSceneNow("Other"));
    EXPECT_EQ(w.world.sceneName(), "Other");
    EXPECT_NE(w.world.find("Lonely"), nullptr);
}

}  // namespace
}  // namespace hv::test
