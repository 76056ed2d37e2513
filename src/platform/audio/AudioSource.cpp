/*
 * Records requests to play instead of making sound. Both play and playOneShot must pass canPlay,
 * then count the request and note its clip and volume; only play marks the player's own clip as
 * playing. Enabling may start that clip, and disabling stops it.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/core/World.h"
#include "platform/reflect/Registry.h"

namespace hv {

void AudioSource::setVolume(float v) {
    // NaN is caught first because clamp would hand it back unchanged.
    volume_ = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

bool AudioSource::canPlay() {
    if (isActiveAndEnabled()) return true;
    world().log().warning("Can not play a disabled audio source ('" + gameObject().name() + "').");
    return false;
}

void AudioSource::play() {
    if (!canPlay()) return;
    playing_ = true;
    ++plays_;
    // Copies, so later changes to the clip or volume do not alter what was recorded.
    lastClip_ = clip;
    lastVolume_ = volume_;
}

void AudioSource::playOneShot(const std::string& clipName, float volumeScale) {
    if (!canPlay()) return;
    ++plays_;
    lastClip_ = clipName;
    // Only negative scales are cut off: volume 0.5 with scale 3 records 1.5.
    lastVolume_ = volume_ * std::max(0.0f, volumeScale);
}

void AudioSource::onEnable() {
    if (playOnAwake && !clip.empty()) play();
}

void AudioSource::reflect(ClassBuilder<AudioSource>& c) {
    c.field("clip", &AudioSource::clip)
        .property("volume", &AudioSource::volume, &AudioSource::setVolume)
        .field("loop", &AudioSource::loop)
        .field("mute", &AudioSource::mute)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .property("isPlaying", &AudioSource::isPlaying)
        .property("plays", &AudioSource::plays)
        .property("lastClip", &AudioSource::lastClip)
        .property("lastVolume", &AudioSource::lastVolume)
        .method("Play", &AudioSource::play)
        .method("PlayOneShot", &AudioSource::playOneShotAtFullVolume)
        .method("PlayOneShot", &AudioSource::playOneShot)
        .method("Stop", &AudioSource::stop)
        .keep(&AudioSource::lastClip_);
}

}  // namespace hv
