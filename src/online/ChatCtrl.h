// The lobby's chat popup, on the scene object "Popup_Messages_Chat": it connects to the chat service
// as the signed-in player, joins the public channel with its recent lines, publishes what the player
// types, shows private messages and answers them, and adds friends by id. After a lost connection
// it connects again with a new client: the first retry at once, later ones backing off.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lobby/ReconnectBackoff.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/services/ChatService.h"

namespace hv {
class GameObject;
class InputField;
class Text;
}  // namespace hv

namespace game {

class ChatCtrl : public hv::Behaviour, public hv::ChatListener {
public:
    static constexpr std::string_view kChannel = "Channel 001";
    static constexpr std::string_view kAppVersion = "1.0";
    static constexpr int32_t kHistoryLength = 10;

    std::unique_ptr<hv::ChatClient> chatClient;
    std::string userName;
    hv::Ref<hv::Text> username_text;
    std::string currentChannelName;
    hv::Ref<hv::Text> channel_Name_text;
    hv::Ref<hv::InputField> inputField;
    hv::Ref<hv::InputField> select_friend_inputField;
    hv::Ref<hv::Text> outputText;
    hv::Ref<hv::InputField> inputField_search;
    hv::Ref<hv::GameObject> friendsListTemplate;
    hv::Ref<hv::GameObject> listParentTr;
    std::vector<std::string> friendsUserIds;
    hv::Ref<hv::GameObject> alramUI;
    hv::Ref<hv::GameObject> get_message_UI;
    hv::Ref<hv::GameObject> send_message_UI;
    std::string select_friend;
    hv::Ref<hv::Text> message_text;
    hv::Ref<hv::Text> get_message_sender;
    hv::Ref<hv::Text> send_message_getter;
    // The chat service's id for the game (a build setting).
    std::string chatAppId = "7c3e9a52-1f4b-4d8e-b6a0-5e2f9c1d7b34";

    ~ChatCtrl() override;

    // The controller on "Popup_Messages_Chat", or null.
    static ChatCtrl* find(hv::World& world);

    void start() override;
    void update() override;
    void onApplicationQuit() override;

    void Initialization();
    void AddLine(const std::string& lineString);
    void Input_OnEndEdit(const std::string& text);
    void Send_to_Private_Message();
    void Send_MessageUI(bool isactive);
    void Reply_Message();
    void Get_MessageUI(bool isactive);
    void FriendsAdd();
    void FindFriends();
    void Show_ErrorFriendFinds(bool isactive);
    // A retry of the connection after a delay of the back-off.
    void Reconnect();

    std::string chatState() const;
    int32_t reconnectFailures() const { return backoff_.failures(); }

    // hv::ChatListener
    void debugReturn(int32_t level, const std::string& message) override;
    void onDisconnected(hv::ChatDisconnectCause cause) override;
    void onConnected() override;
    void onChatStateChange(hv::ChatState state) override;
    void onGetMessages(const std::string& channel, const std::vector<std::string>& senders,
                       const std::vector<std::string>& messages) override;
    void onPrivateMessage(const std::string& sender, const std::string& message,
                          const std::string& channel) override;
    void onSubscribed(const std::vector<std::string>& channels, const std::vector<bool>& results) override;
    void onUnsubscribed(const std::vector<std::string>& channels) override;
    void onStatusUpdate(const std::string& user, int32_t status, bool gotMessage,
                        const std::string& message) override;

    static void reflect(hv::ClassBuilder<ChatCtrl>& c);

private:
    // A lost connection is answered after the client's service() has returned: the client that is
    // delivering the call cannot be replaced from inside it.
    void afterDisconnection();

    ReconnectBackoff backoff_;
    bool disconnectedInService_ = false;
};

}  // namespace game
