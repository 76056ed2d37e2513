/*
 * Counts down through a repeating call by name, which cancels itself at 0; that name must match
 * the one registered in reflect.
 */
#include "feedback/CountDownCtrl.h"

#include <string>

#include "platform/core/Saturating.h"
#include "platform/reflect/Registry.h"

namespace game {

void CountDownCtrl::start() {
    invokeRepeating("CountDownTimer", 0, 1);
}

void CountDownCtrl::CountDownTimer() {
    // Subtracted before display, and the first tick has no delay, so a start of 15 shows 14 at
    // once.
    countDownTime = hv::sat::sub(countDownTime, 1);  // the start is scene data
    if (countDown_text) countDown_text->setText(std::to_string(countDownTime));
    if (countDownTime == 0) cancelInvoke("CountDownTimer");
}

void CountDownCtrl::reflect(hv::ClassBuilder<CountDownCtrl>& c) {
    c.field("countDown_text", &CountDownCtrl::countDown_text)
        .field("countDownTime", &CountDownCtrl::countDownTime)
        .method("CountDownTimer", &CountDownCtrl::CountDownTimer);
}

}  // namespace game
