/*
 * Makes Animator known to the registry as a kind of Behaviour.
 */
#include "platform/anim/AnimTypes.h"

#include "platform/anim/Animator.h"
#include "platform/reflect/Registry.h"

namespace hv {

void registerAnimTypes(Registry& r) {
    r.add<Animator, Behaviour>("Animator");
}

}  // namespace hv
