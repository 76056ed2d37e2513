// The game's sounds, synthesised at start (no audio files): swings, hits, arrows, explosions,
// coins, level-up, buttons and a short music loop per screen. A clip name of the scene data is
// heard as the sound of its kind, found from the words in it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace hv::client {

enum class SoundKind {
    Swing,
    Hit,
    Power,
    Special,
    Arrow,
    Explosion,
    Coin,
    LevelUp,
    Button,
    Death,
    Music,
    Blip
};

class SoundBank {
public:
    static constexpr int kRate = 22050;

    // Every kind synthesised once; music loops per screen are made on first use.
    SoundBank();

    static SoundKind kindOf(std::string_view clipName);
    // Mono 16-bit samples at kRate for the clip.
    const std::vector<int16_t>& samples(std::string_view clipName);

private:
    static std::vector<int16_t> synthesise(SoundKind kind, uint32_t seed);
    std::map<SoundKind, std::vector<int16_t>> effects_;
    std::map<std::string, std::vector<int16_t>, std::less<>> music_;
};

}  // namespace hv::client
