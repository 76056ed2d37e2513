/*
 * Registers the stage number as a field; the component adds no per-frame work.
 */
#include "feedback/SinglePlayShowNum.h"

#include "platform/reflect/Registry.h"

namespace game {

void SinglePlayShowNum::reflect(hv::ClassBuilder<SinglePlayShowNum>& c) {
    c.field("showWhenStageNumberIs", &SinglePlayShowNum::showWhenStageNumberIs);
}

}  // namespace game
