/*
 * Checks how clip names are sorted into kinds of sound and that the samples made for them can be
 * heard without reaching full scale. kindOf is tested by itself; samples is asked by clip name, as
 * a caller would, and its length, peak and identity are measured.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "client/SoundBank.h"

namespace hv::client {
namespace {

// An unknown name and an empty one both end as Blip, so each clip name has some kind.
TEST(SoundBank, ClipNamesOfTheSceneDataFindTheirKind) {
    struct Case {
        const char* clip;
        SoundKind kind;
    } cases[] = {
        {"punch_1", SoundKind::Hit},
        {"hit_3", SoundKind::Hit},
        {"power_2", SoundKind::Power},
        {"pilsal_1", SoundKind::Special},
        {"GaunYu_pilsal", SoundKind::Special},
        {"explosion", SoundKind::Explosion},
        {"button_click", SoundKind::Button},
        {"item_pickup", SoundKind::Coin},
        {"death_0", SoundKind::Death},
        {"game_over", SoundKind::Death},
        {"battle_music", SoundKind::Music},
        {"GaunYu_normal", SoundKind::Swing},
        {"", SoundKind::Blip},
        {"something_else", SoundKind::Blip},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SoundBank::kindOf(c.clip), c.kind) << c.clip;
}

TEST(SoundBank, EverySoundIsHeardAndNeverClips) {
    SoundBank bank;
    for (const char* clip : {"punch_1", "power_1", "pilsal_1", "arrow", "explosion", "coin", "level_up",
                             "button_click", "death_0", "battle_music", "other"}) {
        const auto& s = bank.samples(clip);
        ASSERT_GT(s.size(), static_cast<size_t>(SoundBank::kRate / 50)) << clip;
        // The peak is the sample furthest from zero on either side: of 9000 and -12000 the second
        // wins, and the outer abs makes it 12000.
        const int peak = std::abs(static_cast<int>(*std::max_element(
            s.begin(), s.end(), [](int16_t a, int16_t b) { return std::abs(int(a)) < std::abs(int(b)); })));
        EXPECT_GT(peak, 1000) << clip << " is silent";
        EXPECT_LE(peak, 30000) << clip;
    }
}

TEST(SoundBank, EachScreenHasItsOwnMusicLoop) {
    SoundBank bank;
    const auto& battle = bank.samples("battle_music");
    const auto& lobby = bank.samples("lobby_music");
    EXPECT_GE(battle.size(), static_cast<size_t>(SoundBank::kRate * 5));
    EXPECT_NE(battle, lobby);
    // Compares addresses, not contents: the reference taken before the lobby clip was made must
    // still be the stored one.
    EXPECT_EQ(&bank.samples("battle_music"), &battle);  // made once
}

}  // namespace
}  // namespace hv::client
