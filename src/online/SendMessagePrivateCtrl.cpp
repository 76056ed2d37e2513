/*
 * Titles the panel once, at start, with the friend selected in the world's chat; without a chat or
 * a title the text stays unchanged.
 */
#include "online/SendMessagePrivateCtrl.h"

#include "online/ChatCtrl.h"
#include "platform/reflect/Registry.h"
#include "platform/ui/Text.h"

namespace game {

void SendMessagePrivateCtrl::start() {
    ChatCtrl* chat = ChatCtrl::find(world());
    if (chat && title_text) title_text->setPlainText(chat->select_friend);
}

void SendMessagePrivateCtrl::reflect(hv::ClassBuilder<SendMessagePrivateCtrl>& c) {
    c.field("title_text", &SendMessagePrivateCtrl::title_text);
}

}  // namespace game
