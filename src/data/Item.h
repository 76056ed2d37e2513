// The item record: the element of the progress record's `equipItem` list and the data carried by
// the lobby's hero buttons and the battle's item buttons. The game reads only `name` and `ishave`;
// the other fields are scene data.
#pragma once

#include <cstdint>
#include <string>

namespace hv {
template <class T>
class ClassBuilder;
}

namespace game {

struct Item {
    enum class ItemType : int32_t { TIMER = 0, EXP = 1, MYOUNG_SUNG = 2, CHARACTER = 3 };
    enum class ItemCalc : int32_t { INC_VALUE = 0, PERCENT = 1, BOOL = 2 };

    ItemType itemType = ItemType::TIMER;
    ItemCalc itemCalc = ItemCalc::INC_VALUE;
    std::string name;
    std::string desc;
    std::string desc_korean;
    std::string desc_Chinese;
    std::string desc_Japanese;
    float value = 0;
    int32_t value_kill = 0;
    int32_t value_gem = 0;
    int32_t value_gold = 0;
    bool ishave = false;

    bool operator==(const Item&) const = default;

    static void reflect(hv::ClassBuilder<Item>& c);
};

}  // namespace game
