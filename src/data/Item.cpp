/*
 * Lists the item record's fields for reflection, including its two enums.
 */
#include "data/Item.h"

#include "platform/reflect/Registry.h"

namespace game {

// The save codec's enumClassOf looks for the names "itemType" and "itemCalc", so changing either
// string would lose that enum's class name.
void Item::reflect(hv::ClassBuilder<Item>& c) {
    c.field("itemType", &Item::itemType)
        .field("itemCalc", &Item::itemCalc)
        .field("name", &Item::name)
        .field("desc", &Item::desc)
        .field("desc_korean", &Item::desc_korean)
        .field("desc_Chinese", &Item::desc_Chinese)
        .field("desc_Japanese", &Item::desc_Japanese)
        .field("value", &Item::value)
        .field("value_kill", &Item::value_kill)
        .field("value_gem", &Item::value_gem)
        .field("value_gold", &Item::value_gold)
        .field("ishave", &Item::ishave);
}

}  // namespace game
