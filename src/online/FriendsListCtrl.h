// One entry of the chat popup's friend list: shows the friend's id (the entry's own object name) and
// opens the send-message panel.
#pragma once

#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace hv {
class Text;
}

namespace game {

class FriendsListCtrl : public hv::Behaviour {
public:
    hv::Ref<hv::Text> friend_text;
    std::string select_Friend;

    void start() override;
    // Opens the send panel addressed to the chat's current friend (the one added or replied to last).
    void Select_Btn();

    static void reflect(hv::ClassBuilder<FriendsListCtrl>& c);
};

}  // namespace game
