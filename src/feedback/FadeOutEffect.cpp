/*
 * Recomputes the text's colour and opacity from the elapsed time each frame, then rewinds and
 * hides the object when the time is up.
 */
#include "feedback/FadeOutEffect.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"
#include "platform/ui/Text.h"

namespace game {

void FadeOutEffect::update() {
    hv::Text* text = getComponent<hv::Text>();
    // Looked up every frame, so a text changed during the fade takes its new colour at once.
    if (text) isDamageText = text->text().find('-') != std::string::npos;
    if (time < _fadeTime) {
        if (text) {
            hv::Color c = isDamageText ? kDamageColor : kOtherColor;
            // A quarter of the way through, alpha is 0.75. The check on time also keeps a
            // _fadeTime of 0 from reaching this division.
            c.a = 1 - time / _fadeTime;
            text->setColor(c);
        }
    } else {
        time = 0;
        gameObject().setActive(false);
    }
    time += world().time().deltaTime;
}

void FadeOutEffect::reflect(hv::ClassBuilder<FadeOutEffect>& c) {
    c.field("time", &FadeOutEffect::time)
        .field("_fadeTime", &FadeOutEffect::_fadeTime)
        .field("isDamageText", &FadeOutEffect::isDamageText);
}

}  // namespace game
