/*
 * Registers the reflected data classes, under the names the save codec checks and writes.
 */
#include "data/DataTypes.h"

#include "data/DataManager.h"
#include "data/GameData.h"
#include "data/Item.h"
#include "data/Iteminfo.h"
#include "platform/reflect/Registry.h"

namespace game {

void registerDataTypes(hv::Registry& registry) {
    registry.add<Item>(std::string(kItemClass));
    // SaveCodec refuses to start if GameData carries any other name.
    registry.add<GameData>(std::string(kGameDataClass));
    registry.add<DataManager, hv::Behaviour>(std::string(kDataManagerClass));
    registry.add<Iteminfo, hv::Component>("Iteminfo");
}

}  // namespace game
