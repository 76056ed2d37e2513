/*
 * Makes AudioSource known to the registry as a kind of Behaviour.
 */
#include "platform/audio/AudioTypes.h"

#include "platform/audio/AudioSource.h"
#include "platform/reflect/Registry.h"

namespace hv {

void registerAudioTypes(Registry& r) {
    r.add<AudioSource, Behaviour>("AudioSource");
}

}  // namespace hv
