/*
 * Adds Joystick to the registry with Behaviour as its base type.
 */
#include "platform/input/InputTypes.h"

#include "platform/input/Joystick.h"
#include "platform/reflect/Registry.h"

namespace hv {

void registerInputTypes(Registry& r) {
    r.add<Joystick, Behaviour>("Joystick");
}

}  // namespace hv
