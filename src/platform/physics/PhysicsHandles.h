// Generation-checked handles to the volumes and rigid bodies of a PhysicsWorld. Removing the target
// bumps its slot's generation, so an old handle reads as invalid instead of naming a newcomer.
#pragma once

#include <cstdint>

namespace hv {

template <class Tag>
struct PhysicsHandle {
    uint32_t index = 0;  // slot + 1; 0 is the null handle
    uint32_t generation = 0;
    constexpr bool isNull() const { return index == 0; }
    constexpr bool operator==(const PhysicsHandle&) const = default;
};

using VolumeId = PhysicsHandle<struct VolumeTag>;
using BodyId = PhysicsHandle<struct BodyTag>;

}  // namespace hv
