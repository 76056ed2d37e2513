// Marks the hero that this device owns: whenever the hero's state stream runs on the owning device it
// becomes the world's local player instance and is kept across scene loads. The battle controller
// spawns no commander while one is set.
#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/services/NetworkView.h"

namespace game {

class PlayerCharacterCtrl : public hv::Behaviour, public hv::StreamObserver {
public:
    // The world's local player instance (a per-world slot); null when none.
    static hv::GameObject* LocalPlayerInstance(const hv::World& world);
    static void setLocalPlayerInstance(hv::World& world, PlayerCharacterCtrl* owner);

    void onStreamWrite(hv::StreamWriter& out) override;
    void onStreamRead(hv::StreamReader& in) override;

    static void reflect(hv::ClassBuilder<PlayerCharacterCtrl>& c);

private:
    hv::Ref<hv::GameObject> localPlayerInstanceRef() const;
};

}  // namespace game
