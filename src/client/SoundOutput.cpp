/*
 * Polls the world's audio sources on each update and turns what changed into mixer calls.
 * One-shots are detected by comparing each source's play counter with the value remembered from
 * the previous update, and music by comparing the wanted clip with the current one. Chunks are
 * cached by clip name and borrow their samples from the bank, which therefore has to outlive them.
 */
#include "client/SoundOutput.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/core/World.h"

namespace hv::client {

namespace {

constexpr int kMusicChannel = 0;

float volumeFrom(World& w, const std::string& key, float fallback) {
    if (key.empty()) return fallback;
    const float v = w.prefs().getFloat(key, fallback);
    // NaN is tested first because clamp would let it through to the integer volume.
    return std::isnan(v) ? fallback : std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

SoundOutput::~SoundOutput() {
    // Playback stops before the chunks are freed. The samples belong to bank_, which is destroyed
    // after this body has run.
    Mix_HaltChannel(-1);
    for (auto& [k, c] : chunks_)
        Mix_FreeChunk(c);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::unique_ptr<SoundOutput> SoundOutput::open(const SoundSettings& settings, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no audio: ") + SDL_GetError();
        return nullptr;
    }
    // Asks for the bank's own format, 16-bit mono at its rate, since the raw load in chunk()
    // converts nothing.
    if (Mix_OpenAudio(SoundBank::kRate, AUDIO_S16SYS, 1, 1024) != 0) {
        error = std::string("no audio device: ") + Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(24);
    // Keeps effects, which take any free channel, from landing on the music's.
    Mix_ReserveChannels(1);  // channel 0 plays the music
    std::unique_ptr<SoundOutput> s(new SoundOutput());
    s->settings_ = settings;
    return s;
}

Mix_Chunk* SoundOutput::chunk(const std::string& clip) {
    auto it = chunks_.find(clip);
    if (it != chunks_.end()) return it->second;
    const std::vector<int16_t>& pcm = bank_.samples(clip);
    Mix_Chunk* c = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(const_cast<int16_t*>(pcm.data())),
                                     static_cast<Uint32>(pcm.size() * sizeof(int16_t)));
    chunks_.emplace(clip, c);
    return c;
}

void SoundOutput::update(World& world) {
    const float music = volumeFrom(world, settings_.musicVolumeKey, settings_.musicVolumeDefault);
    const float effects = volumeFrom(world, settings_.effectsVolumeKey, settings_.effectsVolumeDefault);
    std::string wantMusic;
    float musicSourceVolume = 1;
    world.forEachSceneObject([&](GameObject& o) {
        const AudioSource* a = o.getComponent<AudioSource>();
        if (!a) return;
        Seen& s = seen_[o.id().index];
        // A player first seen this frame may have started its sound when it was made.
        if (s.generation != o.id().generation) s = {o.id().generation, 0};
        const int32_t started = a->plays() - s.plays;
        // Stored before the loop and mute checks, so plays made while looping or muted are not
        // heard later as effects. Several plays between two updates give one sound.
        s.plays = a->plays();
        if (a->loop && a->isPlaying() && !a->mute) {
            // The first unmuted looping source with a clip name wins; later ones are not heard.
            if (wantMusic.empty()) {
                wantMusic = a->clip;
                musicSourceVolume = a->volume();
            }
            return;
        }
        if (started > 0 && !a->mute && !a->lastClip().empty()) {
            if (Mix_Chunk* c = chunk(a->lastClip())) {
                Mix_VolumeChunk(c, MIX_MAX_VOLUME);
                const int ch = Mix_PlayChannel(-1, c, 0);
                // Loudness is set on the channel, as the chunk is shared by overlapping plays. It
                // can be set only once the channel is known; -1 means none was free.
                if (ch >= 0)
                    Mix_Volume(ch, static_cast<int>(MIX_MAX_VOLUME * effects *
                                                    std::clamp(a->lastVolume(), 0.0f, 1.0f)));
                ++effectsStarted_;
            }
        }
    });
    // Acts only on a change of name, or the loop would restart on each update.
    if (wantMusic != musicClip_) {
        Mix_HaltChannel(kMusicChannel);
        musicClip_ = wantMusic;
        if (!musicClip_.empty())
            if (Mix_Chunk* c = chunk(musicClip_)) Mix_PlayChannel(kMusicChannel, c, -1);
    }
    // Set on each update, so a changed preference is heard while the loop plays on.
    Mix_Volume(kMusicChannel, static_cast<int>(MIX_MAX_VOLUME * music * musicSourceVolume));
}

}  // namespace hv::client
