// The splash that covers the lobby when it opens: its image fades out in about a second, whatever the
// frame rate, and the splash is destroyed once it is transparent.
#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace hv {
class GameObject;
class Image;
}  // namespace hv

namespace game {

class FadeSceneEffectCtrl : public hv::Behaviour {
public:
    hv::Ref<hv::GameObject> SplashObj;
    hv::Ref<hv::Image> image;
    bool checkbool = false;

    void awake() override;
    void update() override;

    static void reflect(hv::ClassBuilder<FadeSceneEffectCtrl>& c);
};

}  // namespace game
