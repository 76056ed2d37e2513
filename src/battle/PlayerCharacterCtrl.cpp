/*
 * Uses the outgoing state stream as the sign that this device drives the hero, and records the
 * component in the world's per-type slot. The lookups turn that slot back into the game object, or
 * null.
 */
#include "battle/PlayerCharacterCtrl.h"

#include "battle/AttackContext.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"

namespace game {

hv::GameObject* PlayerCharacterCtrl::LocalPlayerInstance(const hv::World& world) {
    auto slot = world.instance<PlayerCharacterCtrl>();
    return slot ? &slot->gameObject() : nullptr;
}

void PlayerCharacterCtrl::setLocalPlayerInstance(hv::World& world, PlayerCharacterCtrl* owner) {
    world.setInstance(owner);
}

hv::Ref<hv::GameObject> PlayerCharacterCtrl::localPlayerInstanceRef() const {
    return hv::Ref<hv::GameObject>(LocalPlayerInstance(world()));
}

// The stream runs only on the owning device, so this marks the hero this device owns.
void PlayerCharacterCtrl::onStreamWrite(hv::StreamWriter&) {
    // A computer-controlled hero can stream from this device too and must not take the slot.
    if (commander::isComputerControlled(gameObject())) return;
    setLocalPlayerInstance(world(), this);
    world().dontDestroyOnLoad(*gameObject().root());
}

// Nothing is read because onStreamWrite puts nothing into the stream; the two must stay matched.
void PlayerCharacterCtrl::onStreamRead(hv::StreamReader&) {}

void PlayerCharacterCtrl::reflect(hv::ClassBuilder<PlayerCharacterCtrl>& c) {
    c.property("LocalPlayerInstance", &PlayerCharacterCtrl::localPlayerInstanceRef);
}

}  // namespace game
