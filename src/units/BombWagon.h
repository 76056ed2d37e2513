// The bomb wagon a building purchase sends out: when it falls, it leaves its bomb lit where it stands,
// on its side, so that the enemies who stopped it are caught by the blast (the bomb item's countdown
// and explosion). Only the deciding device drops it; online the other device sees the networked bomb.
#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "units/DeathEvent.h"

namespace game {

class LivingEntity;

class BombWagon : public hv::Behaviour {
public:
    void start() override;
    void onDestroy() override;
    void DropBomb();

    static void reflect(hv::ClassBuilder<BombWagon>& c);

private:
    hv::Ref<LivingEntity> wagon_;
    DeathEvent::Handle listener_ = 0;
};

}  // namespace game
