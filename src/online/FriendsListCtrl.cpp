/*
 * Labels a friend entry once from its object name, which ChatCtrl::FriendsAdd() sets to the
 * friend's id, and passes a click to the chat popup.
 */
#include "online/FriendsListCtrl.h"

#include "online/ChatCtrl.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"
#include "platform/ui/Text.h"

namespace game {

void FriendsListCtrl::start() {
    if (friend_text) friend_text->setPlainText(gameObject().name());
}

void FriendsListCtrl::Select_Btn() {
    // The popup is looked up at each click, so an entry holds no pointer that could outlive it.
    if (ChatCtrl* chat = ChatCtrl::find(world()))
        chat->Send_MessageUI(true);
    else
        world().log().warning("FriendsListCtrl: no chat popup to send from");
}

void FriendsListCtrl::reflect(hv::ClassBuilder<FriendsListCtrl>& c) {
    c.field("friend_text", &FriendsListCtrl::friend_text)
        .field("select_Friend", &FriendsListCtrl::select_Friend)
        .method("Select_Btn", &FriendsListCtrl::Select_Btn);
}

}  // namespace game
