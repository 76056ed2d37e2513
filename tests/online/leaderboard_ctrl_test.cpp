// The ranking view against the in-process game backend: the own place and its stored text, the top
// list's sections and rows, the shown names and the decoded scores, and failed requests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/PrefKeys.h"
#include "lobby/LobbyManager.h"
#include "online/LeaderboardCtrl.h"
#include "online/OnlineWorld.h"
#include "platform/services/Services.h"
#include "rules/Ranking.h"

namespace game {
namespace {

// Each test fills the board of one in-process backend through separate clients, then wakes a view
// whose fields are wired by hand and reads the texts, the visible sections and the preferences it
// leaves behind. The order matters: scores and sign-in come first, because the view asks for its
// data when it wakes, and a few frames must pass before the answers can be read. Tests about odd
// or failed answers skip that path and call the two answer handlers directly on a view that is not
// woken.
struct Entry {
    std::string id;
    int32_t level;
    int32_t exp;
};

class Leaderboard : public test::OnlineDevices {
protected:
    // Declared first since the later helpers build every object in this one world.
    hv::World& a = device("A");
    LeaderboardCtrl* view = nullptr;
    // Taken from a default-constructed control, so the tests record on the very board name that
    // the view uses.
    std::string board = LeaderboardCtrl().level_count_key;

