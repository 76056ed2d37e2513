// The attack's reload routine: the attack component refuses to fire while it runs. Kept for
// completeness; nothing in the battle starts a reload.
#pragma once

#include "platform/time/Routine.h"

namespace game {

class Attack;

// Sets Reload, waits reloadTime, sets Ready.
hv::Routine ReloadRoutine(Attack& attack);

}  // namespace game
