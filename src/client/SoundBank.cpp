/*
 * Builds waveforms in code and hands them out by clip name. The tone and noise helpers add layers
 * into one float buffer, and the finished sum is turned into 16-bit samples. Effects are made in
 * the constructor and shared by the clips of their kind, while a music loop is made when its clip
 * is first asked for and then kept. Seeds are fixed or come from the clip name, so a name gives
 * the same tune on each run.
 */
#include "client/SoundBank.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace hv::client {

namespace {

constexpr float kTau = 6.2831853f;

struct Noise {
    uint32_t state;
    // Steps the state with wrapping 32-bit arithmetic and keeps the upper 24 bits, which a float
    // holds exactly. Divided by 2^23 they span 0 to just under 2, so the result lies in [-1, 1).
    float next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1 << 23) - 1.0f;
    }
};

// Summed layers can pass full scale, so they are clamped before the cast, which could not hold
// them otherwise: a sum of 1.3 becomes 30000, still below the int16_t limit of 32767.
std::vector<int16_t> toPcm(const std::vector<float>& v) {
    std::vector<int16_t> out(v.size());
    for (size_t i = 0; i < v.size(); ++i)
        out[i] = static_cast<int16_t>(std::clamp(v[i], -1.0f, 1.0f) * 30000.0f);
    return out;
}

// A tone sweeping from f0 to f1 with an exponential fade.
void tone(std::vector<float>& buf, size_t start, float seconds, float f0, float f1, float amp, float decay) {
    const auto n = static_cast<size_t>(seconds * SoundBank::kRate);
    // The buffer only grows, so a short layer added after a long one leaves the long one's tail in
    // place.
    if (buf.size() < start + n) buf.resize(start + n, 0);
    float phase = 0;
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / SoundBank::kRate;
        const float f = f0 + (f1 - f0) * (t / seconds);
        // The phase is accumulated because sin(kTau * f * t) with a changing f would overshoot: a
        // sweep from 200 to 900 Hz would end at 1600 Hz.
        phase += kTau * f / SoundBank::kRate;
        buf[start + i] += amp * std::sin(phase) * std::exp(-decay * t);
    }
}

void noise(std::vector<float>& buf, size_t start, float seconds, float amp, float decay, float smooth,
           Noise& rng) {
    const auto n = static_cast<size_t>(seconds * SoundBank::kRate);
    if (buf.size() < start + n) buf.resize(start + n, 0);
    float last = 0;
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / SoundBank::kRate;
        // A one-pole low-pass: a higher smooth lets less of each new value in and sounds duller.
        // The explosion's 0.92 takes 8% of it, the arrow's 0.1 takes 90%.
        last = last * smooth + rng.next() * (1 - smooth);
        buf[start + i] += amp * last * std::exp(-decay * t);
    }
}

}  // namespace

SoundBank::SoundBank() {
    // Lists each kind but Music. A new kind has to be added here too, or samples() would insert
    // and return an empty vector for it.
    for (SoundKind k : {SoundKind::Swing, SoundKind::Hit, SoundKind::Power, SoundKind::Special,
                        SoundKind::Arrow, SoundKind::Explosion, SoundKind::Coin, SoundKind::LevelUp,
                        SoundKind::Button, SoundKind::Death, SoundKind::Blip})
        effects_[k] = synthesise(k, 1);
}

// The first match wins and case counts, so the order of the tests matters: "arrow_hit" is an Arrow
// and "normal_hit" a Hit. A name with none of the words, or an empty one, is a Blip.
SoundKind SoundBank::kindOf(std::string_view n) {
    auto has = [&](std::string_view w) { return n.find(w) != std::string_view::npos; };
    if (has("music") || has("bgm") || has("Music")) return SoundKind::Music;
    if (has("explosion") || has("bomb") || has("Bomb")) return SoundKind::Explosion;
    if (has("pilsal") || has("PilSal")) return SoundKind::Special;
    if (has("power") || has("Power")) return SoundKind::Power;
    if (has("arrow") || has("Arrow")) return SoundKind::Arrow;
    if (has("coin") || has("gold") || has("item") || has("pickup")) return SoundKind::Coin;
    if (has("level")) return SoundKind::LevelUp;
    if (has("button") || has("click")) return SoundKind::Button;
    if (has("death") || has("game_over")) return SoundKind::Death;
    if (has("hit") || has("punch")) return SoundKind::Hit;
    if (has("normal") || has("Normal") || has("swing")) return SoundKind::Swing;
    return SoundKind::Blip;
}

