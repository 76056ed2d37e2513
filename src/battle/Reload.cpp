#include "battle/Reload.h"

#include "battle/Attack.h"

namespace game {

// The routine belongs to the attack's behaviour, so it ends with the attack's object.
hv::Routine ReloadRoutine(Attack& attack) {
    attack.setState(Attack::State::Reload);
    co_await hv::wait::seconds(attack.reloadTime);
    attack.setState(Attack::State::Ready);
}

}  // namespace game
