/*
 * Checks when a world calls into its objects and what is left of them after a destroy. The first
 * half is a table: each entry builds objects and acts on them, the test runs some frames, and the
 * journal of calls must match line for line. The rest are single tests of handles, searches,
 * copies, separate worlds, quitting and instance slots. The fixture's frames are 0.02 s long, and
 * a destroy without a delay takes effect at the end of a frame, so tests run one before looking at
 * the result.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace hv::test {
namespace {

using Lines = std::vector<std::string>;

// The id becomes part of the test's name, so googletest needs it unique and made of letters and
// digits; name is the sentence shown on a failure.
struct LifecycleCase {
    const char* id;
    const char* name;
    // Builds objects and acts; returns what the journal should hold after `frames` frames.
    std::function<void(WorldFixture&)> act;
    int frames;
    Lines expected;
};

// Takes its parameter through WithParamInterface because WorldFixture already brings the test base
// class; TestWithParam would bring a second one.
class Lifecycle : public WorldFixture, public ::testing::WithParamInterface<LifecycleCase> {};

TEST_P(Lifecycle, CallsInOrder) {
    const LifecycleCase& c = GetParam();
    c.act(*this);
    frames(c.frames);
    EXPECT_EQ(take(), c.expected) << c.name;
}

// Each "(physics)" line marks one fixed step. In CreatedActive the first frame's fixed step comes
// before a.start, so a.fixedUpdate is first seen in the second frame, ahead of that frame's
// "(physics)".
const LifecycleCase kCases[] = {
    {"CreatedActive",
     "created active: awake and onEnable at once, start before the first step, fixed steps from the next "
     "frame",
     [](WorldFixture& f) { f.makeProbe("a"); },
     2,
     {"a.awake", "a.onEnable", "(physics)", "a.start", "a.update", "a.lateUpdate", "a.fixedUpdate",
      "(physics)", "a.update", "a.lateUpdate"}},
    {"CreationOrder",
     "steps in creation order",
     [](WorldFixture& f) {
         f.makeProbe("a");
         f.makeProbe("b");
     },
     1,
     {"a.awake", "a.onEnable", "b.awake", "b.onEnable", "(physics)", "a.start", "b.start", "a.update",
      "b.update", "a.lateUpdate", "b.lateUpdate"}},
    {"InsideInactiveParent",
     "created inside an inactive parent: nothing until shown",
     [](WorldFixture& f) {
         GameObject* parent = f.world.createObject("parent");
         // The parent is hidden before the child exists; a child made under an active parent would
         // wake at once.
         parent->setActive(false);
         f.makeProbe("a", parent);
     },
     1,
     {"(physics)"}},
    {"ShownLater",
     "shown later: awake, onEnable, then start at the next frame",
     [](WorldFixture& f) {
         GameObject* parent = f.world.createObject("parent");
         parent->setActive(false);
         f.makeProbe("a", parent);
         parent->setActive(true);
     },
     1,
     {"a.awake", "a.onEnable", "(physics)", "a.start", "a.update", "a.lateUpdate"}},
    {"DisabledBehaviour",
     "a disabled behaviour wakes but is not enabled, started or stepped",
     [](WorldFixture& f) {
         GameObject* o = f.world.createObject("a");
         // Hidden first, so that the behaviour is disabled before it wakes. On an active object
         // addComponent would already have recorded onEnable.
         o->setActive(false);
         o->addComponent<Probe>()->setEnabled(false);
         o->setActive(true);
     },
     1,
     {"a.awake", "(physics)"}},
    {"HideAndShow",
     "hiding runs onDisable, showing runs onEnable again without a second awake or start",
     [](WorldFixture& f) {
         Probe* p = f.makeProbe("a");
         // Gets the first awake and start over with and drops their lines, so a second one would
         // stand out in what is left.
         f.frames(1);
         f.take();
         // Both calls act at once, before the next frame, and the behaviour still counts as
         // started: its fixedUpdate is back in that very frame.
         p->gameObject().setActive(false);
         p->gameObject().setActive(true);
     },
     1,
     {"a.onDisable", "a.onEnable", "a.fixedUpdate", "(physics)", "a.update", "a.lateUpdate"}},
    {"HiddenParent",
     "hiding a parent disables the children's behaviours",
     [](WorldFixture& f) {
         GameObject* parent = f.world.createObject("parent");
         f.makeProbe("a", parent);
         f.frames(1);
         f.take();
         parent->setActive(false);
     },
     1,
     {"a.onDisable", "(physics)"}},
    {"DestroyAtFrameEnd",
     "destroy waits for the end of the frame, then onDisable and onDestroy",
     [](WorldFixture& f) {
         Probe* p = f.makeProbe("a");
         f.frames(1);
         f.take();
         f.world.destroy(&p->gameObject());
     },
     2,
     {"a.fixedUpdate", "(physics)", "a.update", "a.lateUpdate", "a.onDisable", "a.onDestroy", "(physics)"}},
    {"DestroyWithDelay",
     "destroy with a delay in scaled time",
     [](WorldFixture& f) {
         Probe* p = f.makeProbe("a");
         // Disabling records onDisable at once and silences the steps, so the "(physics)" lines
         // count the frames and the end adds only onDestroy.
         p->setEnabled(false);
         // Two frames make 0.04 s, still short of 0.05; the third reaches 0.06 and takes the
         // object with it.
         f.world.destroy(&p->gameObject(), 0.05f);
     },
     3,
     {"a.awake", "a.onEnable", "a.onDisable", "(physics)", "(physics)", "(physics)", "a.onDestroy"}},
    {"AddedToActiveObject",
     "a component added to an active object wakes at once",
     [](WorldFixture& f) {
         GameObject* o = f.world.createObject("a");
         f.frames(1);
         f.take();
         o->addComponent<Probe>();
     },
     1,
     {"a.awake", "a.onEnable", "(physics)", "a.start", "a.update", "a.lateUpdate"}},
};

INSTANTIATE_TEST_SUITE_P(World, Lifecycle, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LifecycleCase>& info) {
                             return std::string(info.param.id);
                         });

TEST_F(WorldFixture, FixedStepsFollowScaledTime) {
    makeProbe("a");
    // One frame at full speed gets the start over with and gives the 0.02 s in the time sum below:
    // 0.02 + 0.04 = 0.06 s. At half speed updates still come once a frame; only the fixed steps
    // thin out.
    frames(1);
    take();
    world.setTimeScale(0.5f);
    frames(4);  // 4 x 0.01 s of game time = two fixed steps
    Lines l = take();
    EXPECT_EQ(std::count(l.begin(), l.end(), "a.fixedUpdate"), 2);
    EXPECT_EQ(std::count(l.begin(), l.end(), "a.update"), 4);
    EXPECT_NEAR(world.time().time, 0.02 + 4 * 0.01, 1e-6);
}

TEST_F(WorldFixture, HandlesReadEmptyOnceTheTargetIsGone) {
    Probe* p = makeProbe("a");
    Ref<Probe> ref(p);
    Ref<GameObject> obj(&p->gameObject());
    world.destroy(&p->gameObject());
    EXPECT_TRUE(ref) << "still there until the end of the frame";
    frames(1);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(obj);
    // A new object may take the freed slot; the old handles must not see it.
    Probe* q = makeProbe("b");
    EXPECT_FALSE(ref);
    EXPECT_EQ(Ref<Probe>(q).get(), q);
}

TEST_F(WorldFixture, DestroyingAParentTakesItsChildren) {
    GameObject* parent = world.createObject("parent");
    Probe* child = makeProbe("child", parent);
    Ref<Probe> ref(child);
    world.destroy(parent);
    frames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(world.find("child"), nullptr);
}

TEST_F(WorldFixture, DestroyingOneComponentKeepsTheObject) {
    Probe* p = makeProbe("a");
    GameObject* o = &p->gameObject();
    world.destroy(p);
    frames(1);
    EXPECT_EQ(o->getComponent<Probe>(), nullptr);
    EXPECT_EQ(world.find("a"), o);
}

TEST_F(WorldFixture, FindingSeesActiveObjectsInCreationOrder) {
    GameObject* first = world.createObject("soldier");
    first->setTag("Player");
    GameObject* second = world.createObject("soldier");
    second->setTag("Player");
    GameObject* hidden = world.createObject("soldier");
    hidden->setTag("Player");
    hidden->setActive(false);
    EXPECT_EQ(world.find("soldier"), first);
    first->setActive(false);
    EXPECT_EQ(world.find("soldier"), second);
    std::vector<GameObject*> tagged;
    world.findAllWithTag("Player", tagged);
    // The other two carry the tag as well but are inactive, and so left out.
    EXPECT_EQ(tagged, std::vector<GameObject*>{second});
    GameObject* canvas = world.createObject("Canvas");
    GameObject* ready = world.createObject("readyUI", canvas);
    EXPECT_EQ(world.find("Canvas/readyUI"), ready);
    canvas->setActive(false);
    // The child itself was never hidden: an inactive parent is enough to keep it from being found.
    EXPECT_EQ(world.find("Canvas/readyUI"), nullptr);
}

TEST_F(WorldFixture, CopiesPointIntoThemselves) {
    GameObject* outside = world.createObject("outside");
    GameObject* original = world.createObject("Hero");
    GameObject* weapon = world.createObject("Weapon", original);
    auto* p = original->addComponent<Probe>();
    p->other = Ref<GameObject>(weapon);
    // One target lies inside the copied tree and one outside it: the copy must point the first at
    // its own Weapon and leave the second alone.
    p->targets = {Ref<GameObject>(weapon), Ref<GameObject>(outside)};
    auto* q = weapon->addComponent<Probe>();
    p->partner = Ref<Probe>(q);

    GameObject* copy = world.instantiate(*original, Vec3{5, 0, 0}, Quat::identity());
    EXPECT_EQ(copy->name(), "Hero(Clone)");
    EXPECT_EQ(copy->position(), (Vec3{5, 0, 0}));
    auto* cp = copy->getComponent<Probe>();
    ASSERT_NE(cp, nullptr);
    GameObject* copyWeapon = copy->findChild("Weapon");
    ASSERT_NE(copyWeapon, nullptr);
    EXPECT_NE(copyWeapon, weapon);
    EXPECT_EQ(cp->other.get(), copyWeapon);
    EXPECT_EQ(cp->partner.get(), copyWeapon->getComponent<Probe>());
    ASSERT_EQ(cp->targets.size(), 2u);
    EXPECT_EQ(cp->targets[0].get(), copyWeapon);
    EXPECT_EQ(cp->targets[1].get(), outside) << "references outside the copied tree stay";
}

TEST_F(WorldFixture, TwoWorldsDoNotSeeEachOther) {
    World other(testRegistry(), quietConfig("B"));
    GameObject* here = world.createObject("same");
    GameObject* there = other.createObject("same");
    EXPECT_EQ(world.find("same"), here);
    EXPECT_EQ(other.find("same"), there);
    // An id of one world means nothing in the other.
    EXPECT_EQ(Ref<GameObject>(&other, here->id()).get() == here, false);
    // Only the other world is ticked. Its clock moving on by the full 0.1 s shows that the zero
    // scale belongs to this world alone.
    world.setTimeScale(0);
    other.tick(0.1f);
    EXPECT_EQ(world.time().time, 0);
    EXPECT_FLOAT_EQ(static_cast<float>(other.time().time), 0.1f);
}

TEST_F(WorldFixture, QuitTellsActiveBehavioursOnce) {
    makeProbe("a");
    frames(1);
    take();
    world.quit();
    // The second quit must add no line, and neither may the frame after it: a world that has quit
    // runs no steps, not even the "(physics)" one.
    world.quit();
    frames(1);
    EXPECT_EQ(take(), (Lines{"a.quit"}));
    EXPECT_TRUE(world.hasQuit());
}

TEST_F(WorldFixture, InstanceSlotsFollowTheirTarget) {
    Probe* p = makeProbe("a");
    world.setInstance(p);
    // The slot is looked up by type and acts like a handle: it reads empty once its object is
    // gone, without being cleared by hand.
    EXPECT_EQ(world.instance<Probe>().get(), p);
    world.destroy(&p->gameObject());
    frames(1);
    EXPECT_FALSE(world.instance<Probe>());
}

}  // namespace
}  // namespace hv::test
