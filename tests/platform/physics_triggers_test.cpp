/*
 * Drives a PhysicsWorld through moves, switches, removals and changes of body or holder, and
 * checks which trigger events each step reports. Changes made between steps show up in the events
 * of the next step: Enter when a pair begins, Stay while it lasts and one Exit when it ends. Most
 * checks compare the whole event list, so they fix the order as well as the content: older pairs
 * first, and pairs begun together by creation of their volumes. Each list covers the latest step
 * only, so it has to be read before stepping again.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/physics/PhysicsWorld.h"
#include "support/TriggerEvents.h"

namespace hv {
namespace {

using test::at;
using test::Seen;
using test::seen;

// Different numbers give different ids, which lets a test tell whose volume an event carries.
ObjectId owner(uint32_t n) {
    return {n, 1};
}

class PhysicsTriggerTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so volumes, slots and running pairs do not
    // carry over.
    PhysicsWorld world;
    VolumeId trigger(Vec3 p, float r, uint32_t who) {
        return world.addVolume(VolumeDesc::sphere({}, r).trigger().ownedBy(owner(who)), at(p));
    }
    VolumeId solid(Vec3 p, float r, uint32_t who) {
        return world.addVolume(VolumeDesc::sphere({}, r).ownedBy(owner(who)), at(p));
    }
};

// Radii 1 and 0.5 touch up to a distance of 1.5: the unit starts apart at 5, touches at 1.4 and
// has left at 1.6.
TEST_F(PhysicsTriggerTest, PairEntersStaysEveryStepThenExits) {
    VolumeId zone = trigger({}, 1, 1);
    VolumeId unit = solid({5, 0, 0}, 0.5f, 2);
    world.step(0.02f);
    EXPECT_TRUE(world.triggerEvents().empty());

    world.setVolumePose(unit, at({1.4f, 0, 0}));
    std::vector<TriggerPhase> phases;
    for (int i = 0; i < 3; ++i) {
        world.step(0.02f);
        ASSERT_EQ(world.triggerEvents().size(), 1u);
        phases.push_back(world.triggerEvents()[0].phase);
    }
    EXPECT_EQ(phases, (std::vector{TriggerPhase::Enter, TriggerPhase::Stay, TriggerPhase::Stay}));
    // Refers into the list of the last step, so it is read before the world steps again.
    const TriggerEvent& e = world.triggerEvents()[0];
    EXPECT_EQ(e.a, zone);
    EXPECT_EQ(e.b, unit);
    EXPECT_EQ(e.ownerA, owner(1));
    EXPECT_EQ(e.ownerB, owner(2));

    world.setVolumePose(unit, at({1.6f, 0, 0}));
    world.step(0.02f);
    EXPECT_EQ(seen(world), (std::vector<Seen>{{TriggerPhase::Exit, zone, unit}}));
    // The exit is reported once; after it the pair is forgotten and a resting world gives no
    // events.
    world.step(0.02f);
    EXPECT_TRUE(world.triggerEvents().empty());
}

TEST_F(PhysicsTriggerTest, EventsFollowPairStartThenVolumeCreation) {
    VolumeId a = trigger({}, 1, 1);
    // The three solids share one spot without any event, because a pair needs at least one
    // trigger.
    VolumeId b = solid({20, 0, 0}, 0.5f, 2);
    VolumeId c = solid({20, 0, 0}, 0.5f, 3);
    VolumeId d = solid({20, 0, 0}, 0.5f, 4);
    VolumeId e = trigger({40, 0, 0}, 1, 5);

    // c meets e first; a's pairs begin one step later although a was created first.
    world.setVolumePose(c, at({40, 0, 0}));
    world.step(0.02f);
    // The solid c is named first because it was created before the trigger e; the order within a
    // pair follows creation, not which side is the trigger.
    EXPECT_EQ(seen(world), (std::vector<Seen>{{TriggerPhase::Enter, c, e}}));

    // Moved in the opposite order to their creation, so the expected a-b before a-d shows that the
    // order of the calls does not matter.
    world.setVolumePose(d, at({0.5f, 0, 0}));
    world.setVolumePose(b, at({-0.5f, 0, 0}));
    world.step(0.02f);
    EXPECT_EQ(seen(world),
              (std::vector<Seen>{
                  {TriggerPhase::Stay, c, e}, {TriggerPhase::Enter, a, b}, {TriggerPhase::Enter, a, d}}));

    // An exit keeps its pair's place in the order.
    world.setVolumePose(c, at({60, 0, 0}));
    world.step(0.02f);
    EXPECT_EQ(seen(world),
              (std::vector<Seen>{
                  {TriggerPhase::Exit, c, e}, {TriggerPhase::Stay, a, b}, {TriggerPhase::Stay, a, d}}));
}

TEST_F(PhysicsTriggerTest, MovingAndRestingPairsKeepTheOrderTheyBeganIn) {
    VolumeId zone = trigger({}, 1, 1);
    VolumeId early = solid({20, 0, 0}, 0.5f, 2);  // created first, arrives second
    VolumeId late = solid({0.5f, 0, 0}, 0.5f, 3);
    world.step(0.02f);
    world.setVolumePose(early, at({-0.5f, 0, 0}));
    world.step(0.02f);
    EXPECT_EQ(seen(world),
              (std::vector<Seen>{{TriggerPhase::Stay, zone, late}, {TriggerPhase::Enter, zone, early}}));
    // Whichever of them moves within the zone, and whichever rests, the pair that began first comes first.
    for (VolumeId mover : {late, early, zone}) {
        const Pose p = *world.volumePose(mover);
        // A nudge of 0.01 keeps both contacts, since the solids sit 0.5 from the zone's centre and
        // would have to be over 1.5 away to leave.
        world.setVolumePose(mover, at(p.position + Vec3{0, 0.01f, 0}));
        world.step(0.02f);
        EXPECT_EQ(seen(world),
                  (std::vector<Seen>{{TriggerPhase::Stay, zone, late}, {TriggerPhase::Stay, zone, early}}))
            << "moving volume " << mover.index;
    }
}

TEST_F(PhysicsTriggerTest, DisabledVolumesDoNotTouch) {
    VolumeId zone = trigger({}, 1, 1);
    VolumeId unit = world.addVolume(VolumeDesc::sphere({}, 0.5f).ownedBy(owner(2)), at({0.5f, 0, 0}));
    // The unit already stands inside the zone, so only the switch keeps the pair from starting.
    world.setVolumeEnabled(unit, false);
    world.step(0.02f);
    EXPECT_TRUE(world.triggerEvents().empty());

    world.setVolumeEnabled(unit, true);
    world.step(0.02f);
    EXPECT_EQ(seen(world), (std::vector<Seen>{{TriggerPhase::Enter, zone, unit}}));

    // Switching a volume off ends its pairs like moving away does: one Exit, then nothing.
    world.setVolumeEnabled(zone, false);
    world.step(0.02f);
    EXPECT_EQ(seen(world), (std::vector<Seen>{{TriggerPhase::Exit, zone, unit}}));
    world.step(0.02f);
    EXPECT_TRUE(world.triggerEvents().empty());

    // Created disabled: never touches until enabled, and then it is a fresh enter.
    VolumeDesc off = VolumeDesc::sphere({}, 0.5f).trigger();
    off.enabled = false;
    VolumeId late = world.addVolume(off, at({0.2f, 0, 0}));
    world.step(0.02f);
    EXPECT_TRUE(world.triggerEvents().empty());
    world.setVolumeEnabled(late, true);
    world.setVolumeEnabled(zone, true);
    world.step(0.02f);
    // All three pairs begin in this step, so creation order alone sorts them. The solid unit and
    // the trigger late are 0.3 apart with radii of 0.5 each, so they pair as well.
    EXPECT_EQ(seen(world), (std::vector<Seen>{{TriggerPhase::Enter, zone, unit},
                                              {TriggerPhase::Enter, zone, late},
                                              {TriggerPhase::Enter, unit, late}}));
}

TEST_F(PhysicsTriggerTest, RemovalEndsPairWithExitCarryingOwners) {
    VolumeId zone = trigger({}, 1, 1);
    VolumeId unit = solid({0.5f, 0, 0}, 0.5f, 2);
    world.step(0.02f);
    ASSERT_EQ(world.triggerEvents().size(), 1u);

    EXPECT_TRUE(world.removeVolume(unit));
    EXPECT_FALSE(world.isValid(unit));
    // An id works for one removal; a second attempt reports false.
    EXPECT_FALSE(world.removeVolume(unit));
    world.step(0.02f);
    ASSERT_EQ(world.triggerEvents().size(), 1u);
    const TriggerEvent& e = world.triggerEvents()[0];
    EXPECT_EQ(e.phase, TriggerPhase::Exit);
    EXPECT_EQ(e.a, zone);
    EXPECT_EQ(e.b, unit);
    // The volume is gone by now, so the exit has to carry the owner it had while the pair lasted.
    EXPECT_EQ(e.ownerB, owner(2));

    // The freed slot is reused; the newcomer starts its own pair instead of inheriting the old one.
    VolumeId again = solid({0.5f, 0, 0}, 0.5f, 3);
    EXPECT_EQ(again.index, unit.index);
    // Same slot but a different id, so comparing index alone would confuse the newcomer with the
    // removed volume.
    EXPECT_NE(again, unit);
    EXPECT_FALSE(world.isValid(unit));
    world.step(0.02f);
    ASSERT_EQ(world.triggerEvents().size(), 1u);
    EXPECT_EQ(world.triggerEvents()[0].phase, TriggerPhase::Enter);
    EXPECT_EQ(world.triggerEvents()[0].ownerB, owner(3));
}

TEST_F(PhysicsTriggerTest, WhichVolumesPair) {
    // Without gravity the steps leave the bodies where they were placed, so contacts change only
    // through the calls below.
    world.setGravity({});
    BodyId hero = world.addBody({});
    BodyId other = world.addBody({});
    // All ten pairs of these five volumes overlap in space. Four are ruled out: heroZone with
    // heroBody, which share a body, and the three pairs among the solids heroBody, otherBody and
    // freeSolid. The other six must enter.
    VolumeId heroZone = world.addVolume(VolumeDesc::sphere({}, 1).trigger(), at({}), hero);
    VolumeId heroBody = world.addVolume(VolumeDesc::capsule({}, 0.5f, 2), at({}), hero);
    VolumeId otherBody = world.addVolume(VolumeDesc::capsule({}, 0.5f, 2), at({0.5f, 0, 0}), other);
    VolumeId freeZone = world.addVolume(VolumeDesc::sphere({}, 1).trigger(), at({-0.5f, 0, 0}));
    VolumeId freeSolid = world.addVolume(VolumeDesc::box({}, {1, 1, 1}), at({0, 0, 0.5f}));
    world.step(0.02f);

    // Volumes of one body never pair; two solids never pair; two triggers pair once.
    EXPECT_EQ(seen(world), (std::vector<Seen>{{TriggerPhase::Enter, heroZone, otherBody},
                                              {TriggerPhase::Enter, heroZone, freeZone},
                                              {TriggerPhase::Enter, heroZone, freeSolid},
                                              {TriggerPhase::Enter, heroBody, freeZone},
                                              {TriggerPhase::Enter, otherBody, freeZone},
                                              {TriggerPhase::Enter, freeZone, freeSolid}}));

    // Joining the hero's body ends the contacts with the hero's volumes; leaving it restores them.
    world.attachVolume(freeZone, hero);
    world.step(0.02f);
    // Looks the pair up in the events of the latest step at each call. The volumes must be passed
    // in creation order, since an event names its pair in that order only.
    auto phaseOf = [&](VolumeId x, VolumeId y) {
        for (const Seen& s : seen(world)) {
            if (s.a == x && s.b == y) return static_cast<int>(s.phase);
        }
        // No event for this pair. The casts above make both returns int, as the deduced return
        // type of a lambda requires.
        return -1;
    };
    EXPECT_EQ(phaseOf(heroZone, freeZone), static_cast<int>(TriggerPhase::Exit));
    EXPECT_EQ(phaseOf(heroBody, freeZone), static_cast<int>(TriggerPhase::Exit));
    EXPECT_EQ(phaseOf(otherBody, freeZone), static_cast<int>(TriggerPhase::Stay));
    // A null body id detaches the volume from its body.
    world.attachVolume(freeZone, BodyId{});
    world.step(0.02f);
    EXPECT_EQ(phaseOf(heroZone, freeZone), static_cast<int>(TriggerPhase::Enter));
    EXPECT_EQ(phaseOf(heroBody, freeZone), static_cast<int>(TriggerPhase::Enter));

    // A trigger that turns solid ends its pairs with other solids.
    world.setVolumeTrigger(freeZone, false);
    world.step(0.02f);
    std::vector<Seen> exits;
    for (const Seen& s : seen(world)) {
        if (s.phase == TriggerPhase::Exit) exits.push_back(s);
    }
    // The hero's pair began again last, so its exit comes last.
    EXPECT_EQ(exits, (std::vector<Seen>{{TriggerPhase::Exit, otherBody, freeZone},
                                        {TriggerPhase::Exit, freeZone, freeSolid},
                                        {TriggerPhase::Exit, heroBody, freeZone}}));
}

TEST_F(PhysicsTriggerTest, VolumesOfOneObjectNeverPair) {
    const ObjectId soldier{1, 1}, other{2, 1};
    // Reach and body overlap but share a holder, so they give no event. The loose trigger is 0.5
    // from the body's axis, within 0.45 + 0.2, but about 1.12 from the foe's, so those two stay
    // apart.
    VolumeId reach = world.addVolume(VolumeDesc::sphere({}, 1.3f).trigger().heldBy(soldier), at({}));
    VolumeDesc bodyDesc = VolumeDesc::capsule({}, 0.45f, 1.8f).heldBy(soldier);
    VolumeId body = world.addVolume(bodyDesc, at({}));
    VolumeId foe = world.addVolume(VolumeDesc::capsule({}, 0.45f, 1.8f).heldBy(other), at({1, 0, 0}));
    VolumeId loose = world.addVolume(VolumeDesc::sphere({}, 0.2f).trigger(), at({0, 0, 0.5f}));
    world.step(0.02f);
    EXPECT_EQ(seen(world), (std::vector<Seen>{{TriggerPhase::Enter, reach, foe},
                                              {TriggerPhase::Enter, reach, loose},
                                              {TriggerPhase::Enter, body, loose}}));

    // Handed to another object without moving, the body meets the reach it sat with.
    world.setVolumeDesc(body, bodyDesc.heldBy(other));
    world.step(0.02f);
    EXPECT_EQ(seen(world), (std::vector<Seen>{{TriggerPhase::Stay, reach, foe},
                                              {TriggerPhase::Stay, reach, loose},
                                              {TriggerPhase::Stay, body, loose},
                                              {TriggerPhase::Enter, reach, body}}));
    world.setVolumeDesc(body, bodyDesc.heldBy(soldier));
    world.step(0.02f);
    // The pair of reach and body began last, so its exit closes the list.
    EXPECT_EQ(seen(world).back(), (Seen{TriggerPhase::Exit, reach, body}));
}

TEST_F(PhysicsTriggerTest, BodyMotionStartsContactInTheSameStep) {
    world.setGravity({});
    VolumeId zone = trigger({}, 1, 1);
    BodyDesc arrow;
    arrow.position = {-3, 0, 0};
    arrow.velocity = {50, 0, 0};
    BodyId body = world.addBody(arrow);
    // The tip is never posed again; it moves only because it rides the body.
    VolumeId tip = world.addVolume(VolumeDesc::sphere({}, 0.1f).trigger(), at({-3, 0, 0}), body);

    // Each step moves it 1 unit: -2, -1 (touches at -1.1), 0, 1, 2 (left at 1.1).
    std::vector<std::vector<Seen>> steps;
    for (int i = 0; i < 5; ++i) {
        world.step(0.02f);
        steps.push_back(seen(world));
    }
    EXPECT_TRUE(steps[0].empty());
    // At -1 the tip is within 1 + 0.1 of the zone's centre. The Enter falls in this step only if
    // bodies move before contacts are tested; testing first would still see the tip at -2 and
    // report it a step later.
    EXPECT_EQ(steps[1], (std::vector<Seen>{{TriggerPhase::Enter, zone, tip}}));
    EXPECT_EQ(steps[2], (std::vector<Seen>{{TriggerPhase::Stay, zone, tip}}));
    EXPECT_EQ(steps[3], (std::vector<Seen>{{TriggerPhase::Stay, zone, tip}}));
    EXPECT_EQ(steps[4], (std::vector<Seen>{{TriggerPhase::Exit, zone, tip}}));
}

}  // namespace
}  // namespace hv
