// Points the battle's follow camera at the commander when the hero starts: the hero this device owns,
// or in single-player the hero whose object name contains the chosen hero id.
#pragma once

#include "platform/core/Behaviour.h"

namespace game {

class CameraSetup : public hv::Behaviour {
public:
    void start() override;

    static void reflect(hv::ClassBuilder<CameraSetup>& c);
};

}  // namespace game