const std::vector<int16_t>& SoundBank::samples(std::string_view clip) {
    const SoundKind k = kindOf(clip);
    if (k != SoundKind::Music) return effects_[k];
    auto it = music_.find(clip);
    if (it == music_.end()) {
        // Hashes the bytes of the name into the seed, so that different names lead to different
        // note choices.
        uint32_t seed = 2166136261u;
        for (char c : clip)
            seed = (seed ^ static_cast<unsigned char>(c)) * 16777619u;
        // Map nodes stay where they are when others are inserted, so references returned earlier
        // remain valid; SoundOutput's chunks point into these samples.
        it = music_.emplace(std::string(clip), synthesise(SoundKind::Music, seed)).first;
    }
    return it->second;
}

std::vector<int16_t> SoundBank::synthesise(SoundKind kind, uint32_t seed) {
    std::vector<float> b;
    Noise rng{seed * 747796405u + 1};
    switch (kind) {
        case SoundKind::Swing:
            noise(b, 0, 0.18f, 0.5f, 14, 0.6f, rng);
            break;
        case SoundKind::Hit:
            tone(b, 0, 0.12f, 180, 60, 0.8f, 25);
            noise(b, 0, 0.08f, 0.4f, 40, 0.2f, rng);
            break;
        case SoundKind::Power:
            tone(b, 0, 0.35f, 120, 40, 0.7f, 8);
            noise(b, 0, 0.3f, 0.4f, 10, 0.5f, rng);
            break;
        case SoundKind::Special:
            tone(b, 0, 0.7f, 200, 900, 0.4f, 3);
            // Starts and ends at 1.5 times the first tone, so the two stay a fifth apart through
            // the whole sweep.
            tone(b, 0, 0.7f, 300, 1350, 0.25f, 3);
            noise(b, 0, 0.6f, 0.3f, 4, 0.7f, rng);
            break;
        case SoundKind::Arrow:
            tone(b, 0, 0.15f, 1500, 700, 0.3f, 18);
            noise(b, 0, 0.12f, 0.25f, 20, 0.1f, rng);
            break;
        case SoundKind::Explosion:
            noise(b, 0, 1.0f, 0.9f, 4, 0.92f, rng);
            tone(b, 0, 0.5f, 70, 30, 0.6f, 5);
            break;
        case SoundKind::Coin:
            tone(b, 0, 0.08f, 988, 988, 0.4f, 10);
            // Starts 0.01 s before the first note ends, so there is no gap between them.
            tone(b, static_cast<size_t>(0.07f * kRate), 0.25f, 1319, 1319, 0.4f, 9);
            break;
        case SoundKind::LevelUp:
            // Each note is four semitones above the last, from 523 Hz to 1046.5 Hz, an octave in
            // all. They start 0.1 s apart and last 0.3 s, so up to three sound together.
            for (int i = 0; i < 4; ++i)
                tone(b, static_cast<size_t>(0.1f * static_cast<float>(i) * kRate), 0.3f,
                     523.25f * std::pow(2.0f, static_cast<float>(i) * 4 / 12.0f),
                     523.25f * std::pow(2.0f, static_cast<float>(i) * 4 / 12.0f), 0.3f, 6);
            break;
        case SoundKind::Button:
            tone(b, 0, 0.06f, 880, 660, 0.35f, 30);
            break;
        case SoundKind::Death:
            tone(b, 0, 0.8f, 300, 80, 0.5f, 3);
            break;
        case SoundKind::Blip:
            tone(b, 0, 0.1f, 600, 600, 0.25f, 20);
            break;
        case SoundKind::Music: {
            // Eight bars of a pentatonic tune over a drone; the seed picks the notes, so each
            // screen has its own loop.
            static constexpr std::array<float, 5> kScale = {1.0f, 9 / 8.0f, 5 / 4.0f, 3 / 2.0f, 5 / 3.0f};
            const float root = 196.0f;
            const float beat = 0.3f;
            // The length is fixed first, at 32 beats of 0.3 s or 9.6 s. Notes last 0.95 of a beat,
            // so even the last one ends inside the loop and does not lengthen it.
            b.assign(static_cast<size_t>(beat * 32 * kRate), 0);
            tone(b, 0, beat * 32, root / 2, root / 2, 0.08f, 0);
            for (int i = 0; i < 32; ++i) {
                // The offset makes the value non-negative before the unsigned cast, giving 0 to
                // 1999. Multiples of 4 are rests.
                const uint32_t r = static_cast<uint32_t>(rng.next() * 1000 + 1000);
                if (r % 4 == 0) continue;
                // For r = 23, 23 % 5 picks the ratio 3/2 and 23 / 7 = 3 is a multiple of 3, which
                // doubles it: 196 * 1.5 * 2 = 588 Hz.
                const float f = root * kScale[r % kScale.size()] * ((r / 7) % 3 == 0 ? 2.0f : 1.0f);
                tone(b, static_cast<size_t>(beat * static_cast<float>(i) * kRate), beat * 0.95f, f, f, 0.18f,
                     5);
            }
            break;
        }
    }
    return toPcm(b);
}

}  // namespace hv::client
