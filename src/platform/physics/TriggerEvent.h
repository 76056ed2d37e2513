// One trigger contact reported by PhysicsWorld::step: a pair of volumes, at least one of them a
// trigger, that started, went on or stopped overlapping during the step.
#pragma once

#include <cstdint>

#include "platform/core/Value.h"
#include "platform/physics/PhysicsHandles.h"

namespace hv {

enum class TriggerPhase : uint8_t { Enter, Stay, Exit };

struct TriggerEvent {
    TriggerPhase phase = TriggerPhase::Enter;
    // `a` is the volume created first. On exit after a removal the removed volume's id no longer
    // resolves, so the owners are carried along for delivery.
    VolumeId a, b;
    ObjectId ownerA, ownerB;
};

}  // namespace hv
