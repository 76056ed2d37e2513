// Hides a shown text or image a while after this component is enabled.
#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

namespace game {

class ImageTextCtrl : public hv::Behaviour {
public:
    hv::Ref<hv::GameObject> displayedText;
    float disappearedTime = 3;

    void onEnable() override;
    void TextViewOFf();

    static void reflect(hv::ClassBuilder<ImageTextCtrl>& c);
};

}  // namespace game
