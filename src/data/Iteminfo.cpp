/*
 * Exposes the button's item record to reflection as one field.
 */
#include "data/Iteminfo.h"

#include "platform/reflect/Registry.h"

namespace game {

void Iteminfo::reflect(hv::ClassBuilder<Iteminfo>& c) {
    c.field("itemData", &Iteminfo::itemData);
}

}  // namespace game
