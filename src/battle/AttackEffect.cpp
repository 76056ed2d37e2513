#include "battle/AttackEffect.h"

#include "battle/AttackContext.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"
#include "platform/services/Network.h"

namespace game {

void AttackEffect::start() {
    if (commander::ownedHere(gameObject())) invoke("RemoveEffect", lifeTime);
}

void AttackEffect::RemoveEffect() {
    if (hv::Network* net = hv::Network::of(world()))
        net->destroy(gameObject());
    else
        world().destroy(&gameObject());
}

void AttackEffect::reflect(hv::ClassBuilder<AttackEffect>& c) {
    c.field("lifeTime", &AttackEffect::lifeTime).method("RemoveEffect", &AttackEffect::RemoveEffect);
}

}  // namespace game
