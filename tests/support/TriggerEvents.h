// The physics world's trigger events as tests compare them: the phase and the two volumes, printed
// as "Enter(3.1,5.1)" (index.generation of each volume).
#pragma once

#include <ostream>
#include <vector>

#include "platform/physics/PhysicsWorld.h"

namespace hv::test {

inline Pose at(Vec3 p) {
    return {p, Quat::identity(), Vec3::one()};
}

struct Seen {
    TriggerPhase phase;
    VolumeId a, b;
    bool operator==(const Seen&) const = default;
};

inline void PrintTo(const Seen& s, std::ostream* os) {
    const char* names[] = {"Enter", "Stay", "Exit"};
    *os << names[static_cast<int>(s.phase)] << "(" << s.a.index << "." << s.a.generation << "," << s.b.index
        << "." << s.b.generation << ")";
}

// The events of the world's last step, in their order.
inline std::vector<Seen> seen(const PhysicsWorld& w) {
    std::vector<Seen> out;
    for (const TriggerEvent& e : w.triggerEvents())
        out.push_back({e.phase, e.a, e.b});
    return out;
}

}  // namespace hv::test
