/*
 * Hands the wait to destroy() itself, so no timer method is needed.
 */
#include "units/DeleteObj.h"

#include "platform/core/World.h"

namespace game {

void DeleteObj::start() {
    world().destroy(&gameObject(), kDelay);
}

void DeleteObj::reflect(hv::ClassBuilder<DeleteObj>&) {}

}  // namespace game
