// Registers the reflected classes of the health model and battlefield pick-ups.
#include "units/UnitTypes.h"
#include "platform/reflect/Registry.h"
#include "units/Coin.h"
#include "units/FasterCoolTime.h"
#include "units/Item_Health.h"
#include "units/LivingEntity.h"
#include "units/PlayerHealth.h"

namespace game {

void registerUnitTypes(hv::Registry& registry) {
    registry.add<LivingEntity, hv::Behaviour>("LivingEntity");
    registry.add<PlayerHealth, LivingEntity>("PlayerHealth");
    registry.add<Coin, hv::Behaviour>("Coin");
    registry.add<FasterCoolTime, hv::Behaviour>("FasterCoolTime");
    registry.add<Item_Health, hv::Behaviour>("Item_Health");
}

}  // namespace game
