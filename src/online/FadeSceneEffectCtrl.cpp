#include "online/FadeSceneEffectCtrl.h"

#include "platform/core/World.h"
#include "platform/reflect/Registry.h"
#include "platform/ui/Image.h"

namespace game {

void FadeSceneEffectCtrl::awake() {
    SplashObj = hv::Ref<hv::GameObject>(&gameObject());
    image = hv::Ref<hv::Image>(gameObject().getComponent<hv::Image>());
}

void FadeSceneEffectCtrl::update() {
    if (image) {
        // One pass of 101 small steps per frame: 1.01 x the frame's duration in all. The alpha is not
        // clamped and may end a little below zero.
        const float dt = world().time().deltaTime;
        hv::Color c = image->color();
        for (int i = 0; i < 101; ++i) {
            c.a -= 0.01f * dt;
            image->setColor(c);
            if (image->color().a <= 0) checkbool = true;
        }
    }
    if (checkbool && SplashObj) world().destroy(SplashObj.get());
}

void FadeSceneEffectCtrl::reflect(hv::ClassBuilder<FadeSceneEffectCtrl>& c) {
    c.field("SplashObj", &FadeSceneEffectCtrl::SplashObj)
        .field("image", &FadeSceneEffectCtrl::image)
        .field("checkbool", &FadeSceneEffectCtrl::checkbool);
}

}  // namespace game
