/*
 * Waits on a timer that calls Delete(), because the removal must go through side::removeOwned()
 * instead of a plain delayed destroy.
 */
#include "units/DeleteObj_Multi.h"

#include "platform/core/World.h"
#include "units/SideSpawn.h"

namespace game {

void DeleteObj_Multi::start() {
    invoke("Delete", kDelay);
}

void DeleteObj_Multi::Delete() {
    side::removeOwned(gameObject());
}

void DeleteObj_Multi::reflect(hv::ClassBuilder<DeleteObj_Multi>& c) {
    c.method("Delete", &DeleteObj_Multi::Delete);
}

}  // namespace game