    // Records each entry as its own player, as their devices would have at their battles' end.
    void record(const std::vector<Entry>& entries) {
        for (const Entry& e : entries) {
            // A new client per entry is needed because the device's own backend accepts only the
            // signed-in user's id, while here one device has to record for several players.
            auto client = hub->backend(a)->newClient();
            // The id also serves as the nickname, so a name with an "@" reaches the view in full
            // and any shortening is the view's own work.
            client->setPlayer(e.id, e.id);
            client->recordScore(board, ranking::encodeScore(e.level, e.exp), "GaunYu", {});
            client->pump();
        }
    }
    // Builds the view with its sections and row template, as the lobby scene holds it, and wakes it.
    void open(LobbyManager* lobby = nullptr) {
        // The component stays asleep until every reference below is set; waking it earlier would
        // start it with empty fields.
        view = dormant<LeaderboardCtrl>(a, "RankingView");
        view->List_Gold = panel(a, "Gold");
        view->List_Silver = panel(a, "Silver");
        view->List_Bronze = panel(a, "Bronze");
        view->parent = panel(a, "Rows", true);
        // The row template carries the four child names that rowText() looks up later. It lies
        // outside the "Rows" parent, so rows() counts copies only.
        hv::GameObject* row = a.createObject("Row");
        for (const char* name : {"Text_4", "Text_UserID", "Text_Level_Value_Lv", "Text_Level_Value_Exp"})
            text(a, name, row);
        // The template itself stays hidden, and the copies are expected to be switched on.
        row->setActive(false);
        view->List_Normal = hv::Ref<hv::GameObject>(row);
        view->rankingNo = text(a, "rankingNo");
        view->text_userID_me = text(a, "me");
        view->level_me = text(a, "level_me");
        view->exp_me = text(a, "exp_me");
        view->text_userID_gold = text(a, "gold");
        view->level_gold = text(a, "level_gold");
        view->exp_gold = text(a, "exp_gold");
        view->text_userID_silver = text(a, "silver");
        view->level_silver = text(a, "level_silver");
        view->exp_silver = text(a, "exp_silver");
        view->text_userID_bronze = text(a, "bronze");
        view->level_bronze = text(a, "level_bronze");
        view->exp_bronze = text(a, "exp_bronze");
        // Without a lobby the reference stays unset, and most tests open the view that way.
        if (lobby) view->lobbyManager = hv::Ref<LobbyManager>(lobby);
        view->gameObject().setActive(true);
        // Gives the requests made on waking time to be answered, so that callers can check the
        // texts directly after open().
        frames(2);
    }
    std::vector<hv::GameObject*> rows() const { return view->parent->children(); }
    static std::string rowText(hv::GameObject* row, const char* name) {
        return row->findChild(name)->getComponent<hv::Text>()->text();
    }
};

TEST_F(Leaderboard, NoRecordShowsAndStores999th) {
    pref::ID.write(a.prefs(), "nobody@example.org");
    signIn(a, "nobody@example.org");
    open();
    // With no record the placeholder appears alone, without the "Ranks." line that stands before a
    // found place.
    EXPECT_EQ(view->rankingNo->text(), "999th");
    EXPECT_EQ(pref::RakingNo.read(a.prefs()), "999th");
    EXPECT_EQ(view->text_userID_me->text(), "nobody@example.org");
}

// The own line names whom the authentication service vouches for: the signed-in user, or the
// device's guest id; a stored or typed e-mail without its sign-in names nobody.
TEST_F(Leaderboard, OwnLineNamesTheSignedInUserOnly) {
    pref::ID.write(a.prefs(), "claimed@example.org");
    open();
    EXPECT_EQ(view->text_userID_me->text(), "");
    signIn(a, "real@example.org");
    // Each open() builds another view and points `view` at it, so the check reads the newest one
    // and not the text left from the step before.
    open();
    EXPECT_EQ(view->text_userID_me->text(), "real@example.org");
    signIn(a, std::nullopt);
    guest(a, "Guest42");
    open();
    EXPECT_EQ(view->text_userID_me->text(), "Guest42");
}

// The device's backend asks the device's authentication: while "ann" is signed in, a record under
// another player's id is refused and the board keeps nothing of it.
TEST_F(Leaderboard, TheDeviceRecordsOnlyUnderTheSignedInUsersId) {
    signIn(a, "ann@example.org");
    hv::GameBackend& backend = hv::Services::of(a)->backend();
    std::vector<std::string> states;
    // Holds `states` by reference; both answers arrive in the frame below, while the vector is
    // still alive.
    auto keep = [&](const std::string& state, const std::string&, const std::string&, const nlohmann::json&) {
        states.push_back(state);
    };
    backend.setPlayer("bob@example.org", "bob");
    // Level 50 would beat ann's level 2, so had this record been kept, the gold line below would
    // show bob.
    backend.recordScore(board, ranking::encodeScore(50, 0), "GaunYu", keep);
    backend.setPlayer("ann@example.org", "ann");
    backend.recordScore(board, ranking::encodeScore(2, 0), "GaunYu", keep);
    frames(1);
    EXPECT_EQ(states, (std::vector<std::string>{std::string(hv::BackendState::NotSignedIn),
                                                std::string(hv::BackendState::Success)}));
    open();
    EXPECT_EQ(view->text_userID_gold->text(), "ann");
    EXPECT_EQ(view->itemsNo, 1);
}

TEST_F(Leaderboard, OwnRankIsStoredWithItsEnglishOrdinal) {
    struct Case {
        int32_t rank;
        const char* stored;
    };
    // The last two digits decide first: 11, 12, 13 and 112 take "th" although they end in 1, 2 or
    // 3, while 21 goes back to "st".
    const Case cases[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},    {11, "11th"},
                          {12, "12th"}, {13, "13th"}, {21, "21st"}, {112, "112th"}};
    for (const Case& c : cases) {
        LeaderboardCtrl* ctrl = dormant<LeaderboardCtrl>(a, "View" + std::to_string(c.rank));
        ctrl->rankingNo = text(a, "rank");
        ctrl->OnOwnRank(std::string(hv::BackendState::Success), {{"ranking", c.rank}});
        EXPECT_EQ(pref::RakingNo.read(a.prefs()), c.stored) << c.rank;
        // The ordinal is for the preference only; the view shows the bare number, so rank 21 is
        // stored as "21st" and shown as 21 under "Ranks.".
        EXPECT_EQ(ctrl->rankingNo->text(), "Ranks.\n" + std::to_string(c.rank)) << c.rank;
    }
}

TEST_F(Leaderboard, OwnPlaceFromTheBoardAndOwnLineFromTheLobby) {
    record({{"first@example.org", 30, 5}, {"second@example.org", 20, 7}});
    pref::ID.write(a.prefs(), "me@example.org");
    pref::NickName.write(a.prefs(), "me");
    record({{"me@example.org", 10, 0}});
    auto* lobby = dormant<LobbyManager>(a, "LobbyStandIn");
    // Differs on purpose from the recorded level 10 and exp 0, so the check can tell the lobby's
    // counts from the board's.
    lobby->level_Count = 14;
    lobby->exp_Count = 99;
    open(lobby);
    EXPECT_EQ(view->rankingNo->text(), "Ranks.\n3");
    EXPECT_EQ(pref::RakingNo.read(a.prefs()), "3rd");
    EXPECT_EQ(view->level_me->text(), "LV 14");
    EXPECT_EQ(view->exp_me->text(), "Exp 99");
}

TEST_F(Leaderboard, TwoEntriesShowGoldAndSilverAndNoRows) {
    record({{"name@example.org", 12, 345}, {"Guest42", 3, 10}});
    open();
    EXPECT_TRUE(view->List_Gold->activeSelf());
    EXPECT_TRUE(view->List_Silver->activeSelf());
    EXPECT_FALSE(view->List_Bronze->activeSelf());
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(view->text_userID_gold->text(), "name");
    EXPECT_EQ(view->level_gold->text(), "LV 12");
    EXPECT_EQ(view->exp_gold->text(), "Exp 345");
    EXPECT_EQ(view->text_userID_silver->text(), "Guest42");
    EXPECT_EQ(view->itemsNo, 2);
}

TEST_F(Leaderboard, PlacesFromFourthOnAreRowsInOrder) {
    std::vector<Entry> entries;
    // Gives p0 level 60 down to p5 level 55, with exp rising from 0 to 5, so a mix-up of level and
    // exp would show.
    for (int32_t i = 0; i < 6; ++i)
        entries.push_back({"p" + std::to_string(i) + "@x.org", 60 - i, i});
    record(entries);
    open();
    EXPECT_TRUE(view->List_Bronze->activeSelf());
    // Stops the test here when the count is wrong, as the loop indexes three rows.
    ASSERT_EQ(rows().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        hv::GameObject* row = rows()[i];
        EXPECT_TRUE(row->activeSelf());
        // Places 1 to 3 go to the sections, so row 0 is place 4: player p3 with "LV 57" and "Exp
        // 3".
        EXPECT_EQ(rowText(row, "Text_4"), std::to_string(i + 4));
        EXPECT_EQ(rowText(row, "Text_UserID"), "p" + std::to_string(i + 3));
        EXPECT_EQ(rowText(row, "Text_Level_Value_Lv"), "LV " + std::to_string(57 - i));
        EXPECT_EQ(rowText(row, "Text_Level_Value_Exp"), "Exp " + std::to_string(i + 3));
    }
}

TEST_F(Leaderboard, AnEmptyBoardShowsNoSection) {
    open();
    EXPECT_FALSE(view->List_Gold->activeSelf());
    EXPECT_EQ(view->itemsNo, 0);
}

// A name chosen by a player is shown as typed: the view never reads it as markup.
TEST_F(Leaderboard, NamesAreShownAsPlainText) {
    record({{"<color=red>boss</color>", 9, 0}});
    open();
    EXPECT_EQ(view->text_userID_gold->text(), "<color=red>boss</color>");
    // The stored string is the same with or without markup, so the flag has to be checked as well.
    EXPECT_FALSE(view->text_userID_gold->richText());
}

TEST_F(Leaderboard, FailedAnswersAreLoggedAndLeaveTheView) {
    LeaderboardCtrl* ctrl = dormant<LeaderboardCtrl>(a, "View");
    ctrl->text_userID_me = text(a, "me");
    ctrl->List_Gold = panel(a, "Gold");
    pref::RakingNo.write(a.prefs(), "7th");
    ctrl->OnOwnRank(std::string(hv::BackendState::StorageError), {{"error", "x"}});
    ctrl->OnTopList(std::string(hv::BackendState::StorageError), {{"error", "x"}});
    EXPECT_EQ(ctrl->text_userID_me->text(), "None");
    // A failed request says nothing about the rank, so the one stored earlier stays.
    EXPECT_EQ(pref::RakingNo.read(a.prefs()), "7th");
    EXPECT_FALSE(ctrl->List_Gold->activeSelf());
    EXPECT_EQ(ctrl->itemsNo, 0);
}

// What a service answers is outside input: odd scores and ranks never overflow or crash the view.
TEST_F(Leaderboard, MalformedEntriesAreBounded) {
    LeaderboardCtrl* ctrl = dormant<LeaderboardCtrl>(a, "View");
    ctrl->level_gold = text(a, "lv");
    ctrl->exp_gold = text(a, "exp");
    ctrl->rankingNo = text(a, "rank");
    struct Case {
        nlohmann::json score;
        const char* level;
    };
    // The level lies in the millions: 2000001 reads as level 2 and 7000003 as level 7, whether the
    // score comes as text or as a number. A value too large for 32 bits, a negative one, trailing
    // letters or a wrong type all read as level 0.
    const Case cases[] = {{"99999999999", "LV 0"},           {"-5", "LV 0"},      {"12x", "LV 0"},
                          {nlohmann::json::array(), "LV 0"}, {"2000001", "LV 2"}, {7000003, "LV 7"}};
    for (const Case& c : cases) {
        // Starts every case from the count a new view has, so its single entry lands on the gold
        // line again.
        ctrl->itemsNo = 0;
        ctrl->OnTopList(std::string(hv::BackendState::Success),
                        {{"items", {{{"uuid", "u"}, {"score", c.score}}}}});
        EXPECT_EQ(ctrl->level_gold->text(), c.level) << c.score.dump();
    }
    ctrl->OnOwnRank(std::string(hv::BackendState::Success), {{"ranking", "many"}});
    // A successful answer with an unreadable rank does overwrite the preference, with the same
    // placeholder as a missing record.
    EXPECT_EQ(pref::RakingNo.read(a.prefs()), "999th");
}

}  // namespace
}  // namespace game
