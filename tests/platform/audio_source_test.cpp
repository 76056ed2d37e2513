/*
 * Drives an audio component through playing, stopping, disabling and volume changes, and checks
 * the counters and state it reports.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/audio/AudioSource.h"

namespace hv::test {
namespace {

using AudioSourceTest = UiFixture;

TEST_F(AudioSourceTest, CountsWhatItPlaysOneShotsIncluded) {
    auto* s = make<AudioSource>("Speaker");
    s->clip = "bgm";
    s->setVolume(0.5f);
    s->play();
    EXPECT_TRUE(s->isPlaying());
    s->playOneShot("click", 0.5f);
    EXPECT_EQ(s->plays(), 2);
    EXPECT_EQ(s->lastClip(), "click");
    // A one-shot's own volume is multiplied by the source's: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(s->lastVolume(), 0.25f);
    EXPECT_TRUE(s->isPlaying());
    s->stop();
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, HiddenOrDisabledPlayerRefusesToPlayAndStopsWhenDisabled) {
    auto* s = make<AudioSource>("Speaker");
    s->clip = "bgm";
    s->play();
    s->setEnabled(false);
    EXPECT_FALSE(s->isPlaying());
    s->play();
    s->playOneShot("click");
    s->setEnabled(true);
    s->gameObject().setActive(false);
    s->play();
    // Only the first play() counts; the two calls while disabled and the one on an inactive object
    // add nothing.
    EXPECT_EQ(s->plays(), 1);
    EXPECT_TRUE(logged("Can not play a disabled audio source ('Speaker')"));
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsWheneverEnabledAndVolumeIsClamped) {
    GameObject* o = world.createObject("Music");
    o->setActive(false);
    auto* s = o->addComponent<AudioSource>();
    s->clip = "theme";
    s->playOnAwake = true;
    o->setActive(true);
    o->setActive(false);
    o->setActive(true);
    // The object was inactive when the component was added, so only the two later activations
    // start playback.
    EXPECT_EQ(s->plays(), 2);
    s->setVolume(3);
    EXPECT_FLOAT_EQ(s->volume(), 1);
    s->setVolume(-1);
    EXPECT_FLOAT_EQ(s->volume(), 0);
}

}  // namespace
}  // namespace hv::test
