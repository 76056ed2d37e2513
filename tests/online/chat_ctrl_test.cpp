// The chat popup on two devices of one process: connection and its lines, the public channel and its
// history, private messages and replies, friends and the friend search, plain text, the bounds of
// what a player may send, and the reconnect back-off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/PrefKeys.h"
#include "online/ChatCtrl.h"
#include "online/FriendsListCtrl.h"
#include "online/OnlineWorld.h"
#include "online/SendMessagePrivateCtrl.h"
#include "platform/services/Network.h"

namespace game {
namespace {

class Chat : public test::OnlineDevices {
protected:
    // A chat popup on the device, as a guest when `id` is a guest id ("Guest42"), else signed in as
    // `id` (none when empty), woken and connected.
    ChatCtrl* popup(hv::World& w, const std::string& id, bool connectRooms = true) {
        // The prefix alone decides the path, so a signed-in name in these tests must not start
        // with "Guest". An empty id leaves the device with no identity at all.
        if (id.starts_with("Guest"))
            guest(w, id);
        else if (!id.empty())
            signIn(w, id);
        // Created inactive and woken only at the end, when its fields are wired, the identity is
        // set and the room client has been told to connect.
        ChatCtrl* c = dormant<ChatCtrl>(w, "Popup_Messages_Chat");
        c->username_text = text(w, "username");
        c->channel_Name_text = text(w, "channel");
        c->outputText = text(w, "output");
        c->inputField = input(w, "input");
        c->select_friend_inputField = input(w, "privateInput");
        c->inputField_search = input(w, "search");
        c->alramUI = panel(w, "alram");
        c->get_message_UI = panel(w, "getMessage");
        c->send_message_UI = panel(w, "sendMessage");
        c->message_text = text(w, "messageText");
        c->get_message_sender = text(w, "sender");
        c->send_message_getter = text(w, "getter");
        c->listParentTr = panel(w, "Friends", true);
        // The template for the friends list stays inactive, and its text is a child of it, so that
        // a copy made for a friend carries its own name field.
        hv::GameObject* entry = w.createObject("FriendEntry");
        entry->setActive(false);
        entry->addComponent<FriendsListCtrl>()->friend_text = text(w, "friendName", entry);
        c->friendsListTemplate = hv::Ref<hv::GameObject>(entry);
        // The friend search goes through the room service, not the chat service, so leaving this
        // out makes the search fail while chat still connects.
        if (connectRooms) hv::Network::of(w)->client().connect({"t", "r"}, "1");
        c->gameObject().setActive(true);
        return c;
    }
    // Splits the output at each CR LF and drops the separators: "a\r\nb\r\n" gives "a" and "b".
    static std::vector<std::string> lines(const ChatCtrl& c) {
        std::vector<std::string> out;
        const std::string& all = c.outputText->text();
        for (size_t at = 0; at < all.size();) {
            size_t end = all.find("\r\n", at);
            EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
            // EXPECT_NE records the failure but does not leave the loop. Without the break, npos +
            // 2 would wrap round to 1 and the scan would start over.
            if (end == std::string::npos) break;
            out.push_back(all.substr(at, end - at));
            at = end + 2;
        }
        return out;
    }
    // Fills the field as well as calling the handler, since whether the field is cleared or kept
    // afterwards is part of what the tests check.
    static void say(ChatCtrl& c, const std::string& line) {
        c.inputField->setText(line);
        c.Input_OnEndEdit(line);
    }
    // Searches the whole log since it was last cleared, so a message expected a second time needs
    // a clear in between.
    static bool logged(hv::World& w, const std::string& text) {
        for (const auto& l : w.log().lines())
            if (l.text.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(Chat, ConnectsAsTheSignedInPlayerAndJoinsThePublicChannel) {
    hv::World& a = device("A");
    ChatCtrl* c = popup(a, "Guest42");
    frames(3);
    EXPECT_EQ(c->username_text->text(), "ID: Guest42");
    EXPECT_EQ(c->channel_Name_text->text(), "Channel 001");
    EXPECT_EQ(lines(*c),
              (std::vector<std::string>{"try Connect...", "Online in Server", "On Chat Room (Channel 001)"}));
    EXPECT_EQ(c->chatState(), "ConnectedToFrontEnd");
}

TEST_F(Chat, TwoDevicesTalkInThePublicChannelAndALateSubscriberGetsTheLastTen) {
    hv::World& a = device("A");
    hv::World& b = device("B");
    ChatCtrl* ca = popup(a, "alice@example.org");
    ChatCtrl* cb = popup(b, "bob@example.org");
    frames(3);
    // Odd lines come from alice and even ones from bob. That is six each, below the eight that one
    // player may send within ten seconds.
    for (int i = 1; i <= 12; ++i) {
        say(i % 2 ? *ca : *cb, "line " + std::to_string(i));
        frames(2);
    }
    EXPECT_TRUE(ca->inputField->text().empty());
    const std::vector<std::string> seen = lines(*cb);
    // Three connection lines and twelve messages make at least 15, which also guards the indexing
    // below; the first message therefore stands at index 3.
    ASSERT_GE(seen.size(), 15u);
    EXPECT_EQ(seen[3], "alice@example.org : line 1");
    EXPECT_EQ(seen[4], "bob@example.org : line 2");
    EXPECT_EQ(seen.back(), "bob@example.org : line 12");

    hv::World& c = device("C");
    ChatCtrl* cc = popup(c, "carol@example.org");
    frames(3);
    std::vector<std::string> expected = {"try Connect...", "Online in Server", "On Chat Room (Channel 001)"};
    // Of the twelve lines the channel hands on the last ten, 3 to 12, in their old order and below
    // the newcomer's own connection lines.
    for (int i = 3; i <= 12; ++i)
        expected.push_back((i % 2 ? "alice@example.org" : "bob@example.org") + std::string(" : line ") +
                           std::to_string(i));
    EXPECT_EQ(lines(*cc), expected);
}

TEST_F(Chat, ALineTypedWhileConnectingStaysInTheField) {
    hv::World& a = device("A");
    ChatCtrl* c = popup(a, "Guest42");
    // No frame has run yet, so the popup is still connecting and the line cannot be sent.
    say(*c, "early");
    EXPECT_EQ(c->inputField->text(), "early");
    frames(3);
    // Sends exactly what stayed in the field, as a player would by confirming it again.
    say(*c, c->inputField->text());
    frames(2);
    EXPECT_TRUE(c->inputField->text().empty());
    EXPECT_EQ(lines(*c).back(), "Guest42 : early");
}

TEST_F(Chat, PrivateMessagesReachTheAddresseeAndAReplyGoesBackToTheSender) {
    hv::World& a = device("A");
    hv::World& b = device("B");
    ChatCtrl* ca = popup(a, "alice");
    ChatCtrl* cb = popup(b, "bob");
    frames(3);
    ca->select_friend = "bob";
    ca->select_friend_inputField->setText("hello bob");
    ca->Send_to_Private_Message();
    frames(2);
    // Unlike a public line, a private message stays in its field after it has been sent.
    EXPECT_EQ(ca->select_friend_inputField->text(), "hello bob");
    EXPECT_FALSE(ca->get_message_UI->activeSelf()) << "one's own copy changes nothing on screen";
    // The sender gets a copy of the message back; it is recognised as one's own, logged and
    // otherwise ignored.
    EXPECT_TRUE(logged(a, "내가보낸건 안받아도 됨"));
    EXPECT_TRUE(cb->get_message_UI->activeSelf());
    EXPECT_EQ(cb->get_message_sender->text(), "alice");
    EXPECT_EQ(cb->message_text->text(), "hello bob");

    // The reply takes its addressee from the message last received and swaps the two panels at
    // once, without a frame in between.
    cb->Reply_Message();
    EXPECT_EQ(cb->select_friend, "alice");
    EXPECT_TRUE(cb->send_message_UI->activeSelf());
    EXPECT_FALSE(cb->get_message_UI->activeSelf());
    EXPECT_EQ(cb->send_message_getter->text(), "alice");
    cb->select_friend_inputField->setText("hi alice");
    cb->Send_to_Private_Message();
    frames(2);
    EXPECT_EQ(ca->message_text->text(), "hi alice");
}

// The markup is placed in the sender's name as well as in the public and private text, as all
// three come from another player. Equal text alone would not prove much, because a label keeps its
// tags in text() even when it renders them, so the rich text switch is checked too.
TEST_F(Chat, OtherPlayersMarkupIsShownAsTyped) {
    hv::World& a = device("A");
    hv::World& b = device("B");
    ChatCtrl* ca = popup(a, "<b>alice</b>");
    ChatCtrl* cb = popup(b, "bob");
    frames(3);
    say(*ca, "<color=red>big</color>");
    ca->select_friend = "bob";
    ca->select_friend_inputField->setText("<size=90>x</size>");
    ca->Send_to_Private_Message();
    frames(2);
    EXPECT_EQ(lines(*cb).back(), "<b>alice</b> : <color=red>big</color>");
    EXPECT_FALSE(cb->outputText->richText());
    EXPECT_EQ(cb->message_text->text(), "<size=90>x</size>");
    EXPECT_FALSE(cb->message_text->richText());
    EXPECT_FALSE(cb->get_message_sender->richText());
    EXPECT_FALSE(ca->username_text->richText());
}

// The service's flood limit runs on real time, so the lines here are sent within a moment.
TEST_F(Chat, RefusedLinesSayWhyAndStayInTheField) {
    hv::World& a = device("A");
    ChatCtrl* c = popup(a, "Guest42");
    frames(3);
    // The longest line allowed, sent first to fix the upper bound from the accepted side.
    say(*c, std::string(500, 'y'));
    frames(2);
    EXPECT_TRUE(c->inputField->text().empty()) << "500 characters are allowed";

    // One syllable over the limit. Each takes three bytes in UTF-8, so the text is 1503 bytes
    // long.
    std::string korean;
    for (int i = 0; i < 501; ++i)
        korean += "가";
    struct Case {
        const char* what;
        std::string line;
        int before;  // lines sent just before
        const char* reason;
    };
    // Refused lines do not count towards the limit: the 500-character line and seven more make eight.
    const Case cases[] = {
        {"501 characters", std::string(501, 'x'), 0, "more than 500"},
        {"501 Korean syllables", korean, 0, "more than 500"},
        {"the ninth line in ten seconds", "one too many", 7, "more than 8 messages"},
    };
    for (const Case& k : cases) {
        // Sent without frames in between, so that all of them fall within the same ten seconds.
        for (int i = 0; i < k.before; ++i)
            say(*c, "quick " + std::to_string(i));
        say(*c, k.line);
        frames(2);
        EXPECT_EQ(c->inputField->text(), k.line) << k.what;
        EXPECT_NE(lines(*c).back().find(k.reason), std::string::npos) << k.what << ": " << lines(*c).back();
        // A refused line stays where it is, so the field is emptied by hand before the next case.
        c->inputField->setText("");
    }
}

TEST_F(Chat, FriendsAreListedAndTheirStatusFollowsThem) {
    hv::World& a = device("A");
    ChatCtrl* ca = popup(a, "alice");
    frames(3);
    ca->inputField_search->setText("bob");
    ca->FriendsAdd();
    frames(2);
    EXPECT_TRUE(logged(a, "친구찾기는 성공"));
    EXPECT_TRUE(logged(a, "result:True"));
    ASSERT_EQ(ca->listParentTr->childCount(), 1u);
    hv::GameObject* entry = ca->listParentTr->child(0);
    EXPECT_EQ(entry->name(), "bob");
    EXPECT_EQ(entry->getComponent<FriendsListCtrl>()->friend_text->text(), "bob");
    // Adding a friend also selects them as the addressee of the next private message.
    EXPECT_EQ(ca->select_friend, "bob");
    // Bob can be added before he has a device; until he connects his status is 0, and it turns to
    // 2 when he is online.
    EXPECT_TRUE(logged(a, "status : bob is 0"));

    hv::World& b = device("B");
    popup(b, "bob");
    frames(4);
    EXPECT_TRUE(logged(a, "status : bob is 2"));
    // The log already holds "bob is 0" from before he connected, so without this the last check
    // would pass on the old line.
    a.log().clear();
    // Removes the device added last, which has to be bob's; b and everything created on it are
    // invalid from here on.
    worlds.pop_back();  // bob's device goes away
    frames(3);
    EXPECT_TRUE(logged(a, "status : bob is 0"));

    entry->getComponent<FriendsListCtrl>()->Select_Btn();
    EXPECT_TRUE(ca->send_message_UI->activeSelf());
    EXPECT_EQ(ca->send_message_getter->text(), "bob");
}

TEST_F(Chat, AFriendSearchTheRoomServiceCannotSendShowsTheAlarm) {
    hv::World& a = device("A");
    ChatCtrl* c = popup(a, "alice", /*connectRooms=*/false);
    frames(3);
    c->inputField_search->setText("bob");
    c->FriendsAdd();
    // Checked without running a frame: the failure is known as soon as the search cannot be sent,
    // and no entry is added to the list.
    EXPECT_TRUE(c->alramUI->activeSelf());
    EXPECT_EQ(c->listParentTr->childCount(), 0u);
    c->Show_ErrorFriendFinds(false);
    EXPECT_FALSE(c->alramUI->activeSelf());
}

TEST_F(Chat, TheSendPanelTitleNamesTheSelectedFriend) {
    hv::World& a = device("A");
    ChatCtrl* c = popup(a, "alice");
    frames(2);
    // Chosen before the panel wakes, which is when the title is to pick up the name; the panel is
    // given no reference to the popup.
    c->select_friend = "dora";
    auto* panelCtrl = dormant<SendMessagePrivateCtrl>(a, "SendPanel");
    panelCtrl->title_text = text(a, "title");
    panelCtrl->gameObject().setActive(true);
    frames(1);
    EXPECT_EQ(panelCtrl->title_text->text(), "dora");
}

// Without a signed-in id the service refuses every connection: the popup retries at once, then waits
// longer and longer instead of trying again in every frame.
TEST_F(Chat, ARefusedConnectionIsRetriedWithBackOff) {
    hv::World& a = device("A");
    ChatCtrl* c = popup(a, "");
    // At 60 frames a second this is 3600 frames of game time.
    frames(60 * 60);  // a minute
    EXPECT_EQ(c->username_text->text(), "ID: ");
    const std::vector<std::string> seen = lines(*c);
    int attempts = 0;
    for (const std::string& l : seen)
        attempts += l == "try Connect...";
    // At once, then after about 1, 2, 4, 8, 16 and 30 s: at most eight attempts in the minute.
    EXPECT_GE(attempts, 5);
    // Added up, waits of 1, 2, 4, 8 and 16 s put the tries at about 1, 3, 7, 15 and 31 s; the next
    // wait of 30 s ends just past the minute.
    EXPECT_LE(attempts, 8);
    EXPECT_GE(c->reconnectFailures(), 4);

    guest(a, "Guest7");
    // One second more than the longest wait, so at least one retry falls after the guest id has
    // been set.
    frames(60 * 31);
    EXPECT_EQ(c->chatState(), "ConnectedToFrontEnd");
    // A successful connection clears the count, so a later loss starts again with the short waits.
    EXPECT_EQ(c->reconnectFailures(), 0);
    EXPECT_EQ(c->username_text->text(), "ID: Guest7");
}

}  // namespace
}  // namespace game
