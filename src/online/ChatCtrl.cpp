/*
 * Runs the chat popup by passing text between its fields and a chat client that reports back
 * through listener calls. Initialization() makes the client, update() services it every frame, and
 * onConnected() subscribes to the channel. A lost connection only raises a flag during service();
 * update() then retries at once or schedules Reconnect(). Private messages share select_friend as
 * the addressee, which replying or adding a friend sets and the send panel displays.
 */
#include "online/ChatCtrl.h"

#include <exception>

#include "online/LoginCtrl.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"
#include "platform/services/Chat.h"
#include "platform/services/Network.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "rules/GameNames.h"

namespace game {
namespace {

// Puts commas only between names: "a" and "b" give "a,b", and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) out += ",";
        out += names[i];
    }
    return out;
}

void setShown(const hv::Ref<hv::GameObject>& panel, bool shown) {
    if (panel) panel->setActive(shown);
}

std::string textOf(const hv::Ref<hv::InputField>& field) {
    return field ? field->text() : std::string();
}

}  // namespace

// Defined here because deleting through the unique_ptr needs the complete ChatClient type.
ChatCtrl::~ChatCtrl() = default;

ChatCtrl* ChatCtrl::find(hv::World& world) {
    hv::GameObject* popup = world.find(object::PopupMessagesChat);
    return popup ? popup->getComponent<ChatCtrl>() : nullptr;
}

void ChatCtrl::start() {
    Initialization();
}

// Runs at start and again for each retry. Assigning chatClient destroys the client held before, so
// this must not be called from a listener method.
void ChatCtrl::Initialization() {
    hv::World& w = world();
    userName = LoginCtrl::signedInId(w);
    if (username_text) username_text->setPlainText("ID: " + userName);
    currentChannelName = std::string(kChannel);
    if (channel_Name_text) channel_Name_text->setText(currentChannelName);
    auto* chat = hv::Chat::of(w);
    // At the first start chatClient stays null here, which is why the other methods test it before
    // use.
    if (!chat) {
        w.log().warning("ChatCtrl: no chat service on this device");
        return;
    }
    chatClient = chat->newClient(*this);
    chatClient->connect(chatAppId, kAppVersion, userName);
    AddLine("try Connect...");
}

void ChatCtrl::AddLine(const std::string& lineString) {
    if (!outputText) return;
    // Other players' lines are shown exactly as they typed them.
    outputText->setPlainText(outputText->text() + lineString + "\r\n");
}

void ChatCtrl::update() {
    if (chatClient) chatClient->service();
    if (disconnectedInService_) {
        // Cleared before the retry, so a disconnection reported while Initialization() is
        // connecting sets the flag anew and is handled in the next frame instead of being wiped
        // out.
        disconnectedInService_ = false;
        afterDisconnection();
    }
}

// A retry already waiting covers this loss too: returning early avoids drawing another delay from
// the back-off and scheduling a second call.
void ChatCtrl::afterDisconnection() {
    // An offline device would otherwise connect again in every frame: the first retry is at once,
    // later ones wait longer and longer.
    if (isInvoking("Reconnect")) return;
    const float delay = backoff_.nextDelay(world().random());
    if (delay <= 0)
        Initialization();
    else
        invoke("Reconnect", delay);
}

void ChatCtrl::Reconnect() {
    // A connection that came back during the wait is kept; replacing the client then would drop a
    // working chat.
    if (!chatClient || !chatClient->canChat()) Initialization();
}

// Gives an empty string while there is no client.
std::string ChatCtrl::chatState() const {
    return chatClient ? std::string(hv::chatStateName(chatClient->state())) : std::string();
}

void ChatCtrl::onApplicationQuit() {
    if (chatClient) chatClient->disconnect(hv::ChatDisconnectCause::DisconnectByClientLogic);
}

// ---- listener ----

void ChatCtrl::debugReturn(int32_t level, const std::string& message) {
    hv::Log& log = world().log();
    if (level == hv::chat_level::Error)
        log.error(message);
    else if (level == hv::chat_level::Warning)
        log.warning(message);
    else
        log.info(message);
    // A line the service refused (too long, too many too fast, an addressee offline) is said in the
    // chat itself, where the player typed it.
    if (level == hv::chat_level::Error || level == hv::chat_level::Warning) AddLine(message);
}

