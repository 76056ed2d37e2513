// A sound player on an object: a clip (a sound's name in scene data), volume, loop and mute, with
// play, one-shot and stop. Until the desktop client brings a mixer, nothing is heard: the player
// counts what it was asked to play, which is what tests and the console read. Clips have no length
// yet, so a started clip plays until it is stopped. As with any sound player, one that is hidden or
// disabled refuses to play (with a warning) and stops when disabled.
#pragma once

#include <string>

#include "platform/core/Behaviour.h"

namespace hv {

class AudioSource : public Behaviour {
public:
    std::string clip;
    bool loop = false;
    bool mute = false;
    // Starts the clip whenever the player becomes enabled.
    bool playOnAwake = false;

    float volume() const { return volume_; }
    // Clamped to 0..1.
    void setVolume(float v);

    void play();
    // Plays `clipName` once over whatever is playing, at volume x `volumeScale`.
    void playOneShot(const std::string& clipName, float volumeScale = 1);
    void stop() { playing_ = false; }
    // The player's own clip is playing (one-shots do not count).
    bool isPlaying() const { return playing_; }

    // Sounds started so far, one-shots included.
    int32_t plays() const { return plays_; }
    const std::string& lastClip() const { return lastClip_; }
    float lastVolume() const { return lastVolume_; }

    void onEnable() override;
    void onDisable() override { stop(); }

    static void reflect(ClassBuilder<AudioSource>& c);

private:
    bool canPlay();
    void playOneShotAtFullVolume(const std::string& clipName) { playOneShot(clipName, 1); }

    float volume_ = 1;
    bool playing_ = false;
    int32_t plays_ = 0;
    std::string lastClip_;
    float lastVolume_ = 0;
};

}  // namespace hv
