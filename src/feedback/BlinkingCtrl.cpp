/*
 * Runs the blinking as a coroutine begun in start, switching readText on and off.
 */
#include "feedback/BlinkingCtrl.h"

#include "platform/reflect/Registry.h"

namespace game {

void BlinkingCtrl::start() {
    if (readText) readText->setActive(false);
    startCoroutine(Blink());
}

hv::Routine BlinkingCtrl::Blink() {
    // A cycle lasts about a second, so the default 300 takes some five minutes; zero or less
    // leaves the text hidden.
    for (int32_t i = 0; i < count_end; ++i) {
        if (readText) readText->setActive(true);
        co_await hv::wait::seconds(0.5f);
        if (readText) readText->setActive(false);
        co_await hv::wait::seconds(0.5f);
    }
}

void BlinkingCtrl::reflect(hv::ClassBuilder<BlinkingCtrl>& c) {
    c.field("readText", &BlinkingCtrl::readText).field("count_end", &BlinkingCtrl::count_end);
}

}  // namespace game