// The cause is ignored, so every disconnection leads to the same retry.
void ChatCtrl::onDisconnected(hv::ChatDisconnectCause) {
    AddLine("Disconnected");
    disconnectedInService_ = true;
}

void ChatCtrl::onConnected() {
    // A successful connection ends the series of failures, so the next loss is again retried at
    // once. Cancelling the waiting Reconnect keeps an old timer from outliving the problem it was
    // set for.
    backoff_.reset();
    cancelInvoke("Reconnect");
    AddLine("Online in Server");
    // Subscribing here, not in Initialization(), waits until the service has accepted the
    // connection and repeats the subscription for each new client.
    if (chatClient) chatClient->subscribe({std::string(kChannel)}, kHistoryLength);
}

void ChatCtrl::onChatStateChange(hv::ChatState state) {
    world().log().info("OnChatStateChange = " + std::string(hv::chatStateName(state)));
}

void ChatCtrl::onGetMessages(const std::string&, const std::vector<std::string>& senders,
                             const std::vector<std::string>& messages) {
    // Senders and messages are paired by index, and the shorter list sets the limit: three senders
    // with two messages give two lines.
    const size_t n = senders.size() < messages.size() ? senders.size() : messages.size();
    for (size_t i = 0; i < n; ++i)
        AddLine(senders[i] + " : " + messages[i]);
}

void ChatCtrl::onPrivateMessage(const std::string& sender, const std::string& message, const std::string&) {
    hv::Log& log = world().log();
    // A message whose sender is this player is the echo of one sent from here, so it must not open
    // the incoming panel.
    if (sender == userName) {
        log.info("내가보낸건 안받아도 됨");
        return;
    }
    log.info("OnPrivateMessage : " + message);
    setShown(get_message_UI, true);
    // This label is also state: Reply_Message() reads the addressee back from it. A newer message
    // overwrites both the sender and the text of the one on display.
    if (get_message_sender) get_message_sender->setPlainText(sender);
    if (message_text) message_text->setPlainText(message);
}

void ChatCtrl::onSubscribed(const std::vector<std::string>& channels, const std::vector<bool>&) {
    AddLine("On Chat Room (" + joined(channels) + ")");
}

void ChatCtrl::onUnsubscribed(const std::vector<std::string>& channels) {
    AddLine("Out Chat Room (" + joined(channels) + ")");
}

void ChatCtrl::onStatusUpdate(const std::string& user, int32_t status, bool, const std::string& message) {
    world().log().info("status : " + user + " is " + std::to_string(status) + ", Msg : " + message + " ");
}

// ---- the popup's controls ----

void ChatCtrl::Input_OnEndEdit(const std::string&) {
    // The text comes from inputField, not from the argument. While the chat is not connected
    // nothing is sent and the field keeps its text.
    if (!chatClient || !chatClient->canChat() || !inputField) return;
    // A line the service refuses stays in the field, so nothing the player typed is lost; the
    // reason arrives as a line of the chat.
    if (chatClient->publishMessage(currentChannelName, inputField->text())) inputField->setText("");
}

// The addressee is whatever select_friend holds at this moment. The input text is not cleared and
// the panel stays open after sending.
void ChatCtrl::Send_to_Private_Message() {
    if (chatClient) chatClient->sendPrivateMessage(select_friend, textOf(select_friend_inputField));
}

void ChatCtrl::Send_MessageUI(bool isactive) {
    // The label is filled only on opening, so select_friend has to be set before this call;
    // changing it while the panel is open does not update the label.
    if (isactive && send_message_getter) send_message_getter->setPlainText(select_friend);
    setShown(send_message_UI, isactive);
}

void ChatCtrl::Reply_Message() {
    // Must precede Send_MessageUI(), which copies select_friend into the recipient label; in the
    // other order the label would show the previous friend.
    select_friend = get_message_sender ? get_message_sender->text() : std::string();
    Send_MessageUI(true);
    setShown(get_message_UI, false);
}

