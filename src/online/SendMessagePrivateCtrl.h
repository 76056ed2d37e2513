// The chat popup's send-message panel: its title names the friend the message goes to.
#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace hv {
class Text;
}

namespace game {

class SendMessagePrivateCtrl : public hv::Behaviour {
public:
    hv::Ref<hv::Text> title_text;

    void start() override;

    static void reflect(hv::ClassBuilder<SendMessagePrivateCtrl>& c);
};

}  // namespace game
