// What the world's sound players play, heard through SDL2_mixer: a started clip or a one-shot is
// played once from the sound bank; a looping clip that is playing is the music of the screen. The
// volumes come from two stored preferences the program names (music and effects), read each frame.
// Headless runs use SDL's dummy audio driver.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "client/SoundBank.h"

struct Mix_Chunk;

namespace hv {
class World;
}

namespace hv::client {

struct SoundSettings {
    std::string musicVolumeKey;
    float musicVolumeDefault = 1;
    std::string effectsVolumeKey;
    float effectsVolumeDefault = 1;
};

class SoundOutput {
public:
    ~SoundOutput();
    // Null with `error` when no audio device opens.
    static std::unique_ptr<SoundOutput> open(const SoundSettings& settings, std::string& error);

    void update(World& world);
    int effectsStarted() const { return effectsStarted_; }
    const std::string& music() const { return musicClip_; }

private:
    SoundOutput() = default;
    Mix_Chunk* chunk(const std::string& clip);

    SoundSettings settings_;
    SoundBank bank_;
    std::unordered_map<std::string, Mix_Chunk*> chunks_;
    struct Seen {
        uint32_t generation = 0;
        int32_t plays = 0;
    };
    std::unordered_map<uint32_t, Seen> seen_;
    std::string musicClip_;
    int effectsStarted_ = 0;
};

}  // namespace hv::client
