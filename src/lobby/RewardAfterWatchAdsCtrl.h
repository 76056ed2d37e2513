// The reward panel shown after a video that paid: each time it opens it draws one reward (a locked
// hero, consumable battle items, gold, gems or double experience), names it and shows its picture;
// closing it hides the pictures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace hv {
class GameObject;
class Text;
}  // namespace hv

namespace game {

class LobbyManager;

class RewardAfterWatchAdsCtrl : public hv::Behaviour {
public:
    // The rows of the reward table, by the index of their picture in `itemList`.
    enum class Reward : int32_t {
        Drug = 0,
        Arrow = 1,
        Bomb = 2,
        Repair = 3,
        Godong = 4,
        Gold = 5,
        Gems = 6,
        DoubleExp = 7,
        JegalRyang = 8,
        ZhoWoon = 9,
    };
    static constexpr int32_t kDrawMax = 50;
    static constexpr int32_t kGoldStepsMax = 24;
    static constexpr int32_t kGoldStep = 100;

    hv::Ref<hv::Text> descText;
    std::vector<hv::Ref<hv::GameObject>> itemList;

    // The row for a draw r in 1..kDrawMax: the first video on a save without ZhoWoon always gives him.
    static Reward rewardFor(int32_t r, bool haveZhoWoon, bool haveJegalRyang);

    void onEnable() override;
    void onDisable() override;

    // Pays the reward of draw `r`, with `goldSteps` (1..kGoldStepsMax) hundreds of gold on a gold row,
    // and shows it. Returns the row paid.
    Reward grant(int32_t r, int32_t goldSteps);

    static void reflect(hv::ClassBuilder<RewardAfterWatchAdsCtrl>& c);

private:
    void show(Reward reward, const std::string& name);
    // A caption and a hero's name in the current language.
    std::string caption(std::string_view term);
    std::string name(std::string_view heroId);
    // Adds to a stored count, read with 0 and written back at once; returns the new count.
    int32_t addCount(std::string_view key, int32_t n);
};

}  // namespace game
