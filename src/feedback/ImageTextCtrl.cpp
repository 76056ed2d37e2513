/*
 * onEnable hands invoke the method's name with disappearedTime as the delay; TextViewOFf,
 * registered under that same spelling, deactivates displayedText and does nothing while that
 * reference is empty.
 */
#include "feedback/ImageTextCtrl.h"

#include "platform/reflect/Registry.h"

namespace game {

void ImageTextCtrl::onEnable() {
    invoke("TextViewOFf", disappearedTime);
}

void ImageTextCtrl::TextViewOFf() {
    if (displayedText) displayedText->setActive(false);
}

void ImageTextCtrl::reflect(hv::ClassBuilder<ImageTextCtrl>& c) {
    c.field("displayedText", &ImageTextCtrl::displayedText)
        .field("disappearedTime", &ImageTextCtrl::disappearedTime)
        .method("TextViewOFf", &ImageTextCtrl::TextViewOFf);
}

}  // namespace game