void ChatCtrl::Get_MessageUI(bool isactive) {
    setShown(get_message_UI, isactive);
}

// Asks the network client first, and a missing network or a false answer shows the alert panel and
// changes nothing else. Otherwise the id goes to the chat client, an entry is added to the list
// and the id becomes the addressee, even when there is no entry template.
void ChatCtrl::FriendsAdd() {
    hv::World& w = world();
    try {
        const std::string friendId = textOf(inputField_search);
        auto* net = hv::Network::of(w);
        if (!net || !net->client().findFriends({friendId})) {
            setShown(alramUI, true);
            return;
        }
        // Reads inputField_search again instead of taking friendId, so the field must still hold
        // the same text. Its result is only logged and does not stop the entry from being added.
        FindFriends();
        w.log().info("친구찾기는 성공");
        if (!friendsListTemplate) {
            w.log().warning("ChatCtrl: no friend entry template; the friend is not listed");
        } else if (hv::GameObject* entry =
                       w.instantiate(*friendsListTemplate, hv::Vec3{}, hv::Quat{}, listParentTr.get())) {
            // FriendsListCtrl::start() copies the object's name into its label once, so the name
            // has to be in place before that runs.
            entry->setName(friendId);
            entry->setActive(true);
        }
        select_friend = friendId;
    } catch (const std::exception&) {
        w.log().error("친구추가 에러");
    }
}

void ChatCtrl::FindFriends() {
    // Without a client the test stops early and the result is false.
    const bool result = chatClient && chatClient->addFriends({textOf(inputField_search)});
    world().log().info(std::string("result:") + (result ? "True" : "False"));
}

void ChatCtrl::Show_ErrorFriendFinds(bool isactive) {
    setShown(alramUI, isactive);
}

void ChatCtrl::reflect(hv::ClassBuilder<ChatCtrl>& c) {
    c.field("userName", &ChatCtrl::userName)
        .field("username_text", &ChatCtrl::username_text)
        .field("currentChannelName", &ChatCtrl::currentChannelName)
        .field("channel_Name_text", &ChatCtrl::channel_Name_text)
        .field("inputField", &ChatCtrl::inputField)
        .field("select_friend_inputField", &ChatCtrl::select_friend_inputField)
        .field("outputText", &ChatCtrl::outputText)
        .field("inputField_search", &ChatCtrl::inputField_search)
        .field("friendsListTemplate", &ChatCtrl::friendsListTemplate)
        .field("listParentTr", &ChatCtrl::listParentTr)
        .field("friendsUserIds", &ChatCtrl::friendsUserIds)
        .field("alramUI", &ChatCtrl::alramUI)
        .field("get_message_UI", &ChatCtrl::get_message_UI)
        .field("send_message_UI", &ChatCtrl::send_message_UI)
        .field("select_friend", &ChatCtrl::select_friend)
        .field("message_text", &ChatCtrl::message_text)
        .field("get_message_sender", &ChatCtrl::get_message_sender)
        .field("send_message_getter", &ChatCtrl::send_message_getter)
        .field("chatAppId", &ChatCtrl::chatAppId)
        .property("chatState", &ChatCtrl::chatState)
        .property("reconnectFailures", &ChatCtrl::reconnectFailures)
        .method("Initialization", &ChatCtrl::Initialization)
        .method("AddLine", &ChatCtrl::AddLine)
        .method("Input_OnEndEdit", &ChatCtrl::Input_OnEndEdit)
        .method("Send_to_Private_Message", &ChatCtrl::Send_to_Private_Message)
        .method("Send_MessageUI", &ChatCtrl::Send_MessageUI)
        .method("Reply_Message", &ChatCtrl::Reply_Message)
        .method("Get_MessageUI", &ChatCtrl::Get_MessageUI)
        .method("FriendsAdd", &ChatCtrl::FriendsAdd)
        .method("FindFriends", &ChatCtrl::FindFriends)
        .method("Show_ErrorFriendFinds", &ChatCtrl::Show_ErrorFriendFinds)
        .method("Reconnect", &ChatCtrl::Reconnect);
}

}  // namespace game
