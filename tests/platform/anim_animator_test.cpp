/*
 * Sets triggers and parameters on an Animator by name and reads them back, without giving it any
 * animation to play. Each test makes its own component in the fixture's world.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/anim/Animator.h"

namespace hv::test {
namespace {

using AnimatorTest = UiFixture;

TEST_F(AnimatorTest, TriggersAreCountedByNameAndStaySetUntilReset) {
    auto* a = make<Animator>("Hero");
    a->setTrigger("Attack");
    a->setTrigger("Attack");
    a->setTrigger("Skill");
    EXPECT_EQ(a->triggerCount("Attack"), 2);
    EXPECT_EQ(a->triggerCount("Skill"), 1);
    EXPECT_EQ(a->triggerCount("Die"), 0);
    EXPECT_EQ(a->triggersFired(), 3);
    EXPECT_EQ(a->lastTrigger(), "Skill");
    world.tick(0.02f);
    EXPECT_TRUE(a->isTriggerSet("Attack"));
    // Resetting clears the set state only; the count of 2 is a history and stays.
    a->resetTrigger("Attack");
    EXPECT_FALSE(a->isTriggerSet("Attack"));
    EXPECT_EQ(a->triggerCount("Attack"), 2);
}

TEST_F(AnimatorTest, ParametersReadBackByNameWithZeroForUnknownNames) {
    auto* a = make<Animator>("Hero");
    a->setBool("HasTarget", true);
    a->setFloat("speedv", 0.75f);
    a->setInteger("Combo", 3);
    EXPECT_TRUE(a->getBool("HasTarget"));
    EXPECT_FLOAT_EQ(a->getFloat("speedv"), 0.75f);
    EXPECT_EQ(a->getInteger("Combo"), 3);
    // The name was set as a float of 0.75, yet reads as false: values are kept by kind and not
    // converted.
    EXPECT_FALSE(a->getBool("speedv"));
    EXPECT_FLOAT_EQ(a->getFloat("Unknown"), 0);
}

}  // namespace
}  // namespace hv::test
