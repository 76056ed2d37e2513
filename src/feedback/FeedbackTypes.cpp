// Registers the reflected classes of the feedback effects.
#include "battle/GameTypes.h"
#include "platform/reflect/Registry.h"

namespace game {

void registerFeedbackTypes(hv::Registry& registry) { (void)registry; }

}  // namespace game
