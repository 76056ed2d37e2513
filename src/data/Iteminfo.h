// The item record carried by a button: the lobby's hero buttons (the hero id and whether it is
// owned), the shop's entries and the battle's item buttons.
#pragma once

#include "data/Item.h"
#include "platform/core/Component.h"

namespace game {

class Iteminfo : public hv::Component {
public:
    Item itemData;

    static void reflect(hv::ClassBuilder<Iteminfo>& c);
};

}  // namespace game
